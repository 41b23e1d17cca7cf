#include <gtest/gtest.h>

#include "world/stream/edits/game_edits.h"
#include "world/stream/sim/world_sim.h"
#include "world/stream/surveys/fluid_probe.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"
#include "world/water/burn.h"

namespace mf::world {
namespace {

// A Moon world: cheap terrain, and lava there burns nothing.
World moon_world() {
    return World::create(2024, ForestGenerator::Models, WorldKind::Moon, 2, 1);
}

// A stone floor at y = 79 with air above, x and z in −r..r.
void floor_at(World& w, int32_t r) {
    for (int32_t z = -r; z <= r; ++z) {
        for (int32_t x = -r; x <= r; ++x) {
            put_block(w, {x, 79, z}, Block::Stone, 0);
            for (int32_t y = 80; y <= 83; ++y)
                put_block(w, {x, y, z}, Block::Air, 0);
        }
    }
}

void run(World& w, int ticks) {
    for (int i = 0; i < ticks; ++i)
        tick_fluids(w, {0.0f, 80.0f, 0.0f}, [] { return 0.0; });
}

TEST(Fluids, SourcePouredAtTheProbePointSettlesIntoADiamond) {
    World w = moon_world();
    const FluidProbeReport r = measure_fluid_spread(w);
    // Levels 1..7 seven blocks out: 1 + 4·(1 + … + 7) cells.
    EXPECT_EQ(r.flat_wet_cells, 113u);
    EXPECT_EQ(r.flat_reach_blocks, 8u);
    EXPECT_GT(r.settled_after_ticks, 0u);
    EXPECT_EQ(r.queued, 0u);
    EXPECT_EQ(fluid_level(w, {7, 80, 0}), 7);
    EXPECT_EQ(fluid_level(w, {3, 80, 2}), 5);
    const std::string json = fluid_report_json(r, w);
    EXPECT_NE(json.find("\"flat_wet_cells\": 113"), std::string::npos);
    EXPECT_LT(json.find("flat_wet_cells"), json.find("flat_reach_blocks"));
}

TEST(Fluids, LavaMeetingWaterTurnsToObsidianOrStone) {
    struct Case {
        uint8_t lava_level;
        Block expected;
    };
    for (const Case& c : {Case{0, Block::Obsidian}, Case{2, Block::Stone}}) {
        World w = moon_world();
        floor_at(w, 4);
        set_fluid_cell(w, {0, 80, 0}, Block::Lava, c.lava_level);
        set_fluid_cell(w, {1, 80, 0}, Block::Water, 0);
        for (int i = 0; i < 100 && block_at(w, {0, 80, 0}) == Block::Lava; ++i)
            run(w, 1);
        EXPECT_EQ(block_at(w, {0, 80, 0}), c.expected);
        ASSERT_EQ(state_of(w).sim.block_updates.quenched.size(), 1u);
        ASSERT_FALSE(state_of(w).sim.block_events.empty());
        EXPECT_EQ(state_of(w).sim.block_events.back().kind, 3);
        EXPECT_EQ(state_of(w).sim.block_events.back().flag, c.lava_level == 0 ? 1 : 0);
    }
    // Lava above water turns the water to stone.
    World w = moon_world();
    floor_at(w, 4);
    set_fluid_cell(w, {2, 80, 2}, Block::Water, 0);
    set_fluid_cell(w, {2, 81, 2}, Block::Lava, 0);
    put_block(w, {3, 80, 2}, Block::Stone, 0);
    put_block(w, {1, 80, 2}, Block::Stone, 0);
    put_block(w, {2, 80, 3}, Block::Stone, 0);
    put_block(w, {2, 80, 1}, Block::Stone, 0);
    for (int i = 0; i < 100 && block_at(w, {2, 80, 2}) == Block::Water; ++i)
        run(w, 1);
    EXPECT_EQ(block_at(w, {2, 80, 2}), Block::Stone);
    EXPECT_EQ(block_at(w, {2, 81, 2}), Block::Lava);
}

TEST(Fluids, CellAndTimeBudgetsDeferWork) {
    World w = moon_world();
    for (int32_t i = 0; i < 5000; ++i)
        schedule_block_update(state_of(w).sim.block_updates, {i % 70, 200, i / 70}, 1);
    run(w, 1);
    EXPECT_EQ(state_of(w).sim.block_updates.stats.updates, 2048u);
    EXPECT_EQ(state_of(w).sim.block_updates.stats.deferred, 5000u - 2048u);
    EXPECT_EQ(state_of(w).sim.block_updates.scheduled.size(), 5000u - 2048u);
    run(w, 1);
    EXPECT_EQ(state_of(w).sim.block_updates.stats.updates, 4096u);
    EXPECT_EQ(state_of(w).sim.block_updates.stats.deferred, 5000u - 2048u + 5000u - 4096u);

    // A step already past its 3 ms processes nothing and defers all it collected.
    World slow = moon_world();
    for (int32_t i = 0; i < 10; ++i)
        schedule_block_update(state_of(slow).sim.block_updates, {i, 200, 0}, 1);
    tick_fluids(slow, {0.0f, 80.0f, 0.0f}, [] { return 5.0; });
    EXPECT_EQ(state_of(slow).sim.block_updates.stats.updates, 0u);
    EXPECT_EQ(state_of(slow).sim.block_updates.stats.deferred, 10u);
    EXPECT_EQ(state_of(slow).sim.block_updates.scheduled.size(), 10u);

    // An empty schedule only advances the clock.
    World idle = moon_world();
    run(idle, 3);
    EXPECT_EQ(state_of(idle).sim.block_updates.tick, 3u);
    EXPECT_EQ(state_of(idle).sim.block_updates.stats.ticks, 3u);
    EXPECT_EQ(state_of(idle).sim.block_updates.stats.updates, 0u);
}

TEST(Fluids, FlowHeadsForTheNearestDropAndFarCellsWait) {
    World w = moon_world();
    floor_at(w, 6);
    put_block(w, {2, 79, 0}, Block::Air, 0);  // a hole two blocks east
    put_block(w, {2, 78, 0}, Block::Stone, 0);
    set_fluid_cell(w, {0, 80, 0}, Block::Water, 0);
    run(w, 6);
    EXPECT_EQ(block_at(w, {1, 80, 0}), Block::Water);
    EXPECT_EQ(block_at(w, {-1, 80, 0}), Block::Air);
    EXPECT_EQ(block_at(w, {0, 80, 1}), Block::Air);

    World far = moon_world();
    set_fluid_cell(far, {200, 300, 0}, Block::Water, 0);
    run(far, 6);
    EXPECT_EQ(state_of(far).sim.block_updates.stats.updates, 0u);
    EXPECT_EQ(block_at(far, {200, 299, 0}), Block::Air);
}

TEST(Fluids, RestoredFluidEditsFlowAgainOnceRequeued) {
    // A source poured and left half spread, as a save would catch it.
    World before = moon_world();
    floor_at(before, 12);
    ASSERT_TRUE(pour_fluid_at(before, {0, 80, 0}, false));
    ASSERT_TRUE(pour_fluid_at(before, {-10, 80, -10}, true));
    run(before, 12);
    ASSERT_EQ(block_at(before, {5, 80, 0}), Block::Air);
    const std::vector<BlockEdit> edits = before.collect_edits();
    const auto forms = before.collect_aux_edits();

    for (const bool requeue : {false, true}) {
        World after = moon_world();
        after.replace_edits(edits);
        restore_forms(after, forms);
        EXPECT_EQ(after.collect_aux_edits(), forms);
        if (requeue) wake_fluids_at_edits(after);
        // Lava wakes later than water.
        const uint64_t now = state_of(after).sim.block_updates.tick;
        const auto lava = state_of(after).sim.block_updates.scheduled.find({-10, 80, -10});
        const auto water = state_of(after).sim.block_updates.scheduled.find({0, 80, 0});
        if (requeue) {
            ASSERT_NE(lava, state_of(after).sim.block_updates.scheduled.end());
            ASSERT_NE(water, state_of(after).sim.block_updates.scheduled.end());
            EXPECT_EQ(lava->second, now + 30);
            EXPECT_EQ(water->second, now + 5);
        } else {
            EXPECT_TRUE(state_of(after).sim.block_updates.scheduled.empty());
        }
        run(after, 300);
        EXPECT_EQ(block_at(after, {7, 80, 0}), requeue ? Block::Water : Block::Air) << requeue;
        EXPECT_EQ(count_water_row(after, 80, 0, 5), requeue ? 5u : 0u);
    }
}

TEST(Fluids, OpeningAWorldWakesNaturalFluidsBesideEveryEdit) {
    // Natural water and lava (written into the loaded chunk, not edits) beside a dug hole and a
    // placed stone: only the edits' neighbourhoods wake, water after 5 ticks and lava after 30.
    World w = moon_world();
    const ChunkKey key = chunk_key_of(0, 0);
    Chunk& chunk = state_of(w).loaded.try_emplace(key, key).first->second;
    chunk.set_block({0, 80, 0}, Block::Stone);  // dug out below
    chunk.set_block({1, 80, 0}, Block::Water);
    chunk.set_block({0, 81, 3}, Block::Lava);
    chunk.set_block({6, 80, 6}, Block::Water);
    w.replace_edits({{{0, 80, 0}, Block::Air}, {{0, 80, 3}, Block::Stone}});
    ASSERT_TRUE(state_of(w).sim.block_updates.scheduled.empty());
    wake_fluids_at_edits(w);
    const auto& scheduled = state_of(w).sim.block_updates.scheduled;
    const uint64_t now = state_of(w).sim.block_updates.tick;
    ASSERT_EQ(scheduled.size(), 2u);
    EXPECT_EQ(scheduled.at({1, 80, 0}), now + 5);
    EXPECT_EQ(scheduled.at({0, 81, 3}), now + 30);
    EXPECT_FALSE(scheduled.contains({6, 80, 6}));
}

// Steps one cell: it alone is due at the next step.
void step_cell(World& w, const BlockPos& c, std::array<float, 3> viewer = {0.0f, 80.0f, 0.0f}) {
    BlockUpdates& u = state_of(w).sim.block_updates;
    u.due.clear();
    u.scheduled.clear();
    schedule_block_update(u, c, u.tick + 1);
    tick_fluids(w, viewer, [] { return 0.0; });
}

TEST(Fluids, WakingACellSchedulesItAndItsSixFaceNeighbours) {
    World w = moon_world();
    const BlockPos c{0, 80, 0};
    // Water in the cell, its six face neighbours and two diagonal ones; lava one further out.
    const BlockPos faces[] = {{1, 80, 0}, {-1, 80, 0}, {0, 80, 1}, {0, 80, -1}, {0, 81, 0}, {0, 79, 0}};
    put_block(w, c, Block::Water, 0);
    for (const BlockPos& p : faces)
        put_block(w, p, Block::Water, 0);
    put_block(w, {1, 81, 0}, Block::Water, 0);
    put_block(w, {0, 81, 1}, Block::Water, 0);
    BlockUpdates& u = state_of(w).sim.block_updates;
    u.tick = 100;
    wake_fluids_around(w, c);
    EXPECT_EQ(u.scheduled.size(), 7u);
    EXPECT_EQ(u.scheduled.at(c), 105u);
    for (const BlockPos& p : faces) {
        ASSERT_TRUE(u.scheduled.contains(p)) << p.x << " " << p.y << " " << p.z;
        EXPECT_EQ(u.scheduled.at(p), 105u);
    }
    // Lava waits 30 steps.
    World l = moon_world();
    put_block(l, {0, 81, 0}, Block::Lava, 0);
    put_block(l, {0, 79, 0}, Block::Lava, 0);
    state_of(l).sim.block_updates.tick = 100;
    wake_fluids_around(l, c);
    EXPECT_EQ(state_of(l).sim.block_updates.scheduled.size(), 2u);
    EXPECT_EQ(state_of(l).sim.block_updates.scheduled.at({0, 81, 0}), 130u);
    EXPECT_EQ(state_of(l).sim.block_updates.scheduled.at({0, 79, 0}), 130u);
}

// Lava with water on one of its four sides or above turns to Obsidian (a source); water below it
// turns to Stone instead; water only diagonal to it does nothing.
TEST(Fluids, LavaQuenchesOnEachSideAndAboveAndStonesTheWaterBelow) {
    struct Case {
        BlockPos water;
        Block lava_becomes;
        Block water_becomes;
    };
    const Case cases[] = {
        {{1, 80, 0}, Block::Obsidian, Block::Water}, {{-1, 80, 0}, Block::Obsidian, Block::Water},
        {{0, 80, 1}, Block::Obsidian, Block::Water}, {{0, 80, -1}, Block::Obsidian, Block::Water},
        {{0, 81, 0}, Block::Obsidian, Block::Water}, {{0, 79, 0}, Block::Lava, Block::Stone},
        {{1, 80, 1}, Block::Lava, Block::Water},
    };
    for (const Case& k : cases) {
        World w = moon_world();
        floor_at(w, 3);
        put_block(w, {0, 80, 0}, Block::Lava, 0);
        put_block(w, k.water, Block::Water, 0);
        step_cell(w, {0, 80, 0});
        EXPECT_EQ(block_at(w, {0, 80, 0}), k.lava_becomes)
            << k.water.x << " " << k.water.y << " " << k.water.z;
        EXPECT_EQ(block_at(w, k.water), k.water_becomes) << k.water.x << " " << k.water.y << " " << k.water.z;
        const size_t quenched = k.lava_becomes == Block::Lava && k.water_becomes == Block::Water ? 0u : 1u;
        EXPECT_EQ(state_of(w).sim.block_updates.quenched.size(), quenched);
    }
}

// Flowing water between two sources becomes a source where it stands on solid ground or on a
// water source; over air or flowing water it stays flowing, and one source is not enough.
TEST(Fluids, FlowingWaterBetweenTwoSourcesBecomesASourceOnFirmGround) {
    struct Case {
        const char* what;
        Block under;
        uint8_t under_state;
        bool second_source;
        uint8_t level;
    };
    const Case cases[] = {
        {"on stone", Block::Stone, 0, true, 0},
        {"on a water source", Block::Water, 0, true, 0},
        {"over flowing water", Block::Water, 0xF3, true, 1},
        {"over air", Block::Air, 0, true, 1},
        {"one source beside flowing water", Block::Stone, 0, false, 1},
    };
    for (const Case& c : cases) {
        World w = moon_world();
        floor_at(w, 3);
        put_block(w, {1, 80, 1}, Block::Stone, 0);
        put_block(w, {1, 80, -1}, Block::Stone, 0);
        put_block(w, {0, 80, 0}, Block::Water, 0);
        put_block(w, {2, 80, 0}, Block::Water, c.second_source ? 0 : 0xF2);
        put_block(w, {1, 79, 0}, c.under, c.under_state);
        put_block(w, {1, 80, 0}, Block::Water, 0xF1);
        step_cell(w, {1, 80, 0});
        EXPECT_EQ(block_at(w, {1, 80, 0}), Block::Water) << c.what;
        EXPECT_EQ(fluid_level(w, {1, 80, 0}), c.level) << c.what;
    }
}

// A point is inside lava below the cell's floor plus its surface height: a full block for a
// source and for falling lava (level 8), (8 − n) · 0.125 · 0.9 for levels 1..7.
TEST(Fluids, PointInLavaFollowsTheSurfaceHeightOfItsLevel) {
    struct Case {
        uint8_t level;
        float y;  // above the cell's floor
        bool inside;
    };
    const Case cases[] = {
        {0, 0.95f, true},  {0, 1.0f, false}, {8, 0.95f, true},  {8, 1.0f, false}, {1, 0.78f, true},
        {1, 0.80f, false}, {4, 0.44f, true}, {4, 0.46f, false}, {7, 0.11f, true}, {7, 0.12f, false},
    };
    for (const Case& c : cases) {
        World w = moon_world();
        put_block(w, {3, 90, -2}, Block::Lava, c.level == 0 ? 0 : 0xF0 + c.level);
        EXPECT_EQ(point_in_lava(w, {3.5f, 90.0f + c.y, -1.5f}), c.inside) << int(c.level) << " " << c.y;
    }
    World w = moon_world();
    put_block(w, {3, 90, -2}, Block::Water, 0);
    EXPECT_FALSE(point_in_lava(w, {3.5f, 90.5f, -1.5f}));
}

// A Biomes world far from the spawn, in chunks loaded empty: lava there sets fire to what is
// around it.
World biomes_world_far_out() {
    World w = World::create(7002, ForestGenerator::Models, WorldKind::Biomes, 1, 1);
    for (int32_t cx = 199; cx <= 201; ++cx)
        for (int32_t cz = 199; cz <= 201; ++cz)
            state_of(w).loaded.try_emplace(ChunkKey{cx, cz}, ChunkKey{cx, cz});
    return w;
}

// Lava lights the flammable blocks of the 3 × 4 × 3 box from one below to two above it: always
// those straight beside, above and below it on the three lower layers, the others on a draw of
// the world's generator below 0.5; nothing outside the box.
TEST(Fluids, LavaLightsTheBoxAroundIt) {
    World w = biomes_world_far_out();
    const BlockPos c{4812, 100, 4812};
    for (int32_t dy = -2; dy <= 3; ++dy)
        for (int32_t dz = -2; dz <= 2; ++dz)
            for (int32_t dx = -2; dx <= 2; ++dx)
                put_block(w, {c.x + dx, c.y + dy, c.z + dz}, Block::Planks, 0);
    put_block(w, c, Block::Lava, 0);
    step_cell(w, c, {c.x + 0.5f, float(c.y), c.z + 0.5f});
    const auto& burning = state_of(w).sim.fire.cells;
    int drawn = 0;
    for (int32_t dy = -2; dy <= 3; ++dy) {
        for (int32_t dz = -2; dz <= 2; ++dz) {
            for (int32_t dx = -2; dx <= 2; ++dx) {
                if (dx == 0 && dy == 0 && dz == 0) continue;
                const bool lit = burning.contains({c.x + dx, c.y + dy, c.z + dz});
                const bool in_box = std::abs(dx) <= 1 && std::abs(dz) <= 1 && dy >= -1 && dy <= 2;
                const bool always = in_box && dy != 2 && (dx == 0 || dz == 0);
                if (!in_box) {
                    EXPECT_FALSE(lit) << dx << " " << dy << " " << dz;
                } else if (always) {
                    EXPECT_TRUE(lit) << dx << " " << dy << " " << dz;
                } else {
                    drawn += lit;
                }
            }
        }
    }
    // 21 cells of the box go by a draw each: some catch, not all.
    EXPECT_GT(drawn, 0);
    EXPECT_LT(drawn, 21);
    // The same lava on the Moon lights nothing.
    World moon = moon_world();
    for (int32_t dx = -1; dx <= 1; ++dx)
        put_block(moon, {dx, 80, 0}, Block::Planks, 0);
    put_block(moon, {0, 80, 0}, Block::Lava, 0);
    step_cell(moon, {0, 80, 0});
    EXPECT_TRUE(state_of(moon).sim.fire.cells.empty());
}

TEST(BurnProfile, TableRows) {
    EXPECT_EQ(burn_profile(Block::Stone).residue, kDoesNotBurn);
    EXPECT_EQ(burn_profile(Block::Water).residue, kDoesNotBurn);
    EXPECT_EQ(burn_profile(Block::Lava).residue, kDoesNotBurn);
    const BurnProfile log = burn_profile(Block::Log);
    EXPECT_FLOAT_EQ(log.burn_seconds, 14.0f);
    EXPECT_EQ(log.residue, block_id(Block::CharredLog));
    EXPECT_FLOAT_EQ(log.spread_chance, 0.22f);
    EXPECT_EQ(burn_profile(Block::Rug).residue, block_id(Block::Ash));
    EXPECT_FLOAT_EQ(burn_profile(Block::WheatRipe).spread_chance, 1.0f);
    EXPECT_EQ(burn_profile(Block::Mushstem).residue, block_id(Block::CharredLog));
}

}  // namespace
}  // namespace mf::world
