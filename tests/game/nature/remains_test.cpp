#include "game/creatures/remains/remains.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>

#include "base/hash.h"
#include "base/num.h"
#include "base/panic.h"
#include "game/avatar/avatar.h"
#include "game/creatures/living/creature.h"
#include "game/creatures/living/creature_draw.h"
#include "game/creatures/living/creature_tick.h"
#include "game/creatures/living/rig.h"
#include "game/creatures/remains/corpses.h"
#include "game/creatures/remains/remains_draw.h"
#include "game/creatures/species.h"
#include "game/creatures/species_traits.h"
#include "game/tick.h"
#include "game_test_world.h"
#include "models/animated.h"
#include "models/shapes.h"
#include "stage_run.h"
#include "world/stream/sim/world_sim.h"

namespace mf::game {
namespace {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

models::TileAnswer own_layer(uint32_t tile) {
    return {true, tile};
}

uint16_t zombie_kind() {
    return *builtin_kind_of_key("zombie");
}
const models::Model& zombie_model() {
    return *rig_of_kind(zombie_kind()).model;
}

size_t present_count(const std::vector<BonePose>& bones) {
    return size_t(std::count_if(bones.begin(), bones.end(), [](const BonePose& b) { return b.has_value(); }));
}

// A zombie standing at `at` turned by `yaw`, captured as the tick captures it, made into a body.
Body zombie_body(glm::vec3 at, float yaw = 0.0f, uint64_t id = 1) {
    const Creature c = new_creature(id, zombie_kind(), at, yaw);
    std::vector<models::PosedPart> capture;
    draw_creature(c, capture, own_layer);
    const models::Model& m = zombie_model();
    auto body =
        make_corpse(id, m, "Zombie", remains_pose_from_rig(m, capture, m.material), yaw, glm::vec4(1.0f));
    EXPECT_TRUE(body.has_value());
    return *body;
}

glm::mat4 as_mat(const BonePose& b) {
    return glm::make_mat4(b->data());
}

void expect_mat_near(const glm::mat4& got, const glm::mat4& want, float tol = 2e-5f) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(got[c][r], want[c][r], tol) << "column " << c << " row " << r;
}

TEST(Remains, SeverableBoneNames) {
    const std::pair<const char*, bool> cases[] = {
        {"left_ear", false},      {"tail_fin", false},  {"jaw", false},
        {"right_forearm", true},  {"left_arm", true},   {"left_shin", true},
        {"right_wing", true},     {"left_claw", true},  {"tail", true},
        {"tail_2", true},         {"tail_tip", true},   {"tentacle_1", true},
        {"tentacle_1_tip", true}, {"left_leg_1", true}, {"left_leg_0_tip", false},
        {"head", true},           {"neck", true},       {"trunk", true},
        {"body", false},          {"spike_0", false},   {"left_item", false},
        {"left_leg", true},       {"arm", false},       {"_arm", true},
    };
    for (const auto& [name, cut] : cases)
        EXPECT_EQ(bone_can_sever(name), cut) << name;
}

// Limb roots: severable bones with no severable ancestor, in bone order; a parent beyond the
// bone list is a broken model.
TEST(Remains, LimbRootsAreTheTopmostSeverableBones) {
    models::Model m;
    const std::pair<const char*, int32_t> bones[] = {
        {"body", -1}, {"head", 0}, {"left_arm", 0}, {"left_forearm", 2},
        {"jaw", 1},   {"tail", 0}, {"tail_2", 5},
    };
    for (const auto& [name, parent] : bones)
        m.bones.push_back({name, parent, {}, {}, {}});
    EXPECT_EQ(limb_root_bones(m), (std::vector<size_t>{1, 2, 5}));
    m.bones.push_back({"right_leg", 40, {}, {}, {}});
    EXPECT_THROW(limb_root_bones(m), mf::Panic);
}

// The corpse holds the pose exactly as drawn: yaw 0 gives no turn, the position is the mean
// bone origin, and the world bones (and the fresh drawing) give back the captured matrices.
TEST(Remains, CorpseKeepsTheCapturedPose) {
    for (const float yaw : {0.0f, 0.9f}) {
        SCOPED_TRACE(yaw);
        const Creature c = new_creature(3, zombie_kind(), {10.0f, 70.0f, -4.0f}, yaw);
        std::vector<models::PosedPart> capture;
        draw_creature(c, capture, own_layer);
        const models::Model& m = zombie_model();
        const std::vector<BonePose> bones = remains_pose_from_rig(m, capture, m.material);
        ASSERT_EQ(present_count(bones), capture.size());
        glm::vec3 mean{0.0f};
        for (const auto& p : capture)
            mean += glm::vec3(p.model[3]);
        mean /= float(capture.size());
        const auto body = make_corpse(9, m, "Zombie", bones, yaw, glm::vec4(1.0f));
        ASSERT_TRUE(body);
        EXPECT_NEAR(glm::length(body->position - mean), 0.0f, 1e-4f);
        if (yaw == 0.0f) EXPECT_EQ(body->rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        EXPECT_NEAR(body->rotation.y, std::sin(-yaw / 2.0f), 1e-6f);
        EXPECT_EQ(body->flop.size(), 0u);  // joints come with add_remains
        const std::vector<BonePose> world = remains_world_bones(*body);
        Remains r;
        r.bodies.push_back(*body);
        std::vector<models::PosedPart> drawn;
        draw_remains(r, body->position, 1.0f, drawn, own_layer);
        ASSERT_EQ(drawn.size(), capture.size());
        size_t k = 0;
        for (size_t i = 0; i < world.size(); ++i) {
            if (!world[i]) continue;
            expect_mat_near(as_mat(world[i]), capture[k].model);
            expect_mat_near(drawn[k].model, capture[k].model);
            EXPECT_EQ(drawn[k].shape, capture[k].shape);
            ++k;
        }
    }
}

// Parts of another layer or of the plain box are ignored; two parts of one shape fill the first
// two bones that carry it, in bone order; nothing present makes no body.
TEST(Remains, CaptureMatchesShapesInBoneOrder) {
    models::Model m;
    m.id = "twin";
    m.material = 5;
    for (const char* n : {"root", "a", "b", "c"})
        m.bones.push_back({n, m.bones.empty() ? -1 : 0, {}, {}, {}});
    m.bones[1].shape = 2;
    m.bones[2].shape = 2;
    m.bones[3].shape = 3;
    const uint16_t twin = *models::bone_shape_id(m, 1);
    auto part = [](uint16_t shape, uint32_t layer, float x) {
        models::PosedPart p;
        p.shape = shape;
        p.packed_material = layer;
        p.model[3] = glm::vec4(x, 0.0f, 0.0f, 1.0f);
        return p;
    };
    const std::vector<models::PosedPart> capture{part(twin, 6, 9.0f), part(0, 5, 8.0f), part(twin, 5, 1.0f),
                                                 part(twin, 5, 2.0f), part(twin, 5, 3.0f)};
    const std::vector<BonePose> bones = remains_pose_from_rig(m, capture, 5);
    ASSERT_EQ(bones.size(), 4u);
    EXPECT_FALSE(bones[0]);
    ASSERT_TRUE(bones[1] && bones[2]);
    EXPECT_EQ((*bones[1])[12], 1.0f);
    EXPECT_EQ((*bones[2])[12], 2.0f);
    EXPECT_FALSE(bones[3]);
    EXPECT_FALSE(make_corpse(1, m, "x", std::vector<BonePose>(4), 0.0f, glm::vec4(1.0f)));
}

// A corpse takes the colour of the capture's first shaped part of its layer, each colour channel
// at most 1 and the alpha as it is; a capture with no such part leaves it white.
TEST(Remains, CaptureTintFromTheFirstShapedPartOfTheLayer) {
    auto part = [](uint16_t shape, uint32_t layer, glm::vec4 tint) {
        models::PosedPart p;
        p.shape = shape;
        p.packed_material = layer;
        p.tint = tint;
        return p;
    };
    const glm::vec4 red{1.6f, 0.2f, 0.3f, 1.4f}, blue{0.1f, 0.2f, 0.9f, 0.5f};
    struct Case {
        const char* what;
        std::vector<models::PosedPart> capture;
        glm::vec4 tint;
    };
    const Case cases[] = {
        {"nothing captured", {}, glm::vec4(1.0f)},
        {"only other layers and the plain box", {part(110, 6, blue), part(0, 5, blue)}, glm::vec4(1.0f)},
        {"the first shaped part of the layer",
         {part(0, 5, blue), part(110, 5, red), part(111, 5, blue)},
         {1.0f, 0.2f, 0.3f, 1.4f}},
        {"a plain tint", {part(111, 5, blue), part(110, 5, red)}, blue},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const glm::vec4 t = capture_tint(k.capture, 5);
        EXPECT_EQ(t, k.tint);
    }
}

TEST(Remains, CentreAndRadius) {
    Body b;
    b.position = {5.0f, 1.0f, 2.0f};
    b.bones.resize(3);
    EXPECT_EQ(body_centre(b), b.position);
    EXPECT_EQ(body_radius(b), 0.15f);
    b.bones[1] = std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.0f, 0.0f, 0.0f, 1};
    b.rotation = glm::angleAxis(base::kHalfPi, glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(glm::length(body_centre(b) - glm::vec3(5.0f, 1.0f, 1.0f)), 0.0f, 1e-5f);
    EXPECT_EQ(body_radius(b), 0.15f);
    b.bones[2] = std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.0f, 7.0f, 0.0f, 1};
    EXPECT_EQ(body_radius(b), 2.5f);
    b.bones[2] = std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.0f, 1.2f, 0.0f, 1};
    EXPECT_NEAR(body_radius(b), 0.6f, 1e-6f);
}

