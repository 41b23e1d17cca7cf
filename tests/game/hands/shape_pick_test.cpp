#include "game/actions/shape_pick.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "game/actions/aim.h"
#include "game/avatar/avatar.h"
#include "game/core/camera/finish_curves.h"
#include "game/creatures/beasts/beast_parts.h"
#include "game/creatures/beasts/hostile.h"
#include "game/game.h"
#include "game/tick_rows.h"
#include "game_test_world.h"
#include "models/instances.h"
#include "models/posed_part.h"
#include "models/shapes.h"

namespace mf::game {
namespace {

// Shape 1: the unit cube's twelve triangles. Shape 2: one triangle across the lower-left half of
// the unit square at z = 0, so its box's upper-right half holds no surface.
struct PickMeshes {
    std::vector<models::OrganicShape> shapes;
    std::vector<models::ShapeBox> bounds;
    std::vector<std::array<float, 3>> weights;  // every vertex of shape 1 follows neighbour 0

    PickMeshes() {
        models::OrganicShape cube;
        for (int i = 0; i < 8; ++i) {
            models::ShapeVertex v;
            v.position = {i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f};
            cube.vertices.push_back(v);
        }
        cube.indices = {0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                        2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 3, 7, 1, 7, 5};
        models::OrganicShape tri;
        for (const auto& p :
             {std::array<float, 3>{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}}) {
            models::ShapeVertex v;
            v.position = p;
            tri.vertices.push_back(v);
        }
        tri.indices = {0, 1, 2};
        shapes = {cube, tri};
        bounds.push_back({{0, 0, 0}, {0.5f, 0.5f, 0.5f}});
        models::bbox_of_shape_vertices(shapes, bounds);
        weights.assign(8, {1.0f, 0.0f, 0.0f});
    }
    ShapeMeshes meshes() const {
        return {shapes, bounds, [this](uint16_t s) {
                    return s == 1 ? std::span<const std::array<float, 3>>(weights)
                                  : std::span<const std::array<float, 3>>{};
                }};
    }
};

models::PosedPart part_at(glm::vec3 at, uint16_t shape, float scale = 1.0f) {
    models::PosedPart p;
    p.model = glm::scale(glm::translate(glm::mat4(1.0f), at), glm::vec3(scale));
    p.shape = shape;
    return p;
}

TEST(ShapePick, RayMeetsTheTrianglesOfTheBoxItEnters) {
    const PickMeshes m;
    const glm::vec3 forward{0, 0, -1};
    const struct {
        const char* what;
        models::PosedPart part;
        glm::vec3 origin;
        float limit;
        bool hit;
        float distance;
    } cases[] = {
        {"a cube ahead", part_at({0, 0, -3}, 1), {0, 0, 0}, 10.0f, true, 2.5f},
        {"scaled: the world ray's parameter", part_at({0, 0, -5}, 1, 2.0f), {0, 0, 0}, 10.0f, true, 4.0f},
        {"from inside the box", part_at({0, 0, 0}, 1), {0, 0, 0}, 10.0f, true, 0.5f},
        {"a zero-scale part", part_at({0, 0, -3}, 1, 0.0f), {0, 0, 0}, 10.0f, false, 10.0f},
        {"shape 0 has no mesh", part_at({0, 0, -3}, 0), {0, 0, 0}, 10.0f, false, 10.0f},
        {"a hit at the limit", part_at({0, 0, -3}, 1), {0, 0, 0}, 2.5f, false, 2.5f},
        {"beyond the limit", part_at({0, 0, -3}, 1), {0, 0, 0}, 2.0f, false, 2.0f},
        {"beside the box", part_at({0, 0, -3}, 1), {0.6f, 0, 0}, 10.0f, false, 10.0f},
        {"the triangle's half of its box", part_at({0, 0, -3}, 2), {-0.3f, -0.3f, 0}, 10.0f, true, 3.0f},
        {"the empty half of its box", part_at({0, 0, -3}, 2), {0.3f, 0.3f, 0}, 10.0f, false, 10.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const models::PosedPart parts[] = {c.part};
        const ShapePick pick = pick_creature_shape(parts, c.origin, forward, c.limit, m.meshes());
        EXPECT_EQ(pick.hit, c.hit);
        EXPECT_NEAR(pick.distance, c.distance, 1e-5f);
    }
}

TEST(ShapePick, TheNearerOfTwoOverlappingPartsWinsInEitherOrder) {
    const PickMeshes m;
    const models::PosedPart near = part_at({0, 0, -2}, 1), far = part_at({0.2f, 0, -2.6f}, 1);
    for (const auto& parts : {std::array{near, far}, std::array{far, near}}) {
        const ShapePick pick = pick_creature_shape(parts, {0, 0, 0}, {0, 0, -1}, 10.0f, m.meshes());
        EXPECT_TRUE(pick.hit);
        EXPECT_NEAR(pick.distance, 1.5f, 1e-5f);
    }
}

TEST(ShapePick, BentPartsArePickedWherePoseMovesThem) {
    const PickMeshes m;
    models::PosedPart part = part_at({0, 0, -3}, 1);
    part.neighbours[0] = glm::translate(glm::mat4(1.0f), glm::vec3(0, 2, 0));
    const struct {
        uint32_t material;
        float height;
        bool hit;
    } cases[] = {{80, 2.0f, true}, {80, 0.0f, false}, {88, 2.0f, true}, {85, 0.0f, true}, {85, 2.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.material);
        part.packed_material = c.material;
        const models::PosedPart parts[] = {part};
        const ShapePick pick = pick_creature_shape(parts, {0, c.height, 0}, {0, 0, -1}, 10.0f, m.meshes());
        EXPECT_EQ(pick.hit, c.hit);
        if (c.hit) EXPECT_NEAR(pick.distance, 2.5f, 1e-5f);
    }
}

TEST(ShapePick, PosedVerticesMoveByTheirWeightsShare) {
    models::PosedPart part;
    part.neighbours[0] = glm::translate(glm::mat4(1.0f), glm::vec3(2, 0, 0));
    part.neighbours[1] = glm::translate(glm::mat4(1.0f), glm::vec3(0, 4, 0));
    part.neighbours[2] = glm::scale(glm::mat4(1.0f), glm::vec3(3.0f));
    models::ShapeVertex v;
    v.position = {1, 1, 1};
    const struct {
        std::array<float, 3> w;
        glm::vec3 at;
    } cases[] = {
        {{0, 0, 0}, {1, 1, 1}},    {{1, 0, 0}, {3, 1, 1}},         {{0.5f, 0.5f, 0}, {2, 3, 1}},
        {{0, 0, 0.5f}, {2, 2, 2}}, {{-1.0f, 0.25f, 0}, {1, 2, 1}},
    };
    for (const auto& c : cases) {
        const models::ShapeVertex vertices[] = {v, v};
        const std::array<float, 3> weights[] = {c.w};
        const auto posed = posed_shape_vertices(vertices, weights, part);
        ASSERT_EQ(posed.size(), 2u);
        EXPECT_NEAR(glm::distance(posed[0], c.at), 0.0f, 1e-5f);
        // A vertex past the end of the weights keeps its rest place.
        EXPECT_EQ(posed[1], glm::vec3(1, 1, 1));
    }
}

// A Thornhound three blocks ahead of a player on a stone floor is aimed through its body, and a
// look over its back aims past it.
TEST(ShapePick, TheAimFindsABeastByItsDrawnBody) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, testing::kAreaX - 6, testing::kAreaX + 6, testing::kAreaZ - 8,
                                      testing::kAreaZ + 6);
    g.player.yaw = g.player.body_yaw = 0.0f;
    g.player.camera_mode = 2;
    const glm::vec3 feet = g.player.position;
    HostileCreature hound =
        new_hostile_creature(9, CreatureKind::Thornhound, {0, 0}, feet + glm::vec3(0, 0, -2.5f), 0.5f, 1.0f);
    g.creatures.hostiles = {hound};
    std::vector<models::PosedPart> parts;
    posed_beast_parts(g.player, g.clock, hound, parts);
    float top = -1e9f;
    for (const models::PosedPart& p : parts)
        if (p.shape != 0) top = std::max(top, models::actor_pose_bounds(models::pose_view(p)).max[1]);
    const glm::vec3 eye = view_bob_offset(g.player);
    const struct {
        float aim_height;  // where the look crosses the beast's axis, above the feet
        bool aimed;
    } cases[] = {{0.45f, true}, {top - feet.y + 0.08f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aim_height);
        const glm::vec3 to = feet + glm::vec3(0, c.aim_height, -2.5f) - eye;
        g.player.pitch = std::atan2(to.y, -to.z);
        update_aim(g, w);
        EXPECT_EQ(g.aim.target_kind == 0, c.aimed);
    }
}

// Only the partner of the player's paired finish lurches, by the finish's victim offsets over its
// script; another beast, or a finish on a species creature of the same id, leaves it standing.
TEST(ShapePick, OnlyTheFinishPartnerLurches) {
    Player player;
    const HostileCreature hound = new_hostile_creature(9, CreatureKind::Thornhound, {0, 0}, {}, 0.0f, 1.0f);
    const HostileCreature other = new_hostile_creature(10, CreatureKind::Thornhound, {0, 0}, {}, 0.0f, 1.0f);
    Finish f;
    f.creature_id = 9;
    f.kind = CreatureKind::Thornhound;
    bool lifted = false, turned = false;
    for (int i = 0; i <= 60; ++i) {
        f.time = 0.05f * static_cast<float>(i);
        player.paired_finish = f;
        const VictimOffsets o = finish_victim_offsets(f);
        const BeastLurch l = finish_lurch(player, hound);
        EXPECT_EQ(l.forward, o.forward) << f.time;
        EXPECT_EQ(l.turn, o.turn) << f.time;
        EXPECT_EQ(l.lift, o.lift) << f.time;
        lifted = lifted || o.lift != 0.0f;
        turned = turned || o.turn != 0.0f;
        const BeastLurch none = finish_lurch(player, other);
        EXPECT_EQ(none.forward + none.turn + none.lift, 0.0f) << f.time;
        player.paired_finish->beast = Species{9};
        const BeastLurch creature = finish_lurch(player, hound);
        EXPECT_EQ(creature.forward + creature.turn + creature.lift, 0.0f) << f.time;
    }
    EXPECT_TRUE(lifted && turned) << "the script lifts and turns its partner";
}

}  // namespace
}  // namespace mf::game
