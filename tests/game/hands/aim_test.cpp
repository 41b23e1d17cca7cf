// The look ray's walk through the blocks, the shape bytes it respects, the reach and sight test of
// an aimed block and the reach of the props along the ray.
#include "game/actions/aim.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/actions/aim_lookups.h"
#include "game/actions/mining/props_in_hand.h"
#include "game/avatar/avatar.h"
#include "game/core/player_pose.h"
#include "game/game.h"
#include "game/tick_rows.h"
#include "game_test_world.h"
#include "stage_run.h"
#include "world/biomes/flora_catalogue.h"
#include "world/biomes/prop_yields.h"
#include "world/gen/decor/cave_props.h"
#include "world/stream/edits/game_edits.h"
#include "world/stream/feeds/cave_prop_feed.h"
#include "world/stream/feeds/flora_feed.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::game {
namespace {
namespace aim_cases {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;
using world::BlockPos;

constexpr int32_t X = kAreaX, Y = kAreaY, Z = kAreaZ;

// A player on a stone floor; the look starts from the centre of the cell (X, Y + 2, Z).
struct Aim : ::testing::Test {
    world::World w = testing::make_test_world();
    Game g;
    const glm::vec3 o{X + 0.5f, Y + 2.5f, Z + 0.5f};

    void SetUp() override {
        g = testing::player_on_floor(w, X - 8, X + 8, Z - 8, Z + 8);
        g.player.camera_mode = 0;
    }
    // The blocks the look meets from `o` along `towards` (normalised), as the hand's view segment.
    std::optional<AimBlockHit> walk(glm::vec3 towards, Slot held = 0) {
        AimRecord aim;
        float near_wall = 1.0f;
        return begin_aim(aim, g.player, held, o, aim_ray(g.player, o, {o, o + towards}), near_wall, w).block;
    }
};

// The aim ray runs along the view segment from its start, made unit however short the segment, and
// has no direction for a segment of no length; in the front view it leaves the eye along the look.
// Each is judged from the eye it was given.
TEST_F(Aim, TheAimRayIsTheViewSegmentMadeUnit) {
    const glm::vec3 eye{1.0f, 2.0f, 3.0f}, from{4.0f, 5.0f, 6.0f};
    struct Case {
        const char* what;
        uint8_t camera;
        glm::vec3 segment;
        glm::vec3 origin, direction;
    };
    const glm::vec3 look = look_direction(g.player);
    const Case cases[] = {
        {"a long segment", 0, {0.0f, 0.0f, -3.0f}, from, {0.0f, 0.0f, -1.0f}},
        {"a short segment", 1, {0.03f, 0.0f, 0.04f}, from, {0.6f, 0.0f, 0.8f}},
        {"no segment", 0, {0.0f, 0.0f, 0.0f}, from, {0.0f, 0.0f, 0.0f}},
        {"the front view", 2, {0.0f, 0.0f, -3.0f}, eye, look},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.player.camera_mode = c.camera;
        const ViewRay ray = aim_ray(g.player, eye, {from, from + c.segment});
        EXPECT_EQ(ray.origin, c.origin);
        EXPECT_NEAR(ray.direction.x, c.direction.x, 1e-5f);
        EXPECT_NEAR(ray.direction.y, c.direction.y, 1e-5f);
        EXPECT_NEAR(ray.direction.z, c.direction.z, 1e-5f);
        EXPECT_EQ(ray.head, eye);
    }
}

// Each step crosses the nearest cell boundary; the entry distance counts from the ray's start to
// the face the ray enters by, on the positive side of a cell as on the negative.
// The tick's look eases the avatar's near-wall factor from one tick to the next: 0.63 of the way
// towards 0 while the eye is inside a block, 0.2 of the way back towards 1 once the view is clear.
TEST_F(Aim, TheTicksLookEasesTheNearWallFactor) {
    g.player.yaw = g.player.pitch = 0.0f;
    const glm::vec3 eye = view_bob_offset(g.player);
    const world::BlockPos cell{int32_t(std::floor(eye.x)), int32_t(std::floor(eye.y)),
                               int32_t(std::floor(eye.z))};
    world::put_block(w, cell, Block::Stone, 0);
    g.avatar.near_wall = 1.0f;
    testing::run_tick_stage(g, w, "update_aim");
    EXPECT_NEAR(g.avatar.near_wall, 0.37f, 1e-6f);
    testing::run_tick_stage(g, w, "update_aim");
    EXPECT_NEAR(g.avatar.near_wall, 0.37f * 0.37f, 1e-6f);
    world::put_block(w, cell, Block::Air, 0);
    testing::run_tick_stage(g, w, "update_aim");
    EXPECT_NEAR(g.avatar.near_wall, 0.1369f + 0.8631f * 0.2f, 1e-6f);
}

TEST_F(Aim, TheWalkEntersEachCellAtItsNearFace) {
    const struct {
        glm::vec3 towards;
        BlockPos cell;
        std::array<int32_t, 3> normal;
    } cases[] = {
        {{1, 0, 0}, {X + 3, Y + 2, Z}, {-1, 0, 0}},
        {{-1, 0, 0}, {X - 3, Y + 2, Z}, {1, 0, 0}},
        {{0, 0, 1}, {X, Y + 2, Z + 3}, {0, 0, -1}},
        {{0, 1, 0}, {X, Y + 5, Z}, {0, -1, 0}},
    };
    for (const auto& c : cases) {
        world::put_block(w, c.cell, Block::Stone, 0);
        const auto hit = walk(c.towards);
        ASSERT_TRUE(hit) << c.cell.x << " " << c.cell.y << " " << c.cell.z;
        EXPECT_EQ(hit->cell, c.cell);
        EXPECT_EQ(hit->normal, c.normal);
        EXPECT_FLOAT_EQ(hit->distance, 2.5f);
        world::put_block(w, c.cell, Block::Air, 0);
    }
}

// A ray through an edge where two boundaries lie at the same distance steps x before y and z, and
// y before z: it meets the block on the x side and passes the corner it would skip otherwise.
TEST_F(Aim, OnATieXStepsFirstThenY) {
    const struct {
        glm::vec3 towards;
        BlockPos first;   // met when the tie goes the stated way
        BlockPos second;  // met when it went the other way
        std::array<int32_t, 3> normal;
    } cases[] = {
        {{1, 1, 0}, {X + 1, Y + 2, Z}, {X, Y + 3, Z}, {-1, 0, 0}},
        {{1, 0, 1}, {X + 1, Y + 2, Z}, {X, Y + 2, Z + 1}, {-1, 0, 0}},
        {{0, 1, 1}, {X, Y + 3, Z}, {X, Y + 2, Z + 1}, {0, -1, 0}},
    };
    for (const auto& c : cases) {
        for (const BlockPos& only : {c.first, c.second}) {
            world::put_block(w, only, Block::Stone, 0);
            const auto hit = walk(c.towards);
            if (only == c.first) {
                ASSERT_TRUE(hit);
                EXPECT_EQ(hit->cell, c.first);
                EXPECT_EQ(hit->normal, c.normal);
                EXPECT_FLOAT_EQ(hit->distance, 0.5f * std::sqrt(2.0f));
            } else {
                EXPECT_FALSE(hit && hit->cell == c.second) << "the corner cell is passed";
            }
            world::put_block(w, only, Block::Air, 0);
        }
    }
}

// Only the shape codes 1..10 and 218..221 count; any other byte is a whole cell.
TEST_F(Aim, ShapeBytesAreTheShapeCodesOnly) {
    const struct {
        uint8_t aux, shape;
    } cases[] = {{0, 0}, {1, 1}, {10, 10}, {11, 0}, {217, 0}, {218, 218}, {221, 221}, {222, 0}};
    const BlockPos cell{X, Y + 3, Z};
    for (const auto& c : cases) {
        world::put_block(w, cell, Block::Stone, c.aux);
        EXPECT_EQ(shape_byte_at(w, cell), c.shape) << int(c.aux);
    }
}

// A block hit is a label only within 5.4 of the eye and in its sight (the sight line ends 0.005
// off the face).
TEST_F(Aim, AnAimedBlockIsWithinReachAndInSight) {
    const glm::vec3 eye = o;
    // A face 5.35 and 5.45 ahead, seen from the eye.
    EXPECT_TRUE(accept_block_target(w, eye, eye + glm::vec3(0.0f, 0.0f, -5.35f), {0, 0, 1}));
    EXPECT_FALSE(accept_block_target(w, eye, eye + glm::vec3(0.0f, 0.0f, -5.45f), {0, 0, 1}));
    // Within reach but behind a wall.
    world::put_block(w, {X, Y + 2, Z - 2}, Block::Stone, 0);
    EXPECT_FALSE(accept_block_target(w, eye, eye + glm::vec3(0.0f, 0.0f, -3.0f), {0, 0, 1}));
    // The wall's own face: the sight line stops short of it.
    EXPECT_TRUE(accept_block_target(w, eye, {eye.x, eye.y, Z - 1.0f}, {0, 0, 1}));
}

// A flora prop is picked by hand (tag 1) when it is small enough or of a class from Ground to
// Rock; other large ones are only broken (tag 0).
TEST_F(Aim, FloraPropsArePickableByClassOrSize) {
    const auto& catalogue = world::flora_catalogue();
    const auto entry_of = [&](world::FloraLayer layer) -> std::optional<uint64_t> {
        for (uint64_t e = 0; e < catalogue.size(); ++e)
            if (flora_prop_layer(static_cast<uint32_t>(e)) == static_cast<uint8_t>(layer)) return e;
        return std::nullopt;
    };
    const BlockPos cell{X, Y + 1, Z - 2};
    world::FloraFeed& feed = state_of(w).flora_props;
    const auto tag_of = [&](uint64_t entry, float scale) {
        world::FloraProp p;
        p.entry = entry;
        const world::CellKey tile = world::cell_of_block(cell.x, cell.z, world::kFloraCellSide);
        p.cell_x = tile.x;
        p.cell_z = tile.z;
        p.x = cell.x + 0.5f;
        p.y = static_cast<float>(cell.y);
        p.z = cell.z + 0.5f;
        p.scale = scale;
        p.level = cell.y;
        p.height_blocks = 1;
        p.supports = {{cell.x, cell.z, Block::Stone}};
        p.present = true;
        feed.cells[tile] = {p};
        // Look at a point low on the prop, 2 m ahead.
        const glm::vec3 eye = view_bob_offset(g.player);
        const float low = p.y + 0.2f * std::min(catalogue[entry].height * scale, 1.0f);
        g.player.yaw = 0.0f;
        g.player.pitch = std::atan2(low - eye.y, eye.z - p.z);
        update_aim(g, w);
        feed.cells.erase(tile);
        return g.aim.flora_prop.tag;
    };
    const struct {
        world::FloraLayer layer;
        bool large;
        uint8_t tag;
    } cases[] = {
        {world::FloraLayer::Ground, true, 1}, {world::FloraLayer::Log, true, 1},
        {world::FloraLayer::Rock, true, 1},   {world::FloraLayer::Vine, true, 0},
        {world::FloraLayer::Shrub, true, 0},  {world::FloraLayer::Shrub, false, 1},
    };
    for (const auto& c : cases) {
        const auto entry = entry_of(c.layer);
        if (!entry) continue;
        const float h = catalogue[*entry].height;
        // Large: 2 blocks tall; small: 0.5 blocks.
        const float scale = (c.large ? 2.0f : 0.5f) / h;
        EXPECT_EQ(tag_of(*entry, scale), c.tag) << int(c.layer) << (c.large ? " large" : " small");
    }
}

// A prop along the ray counts only when its hit point lies within 5.4 of the eye: the same prop
// 2 m from the start of the ray is aimed 2 m from the eye and not 7 m from it. An aimed prop
// leaves no tree aimed.
TEST(AimProps, PropsAreAimedOnlyWithinReachOfTheEye) {
    enum Kind { Ground, Cave, Flora };
    const auto place = [](world::World& w, Kind k, glm::vec3 at) {
        const BlockPos cell{base::floor_to<int32_t>(at.x), base::floor_to<int32_t>(at.y),
                            base::floor_to<int32_t>(at.z)};
        if (k == Ground) {
            world::place_ground_prop(w, {3, cell, {at.x, at.y, at.z}, 1.0f, true});
        } else if (k == Cave) {
            const auto& catalogue = world::cave_prop_catalogue();
            uint32_t entry = 0;
            while (entry < catalogue.size() && (catalogue[entry].ceiling || catalogue[entry].height < 0.5f))
                ++entry;
            ASSERT_LT(entry, catalogue.size());
            world::CaveProp p;
            p.entry = entry;
            p.cell_x = 400;
            p.cell_z = 400;
            p.x = at.x;
            p.y = at.y;
            p.z = at.z;
            p.standing = 1;
            state_of(w).cave_prop_feed.cells[world::CellKey{400, 400}] = {p};
            world::place_standing_prop(state_of(w).cave_props, world::standing_view(p));
        } else {
            const auto& catalogue = world::flora_catalogue();
            uint64_t entry = 0;
            while (entry < catalogue.size() && catalogue[entry].height < 0.5f)
                ++entry;
            ASSERT_LT(entry, catalogue.size());
            world::FloraProp p;
            p.entry = entry;
            const world::CellKey tile = world::cell_of_block(cell.x, cell.z, world::kFloraCellSide);
            p.cell_x = tile.x;
            p.cell_z = tile.z;
            p.x = at.x;
            p.y = at.y;
            p.z = at.z;
            p.level = cell.y;
            p.height_blocks = 1;
            p.supports = {{cell.x, cell.z, Block::Stone}};
            p.present = true;
            state_of(w).flora_props.cells[tile] = {p};
        }
    };
    const auto tag = [](const AimRecord& a, Kind k) {
        return k == Ground ? a.ground_prop.tag : k == Cave ? a.cave_prop.tag : a.flora_prop.tag;
    };
    const glm::vec3 eye{X + 0.5f, Y + 2.5f, Z + 0.5f};
    for (const Kind k : {Ground, Cave, Flora}) {
        for (const float ahead : {2.0f, 7.0f}) {
            world::World w = testing::make_test_world();
            const glm::vec3 at = eye + glm::vec3(0.0f, -1.5f, -ahead);
            place(w, k, at);
            AimPass pass;
            pass.open = true;
            pass.eye = eye;
            pass.origin = eye + glm::vec3(0.0f, 0.0f, 2.0f - ahead);
            pass.direction = glm::normalize(at + glm::vec3(0.0f, 0.2f, 0.0f) - pass.origin);
            BodyAim body;
            body.best = 20.0f;
            AimRecord aim;
            finish_aim(aim, pass, body, w);
            // Aimed: tag 1 (a flora prop too large to pick: 0); not aimed: 2.
            EXPECT_EQ(tag(aim, k) != 2, ahead < kReach) << int(k) << " " << ahead;
            // An aimed prop is what the label names, and no tree is aimed with it.
            EXPECT_EQ(aim.tree.flag, 0) << int(k) << " " << ahead;
        }
    }
}

}  // namespace aim_cases
}  // namespace
}  // namespace mf::game