// 24 whole bodies and 40 parts at most: the oldest beyond 32 blocks goes first even when a nearer
// one is older; parts never push out a whole body.
TEST(Remains, CapsEvictByDistanceThenAge) {
    Remains r;
    const glm::vec3 viewer{0.0f};
    auto body = [](uint64_t id, float age, float x, bool limb) {
        Body b;
        b.id = id;
        b.model = "none";
        b.age = age;
        b.position = {x, 0.0f, 0.0f};
        b.limb = limb;
        return b;
    };
    for (uint64_t i = 1; i <= 24; ++i)
        add_remains(r, body(i, i == 3 ? 500.0f : float(i), i == 7 ? 33.0f : 1.0f, false), viewer);
    for (uint64_t i = 100; i < 140; ++i)
        add_remains(r, body(i, 900.0f, 1.0f, true), viewer);
    EXPECT_EQ(r.bodies.size(), 64u);
    add_remains(r, body(50, 0.0f, 1.0f, false), viewer);  // the 25th: id 7 (far) goes, not id 3 (oldest)
    auto has = [&](uint64_t id) {
        return std::any_of(r.bodies.begin(), r.bodies.end(), [&](const Body& b) { return b.id == id; });
    };
    EXPECT_FALSE(has(7));
    EXPECT_TRUE(has(3));
    add_remains(r, body(51, 0.0f, 1.0f, false), viewer);  // none far: the oldest, id 3
    EXPECT_FALSE(has(3));
    add_remains(r, body(140, 1000.0f, 1.0f, true), viewer);  // the 41st part: itself the oldest
    EXPECT_FALSE(has(140));
    EXPECT_EQ(r.bodies.size(), 64u);
    EXPECT_TRUE(std::is_sorted(r.bodies.begin(), r.bodies.begin() + 24,
                               [](const Body& a, const Body& b) { return a.id < b.id; }));
}

struct Drop {
    size_t thuds = 0;
    float first_bounce = 0.0f;
    bool slept = false;
    float rest_y = 0.0f;
};

