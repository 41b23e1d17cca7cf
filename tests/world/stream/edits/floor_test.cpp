#include "world/stream/edits/floor.h"

#include <gtest/gtest.h>

#include <cmath>

#include "world/relief/extreme_relief.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::world {
namespace {

// A Biomes world whose chunk (0, 0) is loaded with a Stone floor level, so that floor edits
// differ from the stored blocks.
World biomes_with_floor(uint64_t seed) {
    World w = World::create(seed, ForestGenerator::Models, WorldKind::Biomes, 4, 1);
    Chunk& c = state_of(w).loaded.try_emplace(ChunkKey{0, 0}, ChunkKey{0, 0}).first->second;
    for (int32_t x = -1; x <= 24; ++x) {
        for (int32_t z = -1; z <= 24; ++z)
            c.set_block({x, -60, z}, Block::Stone);
    }
    c.set_block({7, -60, 7}, Block::Air);
    return w;
}

TEST(Floor, ClosedUntilOpenedThenAirAllTheWayDown) {
    World w = biomes_with_floor(1001);
    EXPECT_EQ(block_at(w, {7, -60, 7}), Block::Stone);  // the floor rule, not the stored Air
    EXPECT_EQ(block_at(w, {5, -60, 5}), Block::Stone);
    EXPECT_EQ(block_at(w, {5, -5000, 5}), Block::Stone);

    EXPECT_FALSE(open_floor_cell(w, {5, -59, 5}));
    EXPECT_TRUE(open_floor_cell(w, {5, -61, 5}));
    EXPECT_TRUE(floor_cell_is_open(w, 5, 5));
    EXPECT_EQ(block_at(w, {5, -60, 5}), Block::Air);
    EXPECT_EQ(block_at(w, {5, -5000, 5}), Block::Air);
    EXPECT_EQ(world_cell_block(w, {5, -61, 5}), block_id(Block::Air));
    EXPECT_FALSE(open_floor_cell(w, {5, -70, 5}));  // already open

    // A solid edit at the floor level closes the cell again.
    put_block(w, {5, -60, 5}, Block::Stone, 0);
    EXPECT_FALSE(floor_cell_is_open(w, 5, 5));
    EXPECT_EQ(block_at(w, {5, -61, 5}), Block::Stone);

    // An edit of another block at the floor level never opens it.
    put_block(w, {6, -60, 6}, Block::Sand, 0);
    EXPECT_FALSE(floor_cell_is_open(w, 6, 6));
    EXPECT_EQ(block_at(w, {6, -61, 6}), Block::Stone);
}

TEST(Floor, OpeningNeedsHellOnAnIslandsOrBiomesWorld) {
    GeneratorOptions no_hell;
    no_hell.hell = false;
    register_world_settings(1002, no_hell);
    World w = biomes_with_floor(1002);
    EXPECT_FALSE(open_floor_cell(w, {5, -61, 5}));
    EXPECT_TRUE(state_of(w).edits.empty());

    World moon = World::create(1003, ForestGenerator::Models, WorldKind::Moon, 4, 1);
    EXPECT_FALSE(open_floor_cell(moon, {5, -61, 5}));
    // Outside Islands and Biomes an Air edit at the floor level does not open anything.
    put_block(moon, {5, -60, 5}, Block::Air, 0);
    EXPECT_FALSE(floor_cell_is_open(moon, 5, 5));
    EXPECT_EQ(block_at(moon, {5, -61, 5}), Block::Stone);
}

TEST(Floor, OpeningWakesTheFluidsAround) {
    World w = biomes_with_floor(1004);
    state_of(w).sim.block_updates.tick = 100;
    put_block(w, {5, -59, 5}, Block::Water, 0);
    put_block(w, {9, -59, 9}, Block::Lava, 0);
    EXPECT_TRUE(open_floor_cell(w, {5, -61, 5}));
    EXPECT_TRUE(open_floor_cell(w, {9, -61, 9}));
    EXPECT_EQ(state_of(w).sim.block_updates.scheduled.at({5, -59, 5}), 105u);
    EXPECT_EQ(state_of(w).sim.block_updates.scheduled.at({9, -59, 9}), 130u);
    EXPECT_EQ(state_of(w).sim.block_updates.scheduled.size(), 2u);
}

TEST(Floor, TheBeltIsVoidEverywhere) {
    World w = World::create(1005, ForestGenerator::Models, planet_world_kind(5), 4, 1);
    for (int32_t x : {0, 17, -4000}) {
        EXPECT_TRUE(column_is_void(1005, x, -x));
        EXPECT_EQ(block_at(w, {x, -60, -x}), Block::Air);
        EXPECT_EQ(block_at(w, {x, -900, -x}), Block::Air);
    }
    World verdance = World::create(1006, ForestGenerator::Models, planet_world_kind(0), 4, 1);
    EXPECT_FALSE(column_is_void(1006, 0, 0));
    EXPECT_EQ(block_at(verdance, {0, -61, 0}), Block::Stone);
}

TEST(Floor, BeyondTheMapLimitIsVoid) {
    GeneratorOptions limited;
    limited.map_limit = 128;
    register_world_settings(1007, limited);
    register_world_kind(1007, WorldKind::Biomes);
    EXPECT_FALSE(column_is_void(1007, 0, 0));
    EXPECT_TRUE(column_is_void(1007, 20000, 0));
    EXPECT_TRUE(column_is_void(1007, -5000, 6000));
}

TEST(Floor, AbyssCoreByDistanceFromItsCentre) {
    // r = 36: the rim lies between 36 * 0.89 - 2.5 and 36 * 1.11 + 2.5.
    ExtremeFeature abyss;
    abyss.kind = ExtremeKind::TheAbyss;
    abyss.centre_x = 1000.0f;
    abyss.centre_z = -500.0f;
    abyss.radius = 100.0f;
    abyss.hash = 0x5EED;
    int inside = 0;
    int outside = 0;
    for (int32_t dx = -50; dx <= 50; ++dx) {
        for (int32_t dz = -50; dz <= 50; ++dz) {
            const float d = std::sqrt(static_cast<float>(dx * dx + dz * dz));
            const bool v = abyss_core_contains(77, abyss, 1000 + dx, -500 + dz);
            if (d < 29.5f) {
                EXPECT_TRUE(v) << dx << "," << dz;
            } else if (d > 42.5f) {
                EXPECT_FALSE(v) << dx << "," << dz;
            } else {
                (v ? inside : outside) += 1;
            }
        }
    }
    // In the band the noises decide: both answers occur.
    EXPECT_GT(inside, 0);
    EXPECT_GT(outside, 0);
}

}  // namespace
}  // namespace mf::world
