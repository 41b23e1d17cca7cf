// Fire in the World: lighting cells, the fire step (spread, water, rain, burning out, distance),
// burning trees and heat bursts.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "world/stream/empty_spot.h"
#include "world/stream/world.h"
#include "world/stream/sim/world_sim.h"
#include "world/stream/world_state.h"
#include "world/water/burn.h"

namespace mf::world {
namespace {

// The height of the cells a test writes at the empty spot.
constexpr int32_t kY = 100;
constexpr std::array<float, 3> kPlayer{kX + 0.5f, kY, kZ + 0.5f};

World empty_world(WorldKind kind = WorldKind::Biomes) {
    World w = World::create(7002, ForestGenerator::Models, kind, 1, 1);
    const ChunkKey lo = chunk_key_of(kX - 48, kZ - 48);
    const ChunkKey hi = chunk_key_of(kX + 240, kZ + 48);
    for (int32_t cx = lo.cx; cx <= hi.cx; ++cx)
        for (int32_t cz = lo.cz; cz <= hi.cz; ++cz)
            state_of(w).loaded.try_emplace(ChunkKey{cx, cz}, ChunkKey{cx, cz});
    return w;
}

BlockPos at(int32_t dx, int32_t dy, int32_t dz) {
    return {kX + dx, kY + dy, kZ + dz};
}

// Runs the fire step in game ticks of 1/60 s.
void burn_for(World& w, float seconds, float rain = 0.0f, std::array<float, 3> player = kPlayer) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i)
        advance_fire(w, 1.0f / 60.0f, player, rain);
}

TEST(Fire, IgniteRefusesWhatCannotBurn) {
    World w = empty_world();
    put_block(w, at(0, 0, 0), Block::Planks, 0);
    put_block(w, at(4, 0, 0), Block::Stone, 0);
    put_block(w, at(8, 0, 0), Block::Planks, 0);
    put_block(w, at(8, 1, 0), Block::Water, 0);

    ASSERT_TRUE(ignite_cell(w, at(0, 0, 0)));
    const BurningCell& lit = state_of(w).sim.fire.cells.at(at(0, 0, 0));
    EXPECT_EQ(lit.elapsed, 0.0f);
    EXPECT_GE(lit.burn_time, 10.0f * 0.75f);
    EXPECT_LT(lit.burn_time, 10.0f * 1.25f);
    ASSERT_EQ(state_of(w).sim.block_events.size(), 1u);
    EXPECT_EQ(state_of(w).sim.block_events[0].kind, 0);
    EXPECT_EQ(state_of(w).sim.fire.started, 1u);

    EXPECT_FALSE(ignite_cell(w, at(0, 0, 0))) << "already burning";
    EXPECT_FALSE(ignite_cell(w, at(4, 0, 0))) << "stone";
    EXPECT_FALSE(ignite_cell(w, at(2, 0, 0))) << "air";
    EXPECT_FALSE(ignite_cell(w, at(8, 0, 0))) << "water above";
    EXPECT_EQ(state_of(w).sim.fire.cells.size(), 1u);

    // A full fire map takes no more.
    for (int32_t i = 0; state_of(w).sim.fire.cells.size() < kMaxBurningCells; ++i)
        state_of(w).sim.fire.cells.emplace(BlockPos{i, 500, 0}, BurningCell{0.0f, 1.0f});
    put_block(w, at(12, 0, 0), Block::Planks, 0);
    EXPECT_FALSE(ignite_cell(w, at(12, 0, 0)));

    // No fire in Hell, on the Moon or on the barren planets; the green ones burn.
    for (const auto& [kind, burns] :
         {std::pair{WorldKind::Hell, false}, std::pair{WorldKind::Moon, false},
          std::pair{planet_world_kind(5), false}, std::pair{planet_world_kind(0), true},
          std::pair{WorldKind::Islands, true}}) {
        World k = empty_world(kind);
        put_block(k, at(0, 0, 0), Block::Leaves, 0);
        EXPECT_EQ(ignite_cell(k, at(0, 0, 0)), burns) << static_cast<int>(kind);
    }
}

