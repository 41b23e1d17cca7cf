#include "world/water/island_water.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/num.h"
#include "world/climate/islands.h"
#include "world/seeds/world_kind.h"
#include "world/water/coast_links.h"

namespace mf::world {
namespace {

constexpr uint64_t kIslandWaterSeed = 0x15A7'E001;

TEST(IslandWater, OtherWorldKindsHaveStillTemperateWater) {
    constexpr uint64_t islands = 0x15A7'E002;
    register_world_kind(islands, WorldKind::Islands);
    for (int32_t i = -3; i <= 3; ++i) {
        EXPECT_EQ(island_river_current(islands, 40 * i, 17 * i), (std::pair{0.0f, 0.0f}));
        const WaterBody body = water_body_blend(islands, 40 * i, 17 * i, {BiomeKind::Swamp, 0});
        EXPECT_EQ(body.kind, WaterKind::Temperate);
        EXPECT_EQ(body.turbidity, 0.2f);
        EXPECT_EQ(island_biome_at(islands, 40 * i, 17 * i), (Biome{BiomeKind::Classic, 0}));
        EXPECT_FALSE(is_sea_ice_block(islands, 40 * i, 17 * i, -2, 3, 2));
    }
}

// The block column on the home island's river at a share sp of its spine, offset `side`
// layout units from the river's centre line.
std::pair<int32_t, int32_t> river_point(uint64_t seed, float sp, float side, IslandSpine& spine) {
    const IslandHit home = island_at(seed, 0.0f, 0.0f);
    EXPECT_TRUE(home.found);
    EXPECT_TRUE(home.island().home);
    spine = home.island().spine;
    const float ox = spine.centre_x - home.ox / 1.6f;
    const float oz = spine.centre_z - home.oz / 1.6f;
    const float t = sp * spine.long_half;
    const float lat = island_layout_noise(spine, t) + side;
    const float px = ox + t * spine.dir_x - lat * spine.dir_z;
    const float pz = oz + t * spine.dir_z + lat * spine.dir_x;
    return {base::floor_to<int32_t>(px * 1.6f), base::floor_to<int32_t>(pz * 1.6f)};
}

TEST(IslandWater, TheHomeRiverFlowsDownItsSpine) {
    IslandSpine spine;
    const auto [x, z] = river_point(kIslandWaterSeed, -0.55f, 0.0f, spine);
    const auto [vx, vz] = island_river_current(kIslandWaterSeed, x, z);
    const float speed = std::hypot(vx, vz);
    EXPECT_GT(speed, 0.9f);
    EXPECT_LE(speed, 1.375f + 1e-4f);  // 1.1 on the centre line, 1.25 near the source
    EXPECT_GT((vx * spine.dir_x + vz * spine.dir_z) / speed, 0.7f);  // downstream

    const auto [bx, bz] = river_point(kIslandWaterSeed, -0.55f, 30.0f, spine);
    EXPECT_EQ(island_river_current(kIslandWaterSeed, bx, bz),
              (std::pair{0.0f, 0.0f}));  // far outside the banks
    const auto [ux, uz] = river_point(kIslandWaterSeed, -0.7f, 0.0f, spine);
    EXPECT_EQ(island_river_current(kIslandWaterSeed, ux, uz), (std::pair{0.0f, 0.0f}));  // above the source
}

TEST(IslandWater, RiverWaterLeansTowardsSiltAndOpenSeaTowardsTheAbyss) {
    const WaterBody plains = water_body_blend(kIslandWaterSeed, 10, 10, {BiomeKind::Plains, 0});
    const WaterBody river = water_body_blend(kIslandWaterSeed, 10, 10, {BiomeKind::River, 0});
    EXPECT_GT(river.body_rgb[0], plains.body_rgb[0]);  // silt is red-brown
    EXPECT_GT(river.turbidity, plains.turbidity);
    // Far out at sea, away from every island, the abyss wins.
    int32_t sea_x = 0;
    for (int32_t x = 0; x < 20000; x += 64) {
        if (island_at(kIslandWaterSeed, static_cast<float>(x), 3000.0f).land <= -0.99f) {
            sea_x = x;
            break;
        }
    }
    ASSERT_NE(sea_x, 0);
    const WaterBody deep = water_body_blend(kIslandWaterSeed, sea_x, 3000, {BiomeKind::Ocean, 0});
    EXPECT_EQ(deep.kind, WaterKind::Abyss);
}

TEST(IslandWater, ForestFloorOnlyReplacesGrass) {
    for (int32_t i = 0; i < 200; ++i) {
        const int32_t x = 13 * i - 900;
        const int32_t z = 7 * i;
        for (const Block b : {Block::Sand, Block::Snow, Block::Stone}) {
            EXPECT_EQ(forest_floor_block(kIslandWaterSeed, x, z, {BiomeKind::Taiga, 0}, b, 0.1f), b);
        }
        const Block taiga =
            forest_floor_block(kIslandWaterSeed, x, z, {BiomeKind::Taiga, 0}, Block::Grass, 0.1f);
        EXPECT_TRUE(taiga == Block::Grass || taiga == Block::Podzol);
        const Block swamp =
            forest_floor_block(kIslandWaterSeed, x, z, {BiomeKind::Swamp, 0}, Block::Grass, 0.9f);
        EXPECT_TRUE(swamp == Block::Grass || swamp == Block::Moss);
    }
}

TEST(IslandWater, BiomesAroundAViewerAreCachedPerBlock) {
    const auto a = island_biomes_around(kIslandWaterSeed, 10.2f, 70.0f, -3.5f);
    EXPECT_EQ(a[0], island_biome_at(kIslandWaterSeed, 10, -4));
    EXPECT_EQ(a[1], island_biome_at(kIslandWaterSeed, 34, -4));
    EXPECT_EQ(a[4], island_biome_at(kIslandWaterSeed, 10, -28));
    EXPECT_EQ(island_biomes_around(kIslandWaterSeed, 10.9f, 71.0f, -3.1f), a);
}

TEST(SkyArchLinks, SameCirclesOnEveryAsk) {
    const LinkCircles first = sky_arch_link_circles(kIslandWaterSeed);
    const LinkCircles other = sky_arch_link_circles(kIslandWaterSeed + 1);
    const LinkCircles again = sky_arch_link_circles(kIslandWaterSeed);
    ASSERT_EQ(first->size(), again->size());
    for (std::size_t i = 0; i < first->size(); ++i) {
        EXPECT_EQ((*first)[i].x, (*again)[i].x);
        EXPECT_GT((*first)[i].r, 0.0f);
    }
    (void)other;
}

}  // namespace
}  // namespace mf::world
