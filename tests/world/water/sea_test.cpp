#include "world/water/sea.h"

#include <gtest/gtest.h>

#include <cmath>

#include "world/climate/island_climate.h"
#include "world/core/noise.h"
#include "world/seeds/world_kind.h"
#include "world/water/column.h"
#include "world/water/island_water.h"
#include "world/water/sea_edge.h"

namespace mf::world {
namespace {

constexpr uint64_t kSeaTestSeed = 0x5EA1'CE01;

TEST(WaterKinds, BiomesNameTheirWaterFamily) {
    EXPECT_EQ(water_kind_of_biome(static_cast<uint8_t>(BiomeKind::Plains), 0), WaterKind::None);
    EXPECT_EQ(water_kind_of_biome(static_cast<uint8_t>(BiomeKind::Ocean), 0), WaterKind::None);
    EXPECT_EQ(water_kind_of_biome(static_cast<uint8_t>(BiomeKind::Mangrove), 0), WaterKind::Swamp);
    EXPECT_EQ(water_kind_of_biome(static_cast<uint8_t>(BiomeKind::Peaks), 0), WaterKind::Glacial);
    EXPECT_EQ(water_kind_of_biome(static_cast<uint8_t>(BiomeKind::Oasis), 0), WaterKind::Oasis);
    const auto ext = static_cast<uint8_t>(BiomeKind::Ext);
    EXPECT_EQ(water_kind_of_biome(ext, 0), WaterKind::Crystal);  // "crystal-forest"
    EXPECT_EQ(water_kind_of_biome(ext, 72), water_kind_of_biome(ext, 0));
    EXPECT_EQ(water_kind_of_biome(ext, 48), WaterKind::Rose);  // "pink-salt-lakes"
    EXPECT_EQ(water_kind_of_biome(ext, 45), WaterKind::Volcanic);
    EXPECT_EQ(water_kind_name(WaterKind::Abyss), "Abyss");
}

TEST(SeaIce, PatchesOnColdWaterOfBiomesWorldsOnly) {
    constexpr uint64_t islands_seed = 0x5EA1'CE02;
    register_world_kind(islands_seed, WorldKind::Islands);
    int32_t cold = 0;
    int32_t iced = 0;
    for (int32_t z = -6000; z <= 6000; z += 48) {
        for (int32_t x = -6000; x <= 6000; x += 48) {
            EXPECT_FALSE(sea_ice_at(islands_seed, x, z));
            const bool ice = sea_ice_at(kSeaTestSeed, x, z);
            const float warmth =
                climate_at(kSeaTestSeed, static_cast<float>(x), static_cast<float>(z)).temperature;
            if (ice) {
                EXPECT_LE(warmth, 0.21f) << x << ", " << z;
            }
            // Just cold enough: the climate alone would leave this water open.
            if (warmth > 0.155f && warmth < 0.17f) {
                ++cold;
                if (ice) ++iced;
            }
        }
    }
    ASSERT_GT(cold, 30);
    // Patches: there some water freezes and some stays open.
    EXPECT_GT(iced, cold / 20);
    EXPECT_LT(iced, cold - cold / 20);
}

TEST(SeaIce, OnlyTheTopLevelsOrShallowWaterFreeze) {
    // A column of deep water where the sea freezes.
    int32_t x = 0;
    int32_t z = 0;
    bool found = false;
    for (int32_t zz = -6000; zz <= 6000 && !found; zz += 16) {
        for (int32_t xx = -6000; xx <= 6000 && !found; xx += 16) {
            if (sea_ice_at(kSeaTestSeed, xx, zz)) {
                x = xx;
                z = zz;
                found = true;
            }
        }
    }
    ASSERT_TRUE(found);
    EXPECT_TRUE(is_sea_ice_block(kSeaTestSeed, x, z, -20, 3, 2));    // the top level
    EXPECT_FALSE(is_sea_ice_block(kSeaTestSeed, x, z, -20, 3, -2));  // five below: too deep
    EXPECT_FALSE(is_sea_ice_block(kSeaTestSeed, x, z, -20, 3, -19));
    EXPECT_TRUE(is_sea_ice_block(kSeaTestSeed, x, z, 0, 3, 0));  // three deep: frozen to the floor
    EXPECT_FALSE(is_sea_ice_block(0x5EA1'CE02, x, z, 0, 3, 2));
}

TEST(IslandSeaFloor, FallsFromTheShoreAndNeverBelowTheLimit) {
    // At the shore, where no rock rises, the floor lies at 1.
    int32_t checked = 0;
    for (int32_t x = 0; x < 400 && checked < 10; ++x) {
        const auto xf = static_cast<float>(x);
        if (value_noise(kSeaTestSeed ^ 0x5ea1, xf / 11.0f, 0.0f) > 0.7f) continue;
        EXPECT_FLOAT_EQ(island_sea_floor(kSeaTestSeed, xf, 0.0f, 0.0f, false).floor, 1.0f);
        ++checked;
    }
    EXPECT_EQ(checked, 10);

    float deepest = 0.0f;
    for (int32_t i = 0; i < 4000; ++i) {
        const auto x = static_cast<float>(i * 7);
        const auto z = static_cast<float>(i * 13 % 997);
        const float s = -0.005f * static_cast<float>(i % 800);
        const SeaFloor f = island_sea_floor(kSeaTestSeed, x, z, s, i % 2 == 0);
        const float offshore = -s * 192.0f;
        EXPECT_GE(f.floor, -58.0f);
        if (offshore <= 130.0f) {
            EXPECT_NE(f.block, Block::Clay);
        }
        deepest = std::min(deepest, f.floor);
    }
    EXPECT_LT(deepest, -45.0f);
}

Column sea_land_column(int32_t height, Block surface) {
    Column c;
    c.height = height;
    c.soil_depth = 4;
    c.biome = {BiomeKind::Forest, 0};
    c.water_level = -60;
    c.has_water = false;
    c.terrain_class = 4;
    c.surface = surface;
    c.strata_offset = 5;
    return c;
}

TEST(WorldEdge, LandSinksIntoTheSeaAtTheWindowsEdge) {
    const Column hill = sea_land_column(40, Block::Grass);
    struct Case {
        int32_t x, z;
        bool changed;
        int32_t height;
    };
    const Case cases[] = {
        {7432, 0, false, 40},                               // inside the window
        {7433, 0, true, -3},                                // the slope starts: land cut to −3
        {7632, 100, true, -15},                             // half way down
        {7833, 0, true, -27},                               // beyond: flat sea floor
        {0, -7833, true, -27},       {8192, 0, true, -27},  // folds to −8192
        {16384, 0, false, 40},                              // folds to 0
        {-16384 + 7500, 5, true, 0},
    };
    for (const Case& k : cases) {
        Column c = hill;
        world_edge_falloff(k.x, k.z, c);
        if (!k.changed) {
            EXPECT_EQ(c, hill) << k.x;
            continue;
        }
        if (k.height != 0) {
            EXPECT_EQ(c.height, k.height) << k.x;
        }
        EXPECT_LT(c.height, kSeaLevel) << k.x;
        EXPECT_EQ(c.biome.kind, BiomeKind::Ocean) << k.x;
        EXPECT_EQ(c.water_level, kSeaLevel) << k.x;
        EXPECT_TRUE(c.has_water) << k.x;
        EXPECT_EQ(c.surface, Block::Sand) << k.x;  // Grass becomes Sand
    }
    Column gravel = sea_land_column(40, Block::Gravel);
    world_edge_falloff(7600, 0, gravel);
    EXPECT_EQ(gravel.surface, Block::Gravel);

    Column floor = sea_land_column(40, Block::Gravel);
    world_edge_falloff(7900, 0, floor);
    EXPECT_EQ(floor.surface, Block::Sand);
    EXPECT_EQ(floor.soil_depth, 0);
    EXPECT_EQ(floor.strata_offset, 0);
}

TEST(WorldEdge, FallsAlongASmoothCurve) {
    int32_t previous = -3;  // land is first cut down to −3
    for (int32_t x = 7433; x <= 7832; ++x) {
        Column c = sea_land_column(40, Block::Grass);
        world_edge_falloff(x, 0, c);
        EXPECT_LE(c.height, previous);
        EXPECT_GE(c.height, -27);
        EXPECT_LE(previous - c.height, 1);  // no cliffs on the way down
        previous = c.height;
    }
    EXPECT_EQ(previous, -27);
}

}  // namespace
}  // namespace mf::world