TEST(Fire, BurnsOutIntoItsResidueInQuarterSecondCycles) {
    World w = empty_world();
    put_block(w, at(0, 0, 0), Block::Planks, 0);
    ASSERT_TRUE(ignite_cell(w, at(0, 0, 0)));
    state_of(w).sim.fire.cells.at(at(0, 0, 0)).burn_time = 1.0f;
    burn_for(w, 0.2f);
    EXPECT_EQ(state_of(w).sim.fire.cells.at(at(0, 0, 0)).elapsed, 0.0f) << "no cycle before 0.25 s";
    burn_for(w, 0.25f);
    EXPECT_FLOAT_EQ(state_of(w).sim.fire.cells.at(at(0, 0, 0)).elapsed, 0.25f);
    burn_for(w, 0.6f);
    EXPECT_FALSE(state_of(w).sim.fire.cells.contains(at(0, 0, 0)));
    EXPECT_EQ(block_at(w, at(0, 0, 0)), Block::CharredPlanks);
    EXPECT_EQ(state_of(w).sim.block_events.back().kind, 1);
    EXPECT_EQ(state_of(w).sim.fire.burnt_out, 1u);
    EXPECT_FLOAT_EQ(state_of(w).sim.fire.accumulator, 0.0f) << "an empty fire resets its clock";

    // Leaves burn away to Air and wake the lava beside the hole.
    put_block(w, at(0, 5, 0), Block::Leaves, 0);
    put_block(w, at(1, 5, 0), Block::Lava, 0);
    ASSERT_TRUE(ignite_cell(w, at(0, 5, 0)));
    burn_for(w, 4.0f);
    EXPECT_EQ(block_at(w, at(0, 5, 0)), Block::Air);
    EXPECT_TRUE(state_of(w).sim.block_updates.scheduled.contains(at(1, 5, 0)));

    // Burnt-out blocks that no longer burn leave the map at once.
    put_block(w, at(0, 8, 0), Block::Grass, 0);
    ASSERT_TRUE(ignite_cell(w, at(0, 8, 0)));
    put_block(w, at(0, 8, 0), Block::Stone, 0);
    burn_for(w, 0.3f);
    EXPECT_TRUE(state_of(w).sim.fire.cells.empty());
    EXPECT_EQ(block_at(w, at(0, 8, 0)), Block::Stone);
}

TEST(Fire, WaterPutsItOutKeepingTheBlockBeforeHalfItsTime) {
    struct Case {
        float elapsed;
        Block left;
    };
    for (const Case& c : {Case{1.0f, Block::Log}, Case{8.0f, Block::CharredLog}}) {
        World w = empty_world();
        put_block(w, at(0, 0, 0), Block::Log, 0);
        ASSERT_TRUE(ignite_cell(w, at(0, 0, 0)));
        state_of(w).sim.fire.cells.at(at(0, 0, 0)) = {c.elapsed, 14.0f};
        put_block(w, at(0, 0, 1), Block::Water, 0);
        burn_for(w, 0.3f);
        EXPECT_TRUE(state_of(w).sim.fire.cells.empty());
        EXPECT_EQ(block_at(w, at(0, 0, 0)), c.left) << c.elapsed;
        EXPECT_EQ(state_of(w).sim.block_events.back().kind, 2);
        EXPECT_EQ(state_of(w).sim.fire.put_out, 1u);
    }
}

TEST(Fire, RainReachesThroughLeavesButNotUnderARoof) {
    struct Case {
        Block roof;
        bool put_out;
    };
    for (const Case& c : {Case{Block::Leaves, true}, Case{Block::Stone, false}, Case{Block::Air, true}}) {
        World w = empty_world();
        put_block(w, at(0, 0, 0), Block::Log, 0);
        put_block(w, at(0, 20, 0), c.roof, 0);
        ASSERT_TRUE(ignite_cell(w, at(0, 0, 0)));
        state_of(w).sim.fire.cells.at(at(0, 0, 0)).burn_time = 1e6f;
        burn_for(w, 200.0f, 1.0f);
        EXPECT_EQ(state_of(w).sim.fire.put_out == 1, c.put_out) << block_id(c.roof);
        EXPECT_EQ(state_of(w).sim.fire.cells.empty(), c.put_out);
    }
}