// Drops a zombie's body from `height` above a stone floor and runs it until it sleeps.
Drop drop_body(float height) {
    world::World w = testing::make_test_world();
    fill(w, kAreaX - 4, kAreaX + 4, kAreaY, kAreaY, kAreaZ - 4, kAreaZ + 4, world::Block::Stone);
    Remains r;
    const glm::vec3 viewer{kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    add_remains(r, zombie_body({kAreaX + 0.5f, kAreaY + 1.0f + height, kAreaZ + 0.5f}), viewer);
    Drop d;
    bool bounced = false;
    for (int step = 0; step < 1200 && !d.slept; ++step) {
        const float before = r.bodies[0].velocity.y;
        for (const RemainsEvent& e : advance_corpses(r, w, viewer, 1.0f / 60.0f, place_gravity(w))) {
            EXPECT_EQ(e.kind, RemainsEvent::Thud);
            EXPECT_EQ(e.flag, 0);
            ++d.thuds;
        }
        if (!bounced && before < -2.0f && r.bodies[0].velocity.y > 0.0f) {
            bounced = true;
            d.first_bounce = r.bodies[0].velocity.y / -(before - 18.4f / 60.0f);
        }
        d.slept = !r.bodies[0].awake;
    }
    d.rest_y = r.bodies[0].position.y;
    return d;
}

TEST(Remains, DroppedBodyThudsBouncesAndSleeps) {
    const Drop high = drop_body(3.0f);
    EXPECT_EQ(high.thuds, 1u);
    EXPECT_NEAR(high.first_bounce, 0.18f, 1e-3f);
    EXPECT_TRUE(high.slept);
    const Drop low = drop_body(0.02f);
    EXPECT_EQ(low.thuds, 0u);
    EXPECT_EQ(low.first_bounce, 0.0f);
    EXPECT_TRUE(low.slept);
    EXPECT_NEAR(high.rest_y, low.rest_y, 0.02f);
}

TEST(Remains, WaterCarriesAndWallsStop) {
    world::World w = testing::make_test_world();
    fill(w, kAreaX - 4, kAreaX + 4, kAreaY, kAreaY + 8, kAreaZ - 4, kAreaZ + 4, world::Block::Water);
    Remains r;
    const glm::vec3 viewer{kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    Body b = zombie_body({kAreaX + 0.5f, kAreaY + 5.0f, kAreaZ + 0.5f});
    b.velocity = {0.0f, -3.0f, 0.0f};
    add_remains(r, b, viewer);
    for (int step = 0; step < 120; ++step) {
        advance_corpses(r, w, viewer, 1.0f / 60.0f, place_gravity(w));
        EXPECT_GE(r.bodies[0].velocity.y, -0.9f);
    }
    EXPECT_NEAR(r.bodies[0].velocity.y, -0.9f * 0.96f, 1e-4f);

    // A body moving into a wall keeps its x and z and turns back a fifth of its speed (a body of
    // no known model, so no bone box touches the wall).
    world::World dry = testing::make_test_world();
    fill(dry, kAreaX + 1, kAreaX + 1, kAreaY, kAreaY + 4, kAreaZ - 2, kAreaZ + 2, world::Block::Stone);
    Remains s;
    Body m;
    m.model = "no-such-model";
    m.position = {kAreaX + 0.95f, kAreaY + 3.0f, kAreaZ + 0.5f};
    m.velocity = {6.0f, 0.0f, 1.0f};
    add_remains(s, m, viewer);
    advance_corpses(s, dry, viewer, 1.0f / 60.0f, place_gravity(dry));
    EXPECT_EQ(s.bodies[0].position.x, m.position.x);
    EXPECT_EQ(s.bodies[0].position.z, m.position.z);
    EXPECT_NEAR(s.bodies[0].velocity.x, -1.2f, 1e-6f);
    EXPECT_NEAR(s.bodies[0].velocity.z, -0.2f, 1e-6f);
    EXPECT_LT(s.bodies[0].position.y, m.position.y);
    m.position.x = kAreaX + 0.5f;  // clear of the wall: it moves on
    s.bodies[0] = m;
    advance_corpses(s, dry, viewer, 1.0f / 60.0f, place_gravity(dry));
    EXPECT_NEAR(s.bodies[0].position.x, m.position.x + 0.1f, 1e-5f);
}

// Stages and the end: near bodies say so (Stripped at 1296 s, Dust then one Crumble per present
// bone over the last 7 s), far ones change silently; all go at 2880 s.
TEST(Remains, AgeingStagesEventsAndEnd) {
    world::World w = testing::make_test_world();
    const glm::vec3 viewer{kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    for (const float distance : {0.0f, 48.0f}) {
        SCOPED_TRACE(distance);
        Remains r;
        Body b = zombie_body(viewer + glm::vec3(distance, 0.0f, 0.0f));
        b.age = 1290.0f;
        b.bones.resize(b.bones.size());
        add_remains(r, b, viewer);
        r.bodies[0].awake = false;
        const size_t bones = present_count(r.bodies[0].bones);
        std::array<size_t, 4> counts{};
        float stripped_at = 0.0f;
        int steps = 0;
        float last_age = 0.0f;
        while (!r.bodies.empty() && steps < 200000) {
            const float age = last_age = r.bodies[0].age;
            for (const RemainsEvent& e : advance_corpses(r, w, viewer, 1.0f / 60.0f, place_gravity(w))) {
                ++counts[e.kind];
                if (e.kind == RemainsEvent::Stripped) stripped_at = age;
            }
            if (!r.bodies.empty() && r.bodies[0].age >= 1296.0f && r.bodies[0].age < 2873.0f)
                EXPECT_EQ(r.bodies[0].stage, 1);
            ++steps;
        }
        EXPECT_TRUE(r.bodies.empty());
        EXPECT_LT(last_age, 2880.0f);  // gone in the very step its age reached 2880 s
        EXPECT_GE(last_age + 1.0f / 60.0f, 2880.0f);
        const bool near = distance == 0.0f;
        EXPECT_EQ(counts[RemainsEvent::Stripped], near ? 1u : 0u);
        if (near) EXPECT_NEAR(stripped_at, 1296.0f, 0.02f);
        EXPECT_EQ(counts[RemainsEvent::Dust], near ? 1u : 0u);
        EXPECT_EQ(counts[RemainsEvent::Crumble], near ? bones : 0u);
        EXPECT_EQ(counts[RemainsEvent::Thud], 0u);
    }
}

// The joints are the limb roots: head, arms and legs of a biped, not the forearms below arms.
// Partial water carries a body below its surface, (8 − L) × 0.125 × 0.9 above the cell's floor for
// a level L of 1 to 7 (a full cell reaches 1): below it the body sinks at most 0.9 without
// gravity, above it gravity pulls (18.4 a second).
TEST(Remains, PartialWaterCarriesABodyOnlyBelowItsSurface) {
    struct Case {
        uint8_t level;
        float above_floor;  // of the body's position in the cell
        bool carried;
    };
    // Level 4 reaches 0.45, level 7 0.1125, a full cell 1; the test point is 0.1 above the position.
    const Case cases[] = {{4, 0.3f, true},   {4, 0.38f, false}, {7, 0.0f, true},
                          {7, 0.05f, false}, {8, 0.85f, true},  {0, 0.85f, true}};
    for (const Case& k : cases) {
        world::World w = testing::make_test_world();
        const world::BlockPos cell{kAreaX, kAreaY + 2, kAreaZ};
        world::set_fluid_cell(w, cell, world::Block::Water, k.level);
        Remains r;
        Body m;
        m.model = "no-such-model";  // no bone boxes: nothing touches the ground
        m.position = {kAreaX + 0.5f, float(cell.y) + k.above_floor, kAreaZ + 0.5f};
        const glm::vec3 viewer{kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
        add_remains(r, m, viewer);
        advance_corpses(r, w, viewer, 1.0f / 60.0f, 18.4f);
        const float vy = r.bodies[0].velocity.y;
        EXPECT_NEAR(vy, k.carried ? -2.5f / 60.0f * 0.96f : -18.4f / 60.0f, 1e-5f)
            << int(k.level) << " " << k.above_floor;
    }
}

// A crumbling body falls apart bone by bone: the k-th crumble is at the world origin of its k-th
// present bone, in bone order.
TEST(Remains, ABodyCrumblesAtEachOfItsBonesInTurn) {
    world::World w = testing::make_test_world();
    const glm::vec3 viewer{kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    Remains r;
    Body b = zombie_body(viewer + glm::vec3(2.0f, 0.0f, 0.0f), 0.7f);
    b.age = 2872.0f;
    b.stage = 1;
    add_remains(r, b, viewer);
    r.bodies[0].awake = false;  // it lies still
    std::vector<glm::vec3> origins;
    for (const BonePose& bone : remains_world_bones(r.bodies[0]))
        if (bone) origins.push_back(glm::vec3(bone->at(12), bone->at(13), bone->at(14)));
    ASSERT_GT(origins.size(), 3u);
    std::vector<glm::vec3> crumbles;
    for (int step = 0; step < 60 * 9 && !r.bodies.empty(); ++step)
        for (const RemainsEvent& e : advance_corpses(r, w, viewer, 1.0f / 60.0f, 18.4f))
            if (e.kind == RemainsEvent::Crumble) crumbles.push_back(e.position);
    ASSERT_EQ(crumbles.size(), origins.size());
    for (size_t i = 0; i < origins.size(); ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(crumbles[i][k], origins[i][k], 2e-3f) << "bone " << i;
}

// The crumbling starts in the step that takes the age past 2873 s, with a cloud of bone dust.
TEST(Remains, CrumblingStartsTheStepTheAgePasses2873) {
    world::World w = testing::make_test_world();
    const glm::vec3 viewer{kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    for (const float age : {2872.98f, 2872.995f}) {
        Remains r;
        Body b = zombie_body(viewer + glm::vec3(2.0f, 0.0f, 0.0f));
        b.age = age;
        b.stage = 1;
        add_remains(r, b, viewer);
        r.bodies[0].awake = false;
        const auto events = advance_corpses(r, w, viewer, 1.0f / 60.0f, 18.4f);
        const bool past = age + 1.0f / 60.0f > 2873.0f;
        EXPECT_EQ(r.bodies[0].stage, past ? 2 : 1) << age;
        EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                [](const RemainsEvent& e) { return e.kind == RemainsEvent::Dust; }),
                  past ? 1 : 0)
            << age;
    }
}

// A push kicks each joint of the body by its own draw, splitmix64((seed XOR (i + 1) × 40503) +
// 0x9e3779b97f4a7c15) for joint i, times 0.8 × |impulse| + 2.5; a whole body's spin grows about the
// vertical only, by 2.4 u0 of the seed's draw.
TEST(Remains, APushKicksEachJointByItsOwnDraw) {
    Body b = zombie_body({kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f});
    Remains r;
    add_remains(r, b, b.position);
    Body& body = r.bodies[0];
    ASSERT_GT(body.flop_velocity.size(), 3u);
    const uint64_t seed = 4711;
    push_body(body, {3.0f, 0.0f, 4.0f}, seed);
    const auto unit = [](uint64_t v, int j) { return float((v >> (10 * j)) & 1023u) / 511.5f - 1.0f; };
    const float kick = 0.8f * 5.0f + 2.5f;
    for (size_t i = 0; i < body.flop_velocity.size(); ++i) {
        const uint64_t v =
            base::splitmix64((seed ^ (uint64_t(i + 1) * 40503u)) + 0x9e3779b97f4a7c15ull) & 0xFFFFFFFFull;
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(body.flop_velocity[i][j], kick * unit(v, j), 1e-5f) << "joint " << i << " axis " << j;
    }
    const uint64_t v = base::splitmix64(seed + 0x9e3779b97f4a7c15ull) & 0xFFFFFFFFull;
    EXPECT_EQ(body.spin.x, 0.0f);
    EXPECT_EQ(body.spin.z, 0.0f);
    EXPECT_NEAR(body.spin.y, 2.4f * unit(v, 0), 1e-6f);
}

// A joint bends by its turning speed up to 0.95 rad: past that the bend is held at 0.95 and the
// speed cut to 0.3; every speed then slows by 1 − 6 dt.
TEST(Remains, AJointBendsAtMostNineteenTwentieths) {
    world::World w = testing::make_test_world();
    const glm::vec3 viewer{kAreaX + 0.5f, kAreaY + 1.0f, kAreaZ + 0.5f};
    Remains r;
    add_remains(r, zombie_body(viewer + glm::vec3(0.0f, 10.0f, 0.0f)), viewer);
    Body& b = r.bodies[0];
    ASSERT_GE(b.flop.size(), 3u);
    b.flop_velocity[0] = {60.0f, 0.0f, 0.0f};   // 1 rad in one step
    b.flop_velocity[1] = {0.0f, 6.0f, 0.0f};    // 0.1 rad
    b.flop_velocity[2] = {0.0f, 0.0f, 120.0f};  // 2 rad
    advance_corpses(r, w, viewer, 1.0f / 60.0f, 18.4f);
    const Body& after = r.bodies[0];
    EXPECT_NEAR(after.flop[0].second.x, 0.95f, 1e-6f);
    EXPECT_NEAR(after.flop_velocity[0].x, 60.0f * 0.3f * 0.9f, 1e-4f);
    EXPECT_NEAR(after.flop[1].second.y, 0.1f, 1e-6f);
    EXPECT_NEAR(after.flop_velocity[1].y, 6.0f * 0.9f, 1e-5f);
    EXPECT_NEAR(after.flop[2].second.z, 0.95f, 1e-6f);
    EXPECT_NEAR(after.flop_velocity[2].z, 120.0f * 0.3f * 0.9f, 1e-4f);
}

TEST(Remains, JointsAreLimbRootsAndBendTheirSubtree) {
    Remains r;
    add_remains(r, zombie_body({0.0f, 70.0f, 0.0f}), glm::vec3(0.0f));
    const Body& b = r.bodies[0];
    const models::Model& m = zombie_model();
    std::vector<std::string> names;
    for (const FlopJoint& j : b.flop)
        names.push_back(m.bones[j.first].name);
    EXPECT_EQ(names, (std::vector<std::string>{"head", "left_arm", "left_leg", "right_arm", "right_leg"}));
    EXPECT_EQ(b.flop_velocity.size(), b.flop.size());
    Body bent = b;
    bent.flop[1].second = {0.0f, 0.0f, 0.8f};
    const auto straight = remains_world_bones(b);
    const auto turned = remains_world_bones(bent);
    const models::BoneMask arm = models::bone_subtree_mask(m, b.flop[1].first);
    for (size_t i = 0; i < straight.size(); ++i) {
        if (!straight[i]) continue;
        const float moved = glm::length(glm::vec3(as_mat(turned[i])[0]) - glm::vec3(as_mat(straight[i])[0]));
        if (arm[i])
            EXPECT_GT(moved, 0.1f) << m.bones[i].name;
        else
            EXPECT_EQ(moved, 0.0f) << m.bones[i].name;
    }
}

size_t drawn_parts(const Body& b, float detail = 1.0f, glm::vec3 camera = glm::vec3(0.0f)) {
    Remains r;
    r.bodies.push_back(b);
    std::vector<models::PosedPart> parts;
    draw_remains(r, camera, detail, parts, own_layer);
    return parts.size();
}

TEST(Remains, DrawingCullsAtItsReach) {
    Body b = zombie_body({0.0f, 70.0f, 0.0f});
    for (const float detail : {1.0f, 3.0f}) {
        const float reach = 80.0f * ((detail - 1.0f) * 0.5f + 1.0f);
        EXPECT_GT(drawn_parts(b, detail, b.position + glm::vec3(reach, 0.0f, 0.0f)), 0u);
        EXPECT_EQ(drawn_parts(b, detail, b.position + glm::vec3(reach + 0.01f, 0.0f, 0.0f)), 0u);
    }
    Body unknown = b;
    unknown.model = "no-such-model";
    EXPECT_EQ(drawn_parts(unknown), 0u);
}

// At 1295 s the flesh is drawn sunk by almost 0.05 and darkened; at 1297 s a skeleton of boxes at
// its own height, with no bones for soft parts (the zombie's spikes are bones, its items are not).
TEST(Remains, FreshThenSkeleton) {
    Body b = zombie_body({0.0f, 70.0f, 0.0f});
    b.tint = {0.8f, 0.7f, 0.6f, 1.0f};
    Remains r;
    r.bodies.push_back(b);
    r.bodies[0].age = 1295.0f;
    std::vector<models::PosedPart> fresh;
    draw_remains(r, glm::vec3(0.0f), 1.0f, fresh, own_layer);
    std::vector<models::PosedPart> at_zero;
    r.bodies[0].age = 0.0f;
    draw_remains(r, glm::vec3(0.0f), 1.0f, at_zero, own_layer);
    ASSERT_EQ(fresh.size(), at_zero.size());
    const float sunk = at_zero[0].model[3].y - fresh[0].model[3].y;
    EXPECT_GT(sunk, 0.049f);
    EXPECT_LT(sunk, 0.05f);
    EXPECT_NEAR(fresh[0].tint.r, 0.8f * 0.52f, 1e-3f);
    EXPECT_NEAR(fresh[0].tint.b, 0.6f * 0.4f, 1e-3f);
    EXPECT_NE(fresh[0].shape, 0);

    r.bodies[0].age = 1297.0f;
    std::vector<models::PosedPart> bones;
    draw_remains(r, glm::vec3(0.0f), 1.0f, bones, own_layer);
    ASSERT_FALSE(bones.empty());
    for (const auto& p : bones) {
        EXPECT_EQ(p.shape, 0);
        EXPECT_EQ(p.packed_material, 0u);
    }
    // Skull (1 + 2 sockets + nose) comes first for the head; the sockets are dark.
    const size_t dark =
        size_t(std::count_if(bones.begin(), bones.end(), [](const auto& p) { return p.tint.r < 0.2f; }));
    EXPECT_EQ(dark, 3u);
}

// The shapes of the skeleton by rule, on a model whose boxes are known: a long bone with and
// without knobs, a trunk's rib count, and crumbling that leaves the last present bones.
TEST(Remains, SkeletonRulesAndCrumbling) {
    const std::vector<models::ShapeBox>& bounds = models::shape_bounds();
    const models::Model& m = zombie_model();
    Body b = zombie_body({0.0f, 70.0f, 0.0f});
    b.age = 1297.0f;
    // One bone at a time: count the boxes each draws.
    auto boxes_of = [&](size_t bone) {
        Body one = b;
        for (size_t i = 0; i < one.bones.size(); ++i)
            if (i != bone) one.bones[i].reset();
        return drawn_parts(one);
    };
    for (size_t i = 0; i < m.bones.size(); ++i) {
        if (!b.bones[i]) continue;
        const auto id = models::bone_shape_id(m, i);
        ASSERT_TRUE(id);
        const auto& h = bounds[*id].half;
        const float S[3] = {2 * h[0], 2 * h[1], 2 * h[2]};
        int k = 0;
        for (int a = 1; a < 3; ++a)
            if (S[a] > S[k]) k = a;
        const float L = S[k];
        const float mm = std::min(S[k == 0 ? 1 : 0], S[k == 2 ? 1 : 2]);
        const std::string& name = m.bones[i].name;
        size_t want;
        if (name.find("item") != std::string::npos ||
            name.find("ear") != std::string::npos && !name.ends_with("_forearm"))
            want = 0;
        else if (name == "head")
            want = 4;
        else if (name == "body" || name == "torso") {
            const int q = std::min(std::max(int(std::floor(L / 0.11f)), 2), 6);
            want = 1 + 3 * size_t(q);
        } else {
            const float g = std::clamp(0.42f * mm, 0.022f, 0.085f);
            want = L > 3.0f * g ? 3 : 1;
        }
        EXPECT_EQ(boxes_of(i), want) << name;
    }
    // Crumbling halfway through a body of 10 present bones leaves its last 5.
    Body ten = b;
    size_t kept = 0;
    for (size_t i = 0; i < ten.bones.size(); ++i)
        if (ten.bones[i] && (++kept > 10 || m.bones[i].name == "head" || m.bones[i].name == "body"))
            ten.bones[i].reset();
    // (head and body dropped so every remaining bone is a long bone)
    std::vector<size_t> present;
    for (size_t i = 0; i < ten.bones.size(); ++i)
        if (ten.bones[i]) present.push_back(i);
    ASSERT_GE(present.size(), 6u);
    ten.age = 2873.0f + 3.5f;
    const size_t n = present.size();
    size_t want = 0;
    for (size_t j = n / 2; j < n; ++j)
        want += boxes_of(present[j]);
    Body half = ten;
    EXPECT_EQ(drawn_parts(half), want);
}

// The corpse stage in the game tick: a dying creature becomes a body once its death motion ends,
// once only, and is no longer drawn as a creature.
TEST(Remains, TickTurnsTheDyingIntoBodies) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 8, kAreaX + 8, kAreaZ - 8, kAreaZ + 8);
    Creature c = new_creature(77, zombie_kind(), {kAreaX + 3.5f, kAreaY + 1.0f, kAreaZ + 0.5f}, 0.4f);
    c.state = kDying;
    c.health = 0;
    c.push = {2.0f, 0.0f, -1.0f};
    g.creatures.creatures.push_back(c);
    // Its head was cut off: neither the creature nor its corpse shows it.
    const models::Model& m = zombie_model();
    size_t head = 0;
    while (m.bones[head].name != "head")
        ++head;
    std::vector<bool> cut(m.bones.size(), false);
    cut[head] = true;
    g.creatures.severed_bones.emplace_back(77, cut);
    std::vector<models::PosedPart> alive;
    draw_creatures(g.creatures, g.player.position, 1.0f, alive, own_layer);
    EXPECT_EQ(alive.size() + 1, present_count(zombie_body(glm::vec3(0.0f)).bones));
    ASSERT_EQ(corpse_time(c), 1.4f);
    FrameInput input;
    for (int step = 0; step < 60; ++step)
        game_tick(g, w, input);
    EXPECT_TRUE(g.creatures.remains.bodies.empty());
    for (int step = 0; step < 40; ++step)
        game_tick(g, w, input);
    ASSERT_EQ(g.creatures.remains.bodies.size(), 1u);
    const Body& b = g.creatures.remains.bodies[0];
    EXPECT_EQ(b.id, 1u);
    EXPECT_EQ(g.creatures.next_body_id, 1u);
    EXPECT_EQ(b.model, zombie_model().id);
    EXPECT_EQ(b.name, species_of(zombie_kind()).name);
    EXPECT_FALSE(b.bleeds);  // the undead do not bleed
    EXPECT_FALSE(b.bones[head]);
    EXPECT_EQ(present_count(b.bones), alive.size());
    EXPECT_EQ(g.creatures.corpsed_creatures, std::vector<uint64_t>{77});
    std::vector<models::PosedPart> parts;
    draw_creatures(g.creatures, g.player.position, 1.0f, parts, own_layer);
    EXPECT_TRUE(parts.empty());
    for (int step = 0; step < 60; ++step)
        game_tick(g, w, input);
    EXPECT_EQ(g.creatures.remains.bodies.size(), 1u);
}

// The body takes 0.3 of the creature's knock-back across the ground, and its tint from the drawn
// parts with colours above 1 (a fresh hit's flash) limited to 1.
TEST(Remains, CorpseTakesPushAndTint) {
    CreaturesState cs;
    Creature c = new_creature(12, zombie_kind(), {0.0f, 70.0f, 0.0f}, 0.0f);
    c.state = kDying;
    c.state_time = 1.4f;
    c.push = {2.0f, 5.0f, -1.0f};
    c.flinch = 0.18f;
    cs.creatures.push_back(c);
    make_creature_corpses(cs, glm::vec3(0.0f));
    ASSERT_EQ(cs.remains.bodies.size(), 1u);
    const Body& b = cs.remains.bodies[0];
    EXPECT_EQ(b.velocity, glm::vec3(0.6f, 0.0f, -0.3f));
    EXPECT_EQ(b.tint.r, 1.0f);
    EXPECT_NEAR(b.tint.g, 0.74f, 1e-6f);
    EXPECT_NEAR(b.tint.b, 0.48f, 1e-6f);
    make_creature_corpses(cs, glm::vec3(0.0f));
    EXPECT_EQ(cs.remains.bodies.size(), 1u);
}

// A knock moves a body by the impulse over the root of its mass: 12 per cubic metre of its shaped
// bones' boxes (0.2 to 5); a body left with no bones weighs the least.
TEST(Remains, APushMovesABodyByItsBonesMass) {
    Body body = zombie_body({0.0f, 70.0f, 0.0f});
    const models::Model& m = zombie_model();
    const std::vector<models::ShapeBox>& bounds = models::shape_bounds();
    double volume = 0.0;
    for (size_t i = 0; i < body.bones.size(); ++i) {
        const auto id = models::bone_shape_id(m, i);
        if (!body.bones[i] || !id) continue;
        const glm::mat3 axes(as_mat(body.bones[i]));
        const auto& h = bounds.at(*id).half;
        volume +=
            8.0 * h[0] * h[1] * h[2] * glm::length(axes[0]) * glm::length(axes[1]) * glm::length(axes[2]);
    }
    const float mass = std::clamp(float(12.0 * volume), 0.2f, 5.0f);
    ASSERT_GT(mass, 0.2f);
    body.velocity = glm::vec3(0.0f);
    push_body(body, {3.0f, 0.0f, 0.0f}, 7);
    EXPECT_NEAR(body.velocity.x, 3.0f / std::sqrt(mass), 1e-4f);
    Body bare = body;
    for (BonePose& b : bare.bones)
        b.reset();
    bare.velocity = glm::vec3(0.0f);
    push_body(bare, {3.0f, 0.0f, 0.0f}, 7);
    EXPECT_NEAR(bare.velocity.x, 3.0f / std::sqrt(0.2f), 1e-4f);
}

TEST(Remains, CorpseTimeByDeathMotion) {
    Creature c = new_creature(1, zombie_kind(), glm::vec3(0.0f), 0.0f);
    c.death_motion.tag = 0;
    c.death_motion.style = 4;
    EXPECT_EQ(corpse_time(c), 2.7f);
    c.death_motion.style = 1;
    c.death_motion.stop = 1.0f;
    c.death_motion.speed = 2.0f;
    c.death_motion.delay = 0.4f;
    EXPECT_NEAR(corpse_time(c), 1.2f, 1e-6f);
    c.death_motion.stop = 10.0f;
    EXPECT_EQ(corpse_time(c), 2.8f);
    c.death_motion.stop = 0.0f;
    c.death_motion.delay = 0.0f;
    EXPECT_EQ(corpse_time(c), 0.6f);
}

}  // namespace
}  // namespace mf::game

namespace mf::game {
namespace {

// A trunk's ribs: floor(L / 0.11) of them, at least 2 and at most 6 (a spine and three bars per
// rib), found on the kinds whose trunk is long enough or short enough to meet each limit.
TEST(Remains, RibCountLimits) {
    const std::vector<models::ShapeBox>& bounds = models::shape_bounds();
    bool long_seen = false, short_seen = false;
    for (uint16_t kind = 0; kind < kBuiltinSpecies && !(long_seen && short_seen); ++kind) {
        const models::Model& m = *rig_of_kind(kind).model;
        const Creature c = new_creature(1, kind, glm::vec3(0.0f), 0.0f);
        std::vector<models::PosedPart> capture;
        draw_creature(c, capture, own_layer);
        auto body =
            make_corpse(1, m, "x", remains_pose_from_rig(m, capture, m.material), 0.0f, glm::vec4(1.0f));
        if (!body) continue;
        body->age = 1400.0f;
        for (size_t i = 0; i < m.bones.size(); ++i) {
            if (!body->bones[i] || m.bones[i].name != "body") continue;
            const auto& h = bounds[*models::bone_shape_id(m, i)].half;
            const float L = 2.0f * std::max({h[0], h[1], h[2]});
            const int raw = int(std::floor(L / 0.11f));
            if ((raw >= 7 && long_seen) || (raw < 2 && short_seen) || (raw >= 2 && raw < 7)) continue;
            Body one = *body;
            for (size_t j = 0; j < one.bones.size(); ++j)
                if (j != i) one.bones[j].reset();
            Remains r;
            r.bodies.push_back(one);
            std::vector<models::PosedPart> parts;
            draw_remains(r, glm::vec3(0.0f), 1.0f, parts, own_layer);
            EXPECT_EQ(parts.size(), raw >= 7 ? 19u : 7u) << species_of(kind).key << " trunk " << L;
            (raw >= 7 ? long_seen : short_seen) = true;
        }
    }
    EXPECT_TRUE(long_seen);
    EXPECT_TRUE(short_seen);
}

}  // namespace
}  // namespace mf::game

#include "game/creatures/remains/severing.h"

namespace mf::game {
namespace {

// Cutting a zombie's body at its left arm: the arm and forearm leave as a limb whose world bones
// match the ones they had; the body keeps the rest and loses the arm's joint; a cut that would
// take nothing changes nothing.
TEST(Severing, SeverBodySplitsTheSubtree) {
    const models::Model& m = zombie_model();
    Remains r;
    Body b = zombie_body({0.0f, 70.0f, 0.0f}, 0.7f);
    b.position += glm::vec3(0.0f, 0.0f, 0.0f);
    add_remains(r, b, glm::vec3(0.0f));
    Body& body = r.bodies[0];
    body.flop[1].second = glm::vec3(0.0f);  // straight joints, so world bones are the plain pose
    size_t arm = 0;
    while (m.bones[arm].name != "left_arm")
        ++arm;
    const std::vector<BonePose> before = remains_world_bones(body);
    const size_t joints = body.flop.size();
    const auto part = sever_body(body, arm, 99);
    ASSERT_TRUE(part);
    EXPECT_TRUE(part->limb);
    EXPECT_EQ(part->id, 99u);
    const models::BoneMask mask = models::bone_subtree_mask(m, arm);
    const std::vector<BonePose> after_body = remains_world_bones(body);
    const std::vector<BonePose> after_part = remains_world_bones(*part);
    for (size_t i = 0; i < before.size(); ++i) {
        if (!before[i]) continue;
        const BonePose& now = mask[i] ? after_part[i] : after_body[i];
        ASSERT_TRUE(now) << m.bones[i].name;
        EXPECT_FALSE(mask[i] ? after_body[i] : after_part[i]) << m.bones[i].name;
        expect_mat_near(as_mat(now), as_mat(before[i]), 1e-4f);
    }
    EXPECT_EQ(body.flop.size(), joints - 1);
    EXPECT_EQ(body.flop_velocity.size(), body.flop.size());
    // A bone already cut off: nothing, and the body stays as it was.
    const Body kept = body;
    EXPECT_FALSE(sever_body(body, arm, 101));
    EXPECT_EQ(body, kept);
}

// The view ray picks the severable bone it passes nearest; a head's distance counts 0.85.
TEST(Severing, TheParentComesFirstAndAbsentBonesStayAbsent) {
    const auto pose = [](const glm::mat4& m) {
        std::array<float, 16> a{};
        std::copy(glm::value_ptr(m), glm::value_ptr(m) + 16, a.begin());
        return BonePose(a);
    };
    // A turn about y and a shift: turn × shift and shift × turn differ, so the order shows.
    const glm::mat4 turn(glm::vec4(0, 0, -1, 0), glm::vec4(0, 1, 0, 0), glm::vec4(1, 0, 0, 0),
                         glm::vec4(0, 0, 0, 1));
    const glm::mat4 shift(glm::vec4(1, 0, 0, 0), glm::vec4(0, 1, 0, 0), glm::vec4(0, 0, 1, 0),
                          glm::vec4(3, 0.5f, -2, 1));
    const std::vector<BonePose> bones = {pose(shift), std::nullopt, pose(turn), std::nullopt};

    std::vector<BonePose> same = {std::nullopt};
    apply_parent_transform(glm::mat4(1.0f), bones, same);
    ASSERT_EQ(same.size(), 5u) << "appended after what the list held";
    EXPECT_FALSE(same[0]);
    for (size_t i = 0; i < bones.size(); ++i)
        EXPECT_EQ(same[i + 1], bones[i]) << i;

    std::vector<BonePose> moved;
    apply_parent_transform(turn, bones, moved);
    ASSERT_EQ(moved.size(), 4u);
    EXPECT_EQ(moved[0], pose(turn * shift));
    EXPECT_NE(moved[0], pose(shift * turn));
    EXPECT_FALSE(moved[1]);
    EXPECT_EQ(moved[2], pose(turn * turn));
    EXPECT_FALSE(moved[3]);
    apply_parent_transform(turn, {}, moved);
    EXPECT_EQ(moved.size(), 4u);
}

TEST(Severing, PickNearestSeverableBone) {
    const models::Model& m = zombie_model();
    const Body b = zombie_body({0.0f, 70.0f, 0.0f});
    const std::vector<BonePose> world = remains_world_bones(b);
    size_t head = 0, arm = 0;
    while (m.bones[head].name != "head")
        ++head;
    while (m.bones[arm].name != "left_arm")
        ++arm;
    const glm::vec3 h = glm::vec3(as_mat(world[head])[3]);
    const glm::vec3 eye = h + glm::vec3(0.0f, 0.0f, 5.0f);
    EXPECT_EQ(pick_sever_bone(m, world, eye, {0.0f, 0.0f, -1.0f}, 0.3f), std::optional<size_t>(head));
    EXPECT_FALSE(pick_sever_bone(m, world, eye + glm::vec3(0.0f, 3.0f, 0.0f), {0.0f, 0.0f, -1.0f}, 0.3f));
    std::vector<BonePose> no_head = world;
    no_head[head].reset();
    const auto picked = pick_sever_bone(m, no_head, eye, {0.0f, 0.0f, -1.0f}, 2.0f);
    ASSERT_TRUE(picked);
    EXPECT_TRUE(bone_can_sever(m.bones[*picked].name));
    EXPECT_NE(*picked, head);
}

}  // namespace
}  // namespace mf::game

#include "game/records/saved/objects.h"
#include "game/snapshot.h"

namespace mf::game {
namespace {

// Bodies survive a save: the saved fields come back, every body is awake with its joints (bends
// kept, speeds zero) and the next id follows the largest saved one.
TEST(Remains, SaveAndRestoreKeepTheBodies) {
    world::World w = testing::make_test_world();
    Game g;
    add_remains(g.creatures.remains, zombie_body({kAreaX + 0.5f, kAreaY + 3.0f, kAreaZ + 0.5f}, 0.3f, 7),
                glm::vec3(0.0f));
    add_remains(g.creatures.remains, zombie_body({kAreaX + 2.5f, kAreaY + 3.0f, kAreaZ + 0.5f}, 1.1f, 41),
                glm::vec3(0.0f));
    Body& first = g.creatures.remains.bodies[0];
    first.flop[2].second = {0.1f, 0.2f, 0.3f};
    first.flop_velocity[2] = {1.0f, 0.0f, 0.0f};
    first.awake = false;
    first.age = 1500.0f;
    first.stage = 1;
    Game fresh;
    restore_game(fresh, *saved::game_save_from_text(saved::game_save_to_text(snapshot_player(g))), w);
    const auto& back = fresh.creatures.remains.bodies;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(fresh.creatures.next_body_id, 41u);
    for (size_t i = 0; i < 2; ++i) {
        Body want = g.creatures.remains.bodies[i];
        want.awake = true;
        std::fill(want.flop_velocity.begin(), want.flop_velocity.end(), glm::vec3(0.0f));
        EXPECT_EQ(back[i], want) << i;
    }
}

// The corpse stage in the tick: the puffs of a body's flesh falling off reach the effects once the
// stage ends, and 1.58 s into the player's fall the fallen figure becomes the body "Ranger".
TEST(Remains, TheCorpseStageHandsOnItsPuffsAndLeavesThePlayersBody) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 8, kAreaX + 8, kAreaZ - 8, kAreaZ + 8);
    g.effects = {};
    Body b = zombie_body(g.player.position + glm::vec3(1.0f, 0.0f, 0.0f));
    b.age = 1296.0f - 0.5f / 60.0f;  // stripped in the coming step
    add_remains(g.creatures.remains, b, g.player.position);
    g.creatures.remains.bodies[0].awake = false;
    testing::run_tick_stage(g, w, "advance_corpses");
    const std::array<float, 4> flesh{0.28f, 0.24f, 0.17f, 1.0f};
    EXPECT_EQ(std::count_if(g.effects.debris.begin(), g.effects.debris.end(),
                            [&](const DebrisPiece& p) { return p.color == flesh; }),
              18)
        << "three puffs of six";
    EXPECT_EQ(g.creatures.remains.bodies.at(0).stage, 1);

    g.creatures.remains = {};
    g.player.health = 0.0f;
    g.avatar.fallen = PlayerFall{};
    g.avatar.fallen->time = 1.5f;
    testing::run_tick_stage(g, w, "advance_corpses");
    EXPECT_TRUE(g.creatures.remains.bodies.empty()) << "still falling";
    g.avatar.fallen->time = 1.58f;
    testing::run_tick_stage(g, w, "advance_corpses");
    ASSERT_EQ(g.creatures.remains.bodies.size(), 1u);
    EXPECT_TRUE(g.creatures.remains.bodies[0].player);
    EXPECT_EQ(g.creatures.remains.bodies[0].name, "Ranger");
}

}  // namespace
}  // namespace mf::game
