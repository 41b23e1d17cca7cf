// Cutting plants along the aim: wheat by its stage, wild plants low and tall with their chips, a
// shallow ray into the next column, and the rustle of walking through tall plants.
#include "game/actions/placing/plants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <optional>

#include "game/actions/aim.h"
#include "game/actions/pack_access.h"
#include "game/game.h"
#include "game/records/headings.h"
#include "game_test_world.h"
#include "world/stream/plants/plant_cells.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::game {
namespace {
namespace plant_cases {

using testing::fill;
using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;
using world::Block;
using world::BlockPos;

constexpr int32_t X = kAreaX, Y = kAreaY, Z = kAreaZ;

// A grass field at level Y; plants stand in the cells at Y + 1.
struct Plants : ::testing::Test {
    world::World w = testing::make_test_world();
    Game g;
    void SetUp() override {
        g = testing::player_on_floor(w, X - 12, X + 12, Z - 12, Z + 12);
        fill(w, X - 12, X + 12, Y, Y, Z - 12, Z + 12, Block::Grass);
        g.events.sounds.clear();
    }
    // The first cell of the field at Y + 1 holding a plant of that kind (0 low, 1 tall).
    std::optional<BlockPos> plant_of_kind(uint8_t kind) const {
        for (int32_t z = Z - 10; z <= Z + 10; ++z)
            for (int32_t x = X - 10; x <= X + 10; ++x)
                if (world::plant_cell_ok(w, {x, Y + 1, z}).kind == kind) return BlockPos{x, Y + 1, z};
        return std::nullopt;
    }
    // Leaves the plant at `cell` the only one: the field turns to stone but for the grass under it.
    static void isolate(world::World& world, const BlockPos& cell) {
        fill(world, X - 12, X + 12, Y, Y, Z - 12, Z + 12, Block::Stone);
        world::put_block(world, {cell.x, Y, cell.z}, Block::Grass, 0);
    }
    // Cuts along the ray from `eye` toward `at`, with a block aimed 5 m along it.
    bool cut_toward(glm::vec3 eye, glm::vec3 at) {
        AimRecord aim;
        aim.target_kind = 2;
        aim.distance = 5.0f;
        aim.normal = {0, 1, 0};
        const ViewRay ray{eye, glm::normalize(at - eye)};
        return cut_plants_along_aim(g.hands, g.player, g.events, g.effects, kEmptyHand, g.clock, aim, ray,
                                    eye, w);
    }
};

// Ripe wheat gives a Wheat and one or two seeds with eight golden chips; green wheat and sprouts
// one seed and five green chips; each with a rustle at the drop point.
TEST_F(Plants, WheatGivesByItsStage) {
    const struct {
        Block stage;
        size_t chips;
        std::array<float, 4> colour;
    } cases[] = {
        {Block::WheatRipe, 8, {0.78f, 0.62f, 0.26f, 1.0f}},
        {Block::WheatGreen, 5, {0.36f, 0.52f, 0.18f, 1.0f}},
        {Block::WheatSprout, 5, {0.36f, 0.52f, 0.18f, 1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(world::block_name(c.stage));
        const BlockPos cell{X + 2, Y + 1, Z - 2};
        fill(w, X - 12, X + 12, Y, Y, Z - 12, Z + 12, Block::Stone);
        world::put_block(w, cell, c.stage, 0);
        g.hands.loose_blocks.clear();
        g.effects.debris.clear();
        g.events.sounds.clear();
        const glm::vec3 p{cell.x + 0.5f, cell.y + 0.4f, cell.z + 0.5f};
        ASSERT_TRUE(cut_toward(p + glm::vec3(0.0f, 1.2f, 3.0f), p));
        EXPECT_EQ(world::block_at(w, cell), Block::Air);
        ASSERT_FALSE(g.events.sounds.empty());
        const SoundCue& cue = g.events.sounds.front();
        EXPECT_EQ(cue.name, "break_foliage");
        EXPECT_FLOAT_EQ(cue.volume, 0.5f);
        EXPECT_FLOAT_EQ(cue.pitch, 1.1f);
        EXPECT_EQ(cue.position, p);
        ASSERT_EQ(g.effects.debris.size(), c.chips);
        for (const DebrisPiece& d : g.effects.debris)
            EXPECT_EQ(d.color, c.colour);
        if (c.stage == Block::WheatRipe) {
            ASSERT_EQ(g.hands.loose_blocks.size(), 2u);
            EXPECT_EQ(g.hands.loose_blocks[0].item, item::Wheat);
            EXPECT_EQ(g.hands.loose_blocks[0].amount, 1);
            EXPECT_EQ(g.hands.loose_blocks[1].item, item::WheatSeeds);
        } else {
            ASSERT_EQ(g.hands.loose_blocks.size(), 1u);
            EXPECT_EQ(g.hands.loose_blocks[0].item, item::WheatSeeds);
            EXPECT_EQ(g.hands.loose_blocks[0].amount, 1);
        }
        // Every drop spins as one dropped from the middle of the wheat's column.
        for (const LooseBlock& b : g.hands.loose_blocks)
            EXPECT_FLOAT_EQ(b.spin, drop_spin(p));
        EXPECT_FLOAT_EQ(g.hands.mining_cooldown, 0.22f);
    }
}

// A wild plant's chips fly from 0.25 + 0.3 × its height above its cell: five for a low plant, ten
// for a tall one with six more 0.6 higher; the rustle is 0.42 or 0.6 loud.
TEST_F(Plants, AWildPlantsChipsFollowItsHeight) {
    for (const uint8_t kind : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(int(kind));
        fill(w, X - 12, X + 12, Y, Y, Z - 12, Z + 12, Block::Grass);
        const auto cell = plant_of_kind(kind);
        ASSERT_TRUE(cell) << "no plant of that kind in the field";
        const float h = world::plant_cell_ok(w, *cell).height;
        isolate(w, *cell);
        ASSERT_EQ(world::plant_cell_ok(w, *cell).kind, kind);
        g.effects.debris.clear();
        g.events.sounds.clear();
        const glm::vec3 low{cell->x + 0.5f, cell->y + 0.15f, cell->z + 0.5f};
        ASSERT_TRUE(cut_toward(low + glm::vec3(0.0f, 1.2f, 3.0f), low));
        EXPECT_EQ(world::plant_cell_ok(w, *cell).kind, 2) << "cut for good";
        const bool tall = kind == 1;
        ASSERT_FALSE(g.events.sounds.empty());
        EXPECT_EQ(g.events.sounds.front().name, "break_foliage");
        EXPECT_FLOAT_EQ(g.events.sounds.front().volume, tall ? 0.6f : 0.42f);
        EXPECT_FLOAT_EQ(g.events.sounds.front().pitch, 1.15f);
        const glm::vec3 chips{cell->x + 0.5f, cell->y + 0.25f + 0.3f * h, cell->z + 0.5f};
        ASSERT_EQ(g.effects.debris.size(), tall ? 16u : 5u);
        for (size_t i = 0; i < g.effects.debris.size(); ++i) {
            const bool upper = i >= (tall ? 10u : 5u);
            const DebrisPiece& d = g.effects.debris[i];
            EXPECT_EQ(d.position, chips + glm::vec3(0.0f, upper ? 0.6f : 0.0f, 0.0f)) << i;
            EXPECT_EQ(d.color, upper ? (std::array{0.36f, 0.52f, 0.18f, 1.0f})
                                     : (std::array{0.27f, 0.45f, 0.14f, 1.0f}))
                << i;
        }
    }
}

// A ray leaning only slightly sideways still crosses into the next column and finds the plant
// standing there, to either side.
TEST_F(Plants, AShallowRayFindsThePlantInTheNextColumn) {
    const auto cell = plant_of_kind(0);
    ASSERT_TRUE(cell);
    for (const float side : {-1.0f, 1.0f}) {
        SCOPED_TRACE(side);
        world::World fresh = testing::make_test_world();
        isolate(fresh, *cell);
        ASSERT_EQ(world::plant_cell_ok(fresh, *cell).kind, 0);
        // The eye stands 0.03 outside the plant's column, 3 blocks off in z; the ray enters the
        // column at a shallow angle on its way to the plant.
        const float edge = side > 0.0f ? float(cell->x) : float(cell->x + 1);
        const glm::vec3 eye{edge - side * 0.03f, cell->y + 1.2f, cell->z + 3.5f};
        const glm::vec3 at{edge + side * 0.05f, cell->y + 0.15f, cell->z + 0.5f};
        const glm::vec3 d = glm::normalize(at - eye);
        ASSERT_LT(std::fabs(d.x), 0.05f);
        AimRecord aim;
        aim.target_kind = 2;
        aim.distance = 5.0f;
        aim.normal = {0, 1, 0};
        EXPECT_TRUE(cut_plants_along_aim(g.hands, g.player, g.events, g.effects, kEmptyHand, g.clock, aim,
                                         {eye, d}, eye, fresh));
        EXPECT_EQ(world::plant_cell_ok(fresh, *cell).kind, 2);
    }
}

// Walking through a tall plant that stands in the cell below the feet cell rustles, 0.1 louder
// than the bare crown term; away from plants, props and crowns it is silent.
TEST_F(Plants, WalkingThroughTallPlantsRustles) {
    const auto cell = plant_of_kind(1);
    ASSERT_TRUE(cell);
    const float h = world::plant_cell_ok(w, *cell).height;
    ASSERT_GT(h, 1.2f);
    const float speed = 2.0f;
    g.player.velocity = {0.0f, 0.0f, -speed};
    // The feet 0.7 above the plant's cell: the plant cell is the one below the feet cell.
    g.player.position = {cell->x + 0.5f, cell->y + 0.7f, cell->z + 0.5f};
    g.hands.rustle_cooldown = 0.0f;
    rustle_foliage_near(g.hands, g.player, g.events, g.clock, w);
    ASSERT_EQ(g.events.sounds.size(), 1u);
    EXPECT_EQ(g.events.sounds[0].name, "rustle_foliage");
    EXPECT_FLOAT_EQ(g.events.sounds[0].volume, std::clamp(0.25f * speed, 0.5f, 1.2f) * (0.22f + 0.1f));
    // Over bare grass: nothing.
    g.events.sounds.clear();
    g.hands.rustle_cooldown = 0.0f;
    world::add_plant_cell(w, *cell);
    rustle_foliage_near(g.hands, g.player, g.events, g.clock, w);
    EXPECT_TRUE(g.events.sounds.empty());
}

// Sowing seeds on farmland and planting a sapling both move the hand as in placing (action 1
// from its start).
TEST_F(Plants, SowingAndPlantingMoveTheHandAsInPlacing) {
    const BlockPos soil{X + 3, Y, Z - 3};
    world::put_block(w, soil, Block::Farmland, 0);
    AimRecord aim;
    aim.target_kind = 2;
    aim.cell = {soil.x, soil.y, soil.z};
    aim.normal = {0, 1, 0};
    aim.distance = 2.0f;
    Pockets& pack = pack_in_use(g.items, GameMode::Normal);
    set_pack_slot(g.items, g.player.mode, 0, item::WheatSeeds, 3);
    g.hands.hand_action = 0;
    g.hands.hand_action_time = 0.5f;
    ASSERT_TRUE(till_or_sow(g.hands, g.player, g.events, g.effects, pack, 0, aim, w));
    EXPECT_EQ(world::block_at(w, {soil.x, soil.y + 1, soil.z}), Block::WheatSprout);
    EXPECT_EQ(g.hands.hand_action, 1);
    EXPECT_EQ(g.hands.hand_action_time, 0.0f);

    const BlockPos ground{X - 3, Y, Z - 3};
    aim.cell = {ground.x, ground.y, ground.z};
    set_pack_slot(g.items, g.player.mode, 0, item::Sapling, 2);
    g.hands.hand_action = 0;
    g.hands.hand_action_time = 0.5f;
    ASSERT_TRUE(use_sapling(g.hands, g.player, g.events, pack, 0, aim, w));
    ASSERT_EQ(state_of(w).saplings.size(), 1u);
    EXPECT_EQ(g.hands.hand_action, 1);
    EXPECT_EQ(g.hands.hand_action_time, 0.0f);
}

}  // namespace plant_cases
}  // namespace
}  // namespace mf::game