TEST(Fire, SpreadsOverAFloorNearThePlayerOnly) {
    // A 7 × 7 plank floor near the player burns from its centre; the same floor 200 blocks away
    // neither spreads nor burns out.
    for (const int32_t away : {0, 200}) {
        World w = empty_world();
        for (int32_t dz = -3; dz <= 3; ++dz)
            for (int32_t dx = -3; dx <= 3; ++dx)
                put_block(w, at(away + dx, 0, dz), Block::Planks, 0);
        ASSERT_TRUE(ignite_cell(w, at(away, 0, 0)));
        burn_for(w, 60.0f);
        if (away == 0) {
            EXPECT_GT(state_of(w).sim.fire.burnt_out, 10u);
            EXPECT_GT(state_of(w).sim.fire.peak_cells, 4u);
        } else {
            EXPECT_EQ(state_of(w).sim.fire.burnt_out, 0u);
            EXPECT_EQ(state_of(w).sim.fire.cells.size(), 1u);
            EXPECT_EQ(state_of(w).sim.fire.cells.begin()->second.elapsed, 0.0f);
        }
    }
    // Heavy rain slows the spread: the same floor loses fewer planks in the same time.
    World dry = empty_world();
    World wet = empty_world();
    for (World* w : {&dry, &wet}) {
        for (int32_t dz = -3; dz <= 3; ++dz)
            for (int32_t dx = -3; dx <= 3; ++dx)
                put_block(*w, at(dx, 0, dz), Block::Planks, 0);
        put_block(*w, at(0, 10, 0), Block::Stone, 0);  // a roof over the start keeps the rain off it
        ASSERT_TRUE(ignite_cell(*w, at(0, 0, 0)));
    }
    burn_for(dry, 12.0f, 0.0f);
    burn_for(wet, 12.0f, 1.0f);
    EXPECT_GT(state_of(dry).sim.fire.started, state_of(wet).sim.fire.started);
}

// A plank house (5 × 5, walls 3 high, a plank roof) lit at one corner burns through and out: the
// fire ends by itself and leaves charred planks; heavy rain slows it.
TEST(Fire, WoodenHouseBurnsThroughAndOutSlowerInRain) {
    auto build = [](World& w) {
        for (int32_t dx = -2; dx <= 2; ++dx)
            for (int32_t dz = -2; dz <= 2; ++dz) {
                put_block(w, at(dx, 0, dz), Block::Stone, 0);
                const bool wall = std::abs(dx) == 2 || std::abs(dz) == 2;
                for (int32_t dy = 1; dy <= 3; ++dy)
                    if (wall) put_block(w, at(dx, dy, dz), Block::Planks, 0);
                put_block(w, at(dx, 4, dz), Block::Planks, 0);
            }
    };
    auto count = [](const World& w, Block b) {
        int n = 0;
        for (int32_t dx = -2; dx <= 2; ++dx)
            for (int32_t dz = -2; dz <= 2; ++dz)
                for (int32_t dy = 1; dy <= 4; ++dy) n += block_at(w, at(dx, dy, dz)) == b ? 1 : 0;
        return n;
    };
    World dry = empty_world();
    World wet = empty_world();
    for (World* w : {&dry, &wet}) {
        build(*w);
        ASSERT_EQ(count(*w, Block::Planks), 16 * 3 + 25);
        ASSERT_TRUE(ignite_cell(*w, at(-2, 1, -2)));
    }
    // Rain cuts every spread chance to a fifth and puts out what it reaches (here the roof): after
    // 5 s far fewer cells burn, and when both fires have ended the wet house keeps planks the dry
    // one lost. (Cells put out by rain may be lit again, so counting ignitions would say nothing.)
    burn_for(dry, 5.0f, 0.0f);
    burn_for(wet, 5.0f, 1.0f);
    EXPECT_GT(state_of(dry).sim.fire.cells.size(), 2 * state_of(wet).sim.fire.cells.size());
    burn_for(wet, 600.0f, 1.0f);
    EXPECT_TRUE(state_of(wet).sim.fire.cells.empty());
    EXPECT_GT(state_of(wet).sim.fire.put_out, 0u);
    EXPECT_GT(count(wet, Block::Planks), 5);
    burn_for(dry, 600.0f, 0.0f);
    EXPECT_TRUE(state_of(dry).sim.fire.cells.empty()) << "the fire burns out";
    EXPECT_EQ(count(dry, Block::CharredPlanks), 16 * 3 + 25) << "every plank burnt";
}

