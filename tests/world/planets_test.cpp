// Planet worlds: wrapped relief, surface blocks, seas, veins and growths, and that chunks, single
// blocks, columns and arrival points agree.
#include "world/planets/planets.h"

#include <gtest/gtest.h>

#include "world/core/sections.h"
#include "world/gen/chunk_gen.h"
#include "world/planets/planet_columns.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

constexpr uint64_t kSeed = 0x91a7'0e55;

TEST(PlanetTerrain, ColumnsWrapAtTheSeam) {
    for (uint8_t kind = 0; kind < 5; ++kind) {
        const int32_t p = planet_period(kind);
        EXPECT_EQ(p % kChunkSize, 0);
        EXPECT_EQ(wrap_planet(kind, p / 2), -p / 2);
        for (int32_t z : {-300, 0, 1234}) {
            const PlanetColumn a = planet_surface_blocks(kind, kSeed, p / 2, z);
            const PlanetColumn b = planet_surface_blocks(kind, kSeed, -p / 2, z);
            EXPECT_EQ(a.ground_height, b.ground_height) << int(kind);
            EXPECT_EQ(a.surface, b.surface) << int(kind);
        }
    }
}

TEST(PlanetTerrain, SurfaceRulesByKind) {
    // Verdance beaches: relief 0 gives sand or gravel over sand with water up to 2; Dunmar's
    // poles are dry ice where high and flat; Cindra's lowlands are magma under a lava sea.
    int beaches = 0, dry_ice = 0, volcano_tops = 0;
    for (int32_t z = -400; z < 400; z += 7)
        for (int32_t x = -400; x < 400; x += 7) {
            const PlanetColumn v = planet_surface_blocks(0, kSeed, x, z);
            if (v.ground_height == 0) {
                ++beaches;
                EXPECT_TRUE(v.surface == Block::Sand || v.surface == Block::Gravel);
                EXPECT_EQ(v.subsurface, Block::Sand);
                EXPECT_EQ(v.fluid, Block::Water);
                EXPECT_EQ(v.fluid_level, 3);
            }
            const PlanetColumn c = planet_surface_blocks(4, kSeed, x, z);
            volcano_tops += c.ground_height >= 40;
            // Cindra's relief never falls below 8: its lava sea (up to 6) stays under the ground.
            EXPECT_GE(c.ground_height, 8);
            EXPECT_EQ(c.fluid, Block::Lava);
        }
    const int32_t pole = int32_t(0.4f * float(planet_period(3)));
    for (int32_t x = -3000; x < 3000; x += 5) {
        const PlanetColumn d = planet_surface_blocks(3, kSeed, x, pole);
        if (d.ground_height >= 27 && !d.flag) {
            ++dry_ice;
            EXPECT_EQ(d.surface, Block::DryIce);
        }
    }
    EXPECT_GT(beaches, 0);
    EXPECT_GT(dry_ice, 0);
    EXPECT_GT(volcano_tops, 0);
}

TEST(PlanetTerrain, ChunksBlocksAndArrivalAgree) {
    for (uint8_t kind : {uint8_t(0), uint8_t(1), uint8_t(2), uint8_t(3), uint8_t(4), uint8_t(5)}) {
        const uint64_t seed = kSeed + kind;
        register_world_kind(seed, planet_world_kind(kind));
        const Chunk chunk = generate_chunk(seed, ForestGenerator::Models, 3, -2);
        int solid = 0;
        for (int32_t z = chunk.z0 + 1; z < chunk.z0 + 25; ++z)
            for (int32_t x = chunk.x0 + 1; x < chunk.x0 + 25; ++x) {
                const auto i = size_t((z - chunk.z0) * kChunkSide + (x - chunk.x0));
                if (kind < 5)
                    EXPECT_EQ(chunk.heights[i], planet_surface_blocks(kind, seed, x, z).ground_height);
                for (int32_t y = -40; y < 95; ++y) {
                    const Block b = planet_block_at(kind, seed, {x, y, z});
                    ASSERT_EQ(chunk.block_at({x, y, z}), b) << int(kind) << " " << x << " " << y << " " << z;
                    solid += b != Block::Air;
                }
            }
        EXPECT_GT(solid, 0) << int(kind);
    }
    // A spot that is level, dry and bare is its own arrival point; otherwise a better one near.
    for (uint8_t kind = 0; kind < 5; ++kind) {
        const BlockPos p = planet_arrival_point(kind, kSeed, 200, -100);
        const PlanetColumn c = planet_surface_blocks(kind, kSeed, p.x, p.z);
        EXPECT_EQ(p.y, c.ground_height);
        EXPECT_LE(std::abs(p.x - 200) + std::abs(p.z + 100), 200);
        EXPECT_FALSE(c.fluid && c.fluid_level >= c.ground_height) << int(kind);
    }
}

// Over open sea the search goes on past its first 99 m until it finds dry ground: this Verdance
// world's sea covers everything within 99 m of (40, -30).
TEST(PlanetTerrain, ArrivalOverTheSeaFindsTheShore) {
    constexpr uint64_t kSeaSeed = 14907379119644769301ull;
    const PlanetColumn here = planet_surface_blocks(0, kSeaSeed, 40, -30);
    ASSERT_TRUE(here.fluid && here.fluid_level >= here.ground_height) << "the fixture is sea";
    const BlockPos p = planet_arrival_point(0, kSeaSeed, 40, -30);
    const PlanetColumn c = planet_surface_blocks(0, kSeaSeed, p.x, p.z);
    EXPECT_EQ(p.y, c.ground_height);
    EXPECT_FALSE(c.fluid && c.fluid_level >= c.ground_height);
    EXPECT_GT(std::abs(p.x - 40) + std::abs(p.z + 30), 99);
    EXPECT_LE(std::abs(p.x - 40) + std::abs(p.z + 30), 2 * 990);
}

TEST(PlanetTerrain, GrowthsStandOnDryLevelGround) {
    // Verdance trees, Mycora mushrooms and Glacia spires appear, each rooted on its column's ground.
    for (uint8_t kind = 0; kind < 3; ++kind) {
        int runs = 0;
        for (int32_t z = 0; z < 120; ++z)
            for (int32_t x = 0; x < 120; ++x)
                for (const ColumnFeature& f : planet_column_features(kind, kSeed, x, z)) {
                    ++runs;
                    EXPECT_LT(f.from, f.to);
                    // The run's top block shows unless a later run covers it.
                    Block shown = f.block;
                    for (const ColumnFeature& g : planet_column_features(kind, kSeed, x, z))
                        if (g.from <= f.to - 1 && f.to - 1 < g.to) shown = g.block;
                    EXPECT_EQ(planet_block_at(kind, kSeed, {x, f.to - 1, z}), shown);
                }
        EXPECT_GT(runs, 20) << int(kind);
    }
    EXPECT_TRUE(planet_column_features(3, kSeed, 5, 5).empty());
}

}  // namespace
}  // namespace mf::world