TEST(Fire, BurningTreeLightsTheGroundAroundItAndFallsAfterNineSeconds) {
    World w = empty_world();
    for (int32_t dz = -4; dz <= 4; ++dz)
        for (int32_t dx = -4; dx <= 4; ++dx)
            put_block(w, at(dx, -1, dz), Block::Grass, 0);
    state_of(w).sim.fire.trees.push_back({{3, 4}, {kX + 0.5f, kY + 0.0f, kZ + 0.5f}, 0.0f});
    burn_for(w, 8.9f);
    ASSERT_EQ(state_of(w).sim.fire.trees.size(), 1u);
    EXPECT_GT(state_of(w).sim.fire.started, 0u) << "the foot of the tree caught";
    burn_for(w, 0.25f);
    EXPECT_TRUE(state_of(w).sim.fire.trees.empty());
    EXPECT_EQ(state_of(w).sim.fire.trees_burnt, 1u);
    const auto tree_event =
        std::find_if(state_of(w).sim.block_events.begin(), state_of(w).sim.block_events.end(),
                     [](const BlockEvent& e) { return e.kind == 5; });
    ASSERT_NE(tree_event, state_of(w).sim.block_events.end());
    EXPECT_EQ((BlockPos{tree_event->x, tree_event->y, tree_event->z}), at(0, 0, 0));
}

TEST(Fire, HeatBurstTakesStandingFloraPropsWithinItsRadius) {
    World w = empty_world();
    // Two standing props of the flora tile (400, 400), named by the cells at(1, 0, 0), at(3, 0, 0).
    const auto prop = [](int32_t serial, float dx) {
        FloraProp p;
        p.cell_x = kX / kFloraCellSide;
        p.cell_z = kZ / kFloraCellSide;
        p.serial = serial;
        p.x = kX + 0.5f + dx;
        p.y = kY + 1.0f;
        p.z = kZ + 0.5f;
        p.level = kY;
        p.present = true;
        return p;
    };
    state_of(w).flora_props.cells[cell_of_block(kX, kZ, kFloraCellSide)] = {prop(0, 1.0f), prop(1, 3.0f)};
    heat_burst(w, {kX + 0.5f, kY + 1.0f, kZ + 0.5f}, 1.8f);
    EXPECT_FALSE(standing_prop_at(state_of(w).flora_props, at(1, 0, 0)));
    EXPECT_TRUE(standing_prop_at(state_of(w).flora_props, at(3, 0, 0)));
    EXPECT_EQ(state_of(w).sim.burnt, 1u);
}

// A burning cell reaches the flammable cells of the box from one below to two above it and one
// to each side, the cell itself left out, and nothing further. Wheat (spread factor 1) beside a
// burning log catches within the log's burn time at every offset of the box.
TEST(Fire, SpreadsWithinTheBoxAroundTheCellOnly) {
    struct Case {
        std::array<int32_t, 3> offset;
        bool catches;
    };
    const Case cases[] = {
        {{1, 0, 0}, true},  {{-1, 0, 0}, true},  {{0, 0, 1}, true},  {{0, 0, -1}, true},  {{0, 1, 0}, true},
        {{0, -1, 0}, true}, {{0, 2, 0}, true},   {{1, 1, -1}, true}, {{-1, -1, 1}, true}, {{1, 2, 1}, true},
        {{2, 0, 0}, false}, {{0, 0, -2}, false}, {{0, 3, 0}, false}, {{0, -2, 0}, false},
    };
    // One log per case, on a grid of cells 10 blocks apart near the player.
    const auto base = [](size_t k) {
        return at(10 * static_cast<int32_t>(k % 4), 0, 10 * static_cast<int32_t>(k / 4) - 15);
    };
    World w = empty_world();
    for (size_t k = 0; k < std::size(cases); ++k) {
        const BlockPos b = base(k);
        put_block(w, b, Block::Log, 0);
        put_block(w, {b.x + cases[k].offset[0], b.y + cases[k].offset[1], b.z + cases[k].offset[2]},
                  Block::WheatRipe, 0);
        ASSERT_TRUE(ignite_cell(w, b));
        state_of(w).sim.fire.cells.at(b).burn_time = 1e6f;
    }
    burn_for(w, 20.0f);
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        const BlockPos b = base(k);
        const BlockPos n{b.x + c.offset[0], b.y + c.offset[1], b.z + c.offset[2]};
        const bool caught = block_at(w, n) != Block::WheatRipe || state_of(w).sim.fire.cells.contains(n);
        EXPECT_EQ(caught, c.catches) << c.offset[0] << " " << c.offset[1] << " " << c.offset[2];
    }
}

// A burning tree lights the ground at a distance r in [1, 3) from its position: never its own
// cell, never more than three cells away, and as often on one side as on the other.
TEST(Fire, BurningTreeLightsTheGroundOneToThreeBlocksAway) {
    World w = empty_world();
    for (int32_t dz = -5; dz <= 5; ++dz)
        for (int32_t dx = -5; dx <= 5; ++dx)
            put_block(w, at(dx, -1, dz), Block::Grass, 0);
    FireState& fire = state_of(w).sim.fire;
    fire.trees.push_back({{3, 4}, {kX + 0.5f, kY + 0.0f, kZ + 0.5f}, 0.0f});
    std::vector<BlockPos> lit;
    for (int cycle = 0; cycle < 400; ++cycle) {
        fire.trees[0].timer = 0.0f;
        advance_fire(w, kFireCycleSeconds, kPlayer, 0.0f);
        // Taken out at once, so that the ground's own spread plays no part.
        for (const auto& [cell, burning] : fire.cells)
            lit.push_back(cell);
        fire.cells.clear();
    }
    ASSERT_GT(lit.size(), 30u);
    double sum_x = 0.0, sum_z = 0.0;
    for (const BlockPos& p : lit) {
        const int32_t dx = p.x - kX, dz = p.z - kZ;
        EXPECT_EQ(p.y, kY - 1);
        EXPECT_LE(std::abs(dx), 3) << dx << " " << dz;
        EXPECT_LE(std::abs(dz), 3) << dx << " " << dz;
        EXPECT_FALSE(dx == 0 && dz == 0);
        sum_x += dx;
        sum_z += dz;
    }
    EXPECT_LT(std::abs(sum_x / lit.size()), 0.5);
    EXPECT_LT(std::abs(sum_z / lit.size()), 0.5);
}

// A burning tree's flames: a column of points 0.3 i + 0.15 spacings above its base, each of
// size 0.5 g + 1.4 for strength g and phase the fractional part of 0.31 x + 0.27 i. A fresh
// tree burns at the floor strength 0.2, a tree half through at full strength.
TEST(Fire, BurningTreeFlamesFormAColumnOverItsBase) {
    FireState fire;
    fire.trees.push_back({{0, 0}, {10.0f, 64.0f, -3.0f}, 0.0f});
    std::vector<FirePoint> points = fire_points_near(fire, {10.0f, 64.0f, -3.0f});
    const TreeFireColumn column = burning_tree_column(fire.trees[0]);
    ASSERT_EQ(points.size(), size_t(column.last - column.first + 1));
    EXPECT_FLOAT_EQ(column.strength, 0.2f);
    for (size_t k = 0; k < points.size(); ++k) {
        const float i = float(column.first + int32_t(k));
        EXPECT_FLOAT_EQ(points[k].position[1], 64.0f + (0.3f * i + 0.15f) * column.spacing);
        EXPECT_FLOAT_EQ(points[k].position[0], 10.0f);
        EXPECT_FLOAT_EQ(points[k].size, 0.5f * 0.2f + 1.4f);
        EXPECT_FLOAT_EQ(points[k].strength, 0.2f);
        const float b = 0.31f * 10.0f + 0.27f * i;
        EXPECT_NEAR(points[k].phase, b - std::floor(b), 1e-5f) << i;
    }
    fire.trees[0].timer = 0.5f * kTreeBurnSeconds;
    EXPECT_FLOAT_EQ(burning_tree_column(fire.trees[0]).strength, 1.0f);
    // Points 120 blocks or more from the player are left out.
    EXPECT_TRUE(fire_points_near(fire, {10.0f, 64.0f, 117.0f}).empty());
}

}  // namespace
}  // namespace mf::world
