#include "world/water/island_water.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "base/num.h"
#include "world/climate/ext_biomes.h"
#include "world/climate/island_climate.h"
#include "world/climate/islands.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"
#include "world/seeds/world_kind.h"
#include "world/water/coast_links.h"
#include "world/water/forest_density.h"
#include "world/water/sea.h"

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

TEST(IslandWater, TheFastestWaterNearTheSourceRunsAtOneAndAQuarterTimesTheCentreSpeed) {
    // On the centre line the centre factor is 1.1, and upstream of sp = -0.4 the downstream
    // factor is still 1.25: nothing in the river runs faster than 1.375.
    IslandSpine spine;
    float fastest = 0.0f;
    for (float sp = -0.6f; sp <= -0.45f; sp += 0.002f) {
        const auto [x, z] = river_point(kIslandWaterSeed, sp, 0.0f, spine);
        const auto [vx, vz] = island_river_current(kIslandWaterSeed, x, z);
        fastest = std::max(fastest, std::hypot(vx, vz));
    }
    EXPECT_LE(fastest, 1.375f + 1e-4f);
    EXPECT_GT(fastest, 1.33f);
}

struct PaletteRowCase {
    const char* label;
    Biome biome;
    std::array<float, 4> palette;  // colour and turbidity of the kind the biome's water pulls towards
};

Biome island_water_ext(const char* slug) {
    const std::optional<Biome> b = biome_by_slug(slug);
    EXPECT_TRUE(b.has_value()) << slug;
    return b.value_or(Biome{BiomeKind::Plains, 0});
}

std::array<float, 4> island_water_channels(const WaterBody& b) {
    return {b.body_rgb[0], b.body_rgb[1], b.body_rgb[2], b.turbidity};
}

// A column's own water kind adds 1.5 to that kind's weight, so the body moves from the body of a
// Plains column (no water kind of its own) straight towards the kind's palette row: every channel
// by the same share 1.5 / (T + 1.5), T being the Plains column's total weight (at least 1, the
// six climate weights summing to 1).
TEST(IslandWater, AColumnsOwnKindPullsTheBodyTowardsItsPaletteRow) {
    const PaletteRowCase cases[] = {
        {"glacial", {BiomeKind::Tundra, 0}, {2.5f, 1.75f, 1.6f, 0.75f}},
        {"swamp", {BiomeKind::Swamp, 0}, {2.2f, 0.75f, 0.22f, 1.0f}},
        {"tropical", {BiomeKind::Jungle, 0}, {0.6f, 2.0f, 1.7f, 0.0f}},
        {"oasis", {BiomeKind::Oasis, 0}, {0.85f, 1.6f, 1.05f, 0.06f}},
        {"lagoon", island_water_ext("coral-atoll"), {1.7f, 2.3f, 1.8f, 0.0f}},
        {"volcanic", {BiomeKind::Volcanic, 0}, {0.5f, 0.28f, 0.2f, 0.5f}},
        {"blood", island_water_ext("blood-swamp"), {3.6f, 0.13f, 0.1f, 0.85f}},
        {"crystal", {BiomeKind::Crags, 0}, {0.9f, 1.7f, 2.4f, 0.0f}},
        {"silt", {BiomeKind::Badlands, 0}, {2.4f, 0.95f, 0.4f, 0.8f}},
        {"peat", island_water_ext("peat-bog"), {1.4f, 0.35f, 0.12f, 0.9f}},
        {"toxic", island_water_ext("plague-bog"), {1.9f, 1.35f, 0.15f, 0.8f}},
        {"arcane", {BiomeKind::Mushroom, 0}, {2.2f, 0.55f, 1.9f, 0.3f}},
        {"rose", island_water_ext("pink-salt-lakes"), {4.0f, 0.55f, 0.75f, 0.35f}},
    };
    const std::pair<int32_t, int32_t> columns[] = {{10, 10}, {-700, 420}, {2300, -1900}};
    for (const auto& [x, z] : columns) {
        const auto base = island_water_channels(water_body_blend(kIslandWaterSeed, x, z, {BiomeKind::Plains, 0}));
        float total = 0.0f;  // T, read off the first case
        for (const PaletteRowCase& c : cases) {
            const auto with = island_water_channels(water_body_blend(kIslandWaterSeed, x, z, c.biome));
            // Least-squares share over the four channels, then every channel must sit on it.
            float num = 0.0f, den = 0.0f;
            for (std::size_t i = 0; i < 4; ++i) {
                num += (with[i] - base[i]) * (c.palette[i] - base[i]);
                den += (c.palette[i] - base[i]) * (c.palette[i] - base[i]);
            }
            const float share = num / den;
            for (std::size_t i = 0; i < 4; ++i)
                EXPECT_NEAR(with[i] - base[i], share * (c.palette[i] - base[i]), 2e-4f)
                    << c.label << " at (" << x << ", " << z << ") channel " << i;
            EXPECT_GT(share, 0.0f) << c.label;
            EXPECT_LE(share, 0.6f + 1e-4f) << c.label;
            if (total == 0.0f) total = 1.5f / share - 1.5f;
            EXPECT_NEAR(share, 1.5f / (total + 1.5f), 1e-3f) << c.label;
        }
        // A River column has no kind of its own and adds 0.7 to Silt instead.
        const std::array<float, 4> silt{2.4f, 0.95f, 0.4f, 0.8f};
        const auto river = island_water_channels(water_body_blend(kIslandWaterSeed, x, z, {BiomeKind::River, 0}));
        const float share = 0.7f / (total + 0.7f);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(river[i] - base[i], share * (silt[i] - base[i]), 5e-4f) << "river channel " << i;
    }
}

// The coldest water freezes four levels deep and to the bottom up to five deep; warmer ice is
// thinner, down to two levels and three deep.
int32_t island_water_ice_extra(float temperature) {
    const float r = std::clamp((temperature - 0.08f) / 0.26f, 0.0f, 1.0f);
    const float g = std::clamp((1.0f - smooth01(r) - 0.82f) / 0.18f, 0.0f, 1.0f);
    return static_cast<int32_t>(2.4f * smooth01(g));
}

TEST(IslandWater, SeaIceGrowsThickerInTheColdestWater) {
    constexpr int32_t L = 3;
    std::array<int32_t, 3> seen{};
    int32_t checked = 0;
    for (int32_t z = -24000; z <= 24000 && checked < 4000; z += 97) {
        for (int32_t x = -24000; x <= 24000 && checked < 4000; x += 89) {
            if (!sea_ice_at(kIslandWaterSeed, x, z)) {
                EXPECT_FALSE(is_sea_ice_block(kIslandWaterSeed, x, z, L - 1, L, L - 1));
                continue;
            }
            ++checked;
            const float c = climate_at(kIslandWaterSeed, static_cast<float>(x), static_cast<float>(z)).temperature;
            const int32_t extra = island_water_ice_extra(c);
            ASSERT_GE(extra, 0);
            ASSERT_LE(extra, 2);
            ++seen[static_cast<std::size_t>(extra)];
            const int32_t deep = L - 20;
            // The top extra + 2 levels of deep water freeze, the next one does not.
            EXPECT_TRUE(is_sea_ice_block(kIslandWaterSeed, x, z, deep, L, L - 1));
            EXPECT_TRUE(is_sea_ice_block(kIslandWaterSeed, x, z, deep, L, L - (extra + 2))) << c;
            EXPECT_FALSE(is_sea_ice_block(kIslandWaterSeed, x, z, deep, L, L - (extra + 3))) << c;
            // Water extra + 3 deep freezes to the bottom, one deeper keeps its bottom block.
            EXPECT_TRUE(is_sea_ice_block(kIslandWaterSeed, x, z, L - (extra + 3), L, L - (extra + 3))) << c;
            EXPECT_FALSE(is_sea_ice_block(kIslandWaterSeed, x, z, L - (extra + 4), L, L - (extra + 4))) << c;
        }
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
}

// The hash that lets a column of dense forest turn its grass: the salt enters after the first
// shift of the finaliser.
float island_water_floor_roll(uint64_t seed, int32_t x, int32_t z) {
    uint64_t h = seed ^ widen(x) * 0x517cc1b727220a95ull ^ widen(z) * 0x9e3779b97f4a7c15ull;
    h = (h ^ (h >> 30)) ^ 0xf100e5ull;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebull;
    return static_cast<float>(h >> 40) / 16777216.0f;
}

TEST(IslandWater, ForestFloorTurnsWhereTheCoverAndTheRollAllowIt) {
    ASSERT_TRUE(deep_forest_enabled());
    int32_t turned = 0, kept = 0;
    for (int32_t i = 0; i < 6000; ++i) {
        const int32_t x = 7 * (i % 80) - 300;
        const int32_t z = 11 * (i / 80) - 400;
        const float wt = tree_spot_weight(kIslandWaterSeed, static_cast<float>(x) + 0.5f, static_cast<float>(z) + 0.5f,
                                          static_cast<uint8_t>(BiomeKind::Forest), 0);
        const bool turns = wt >= 0.05f && !(island_water_floor_roll(kIslandWaterSeed, x, z) > 1.25f * wt - 0.1f);
        const Block b = forest_floor_block(kIslandWaterSeed, x, z, {BiomeKind::Forest, 0}, Block::Grass, 0.6f);
        EXPECT_EQ(b, turns ? Block::Moss : Block::Grass) << x << ", " << z << " cover " << wt;
        (turns ? turned : kept) += 1;
    }
    EXPECT_GT(turned, 50);
    EXPECT_GT(kept, 50);
}

// A column of dense forest where the roll lets the floor turn, for the given biome.
std::optional<std::pair<int32_t, int32_t>> island_water_turning_column(Biome biome) {
    for (int32_t i = 0; i < 20000; ++i) {
        const int32_t x = 5 * (i % 200) - 500, z = 9 * (i / 200) - 450;
        const float wt = tree_spot_weight(kIslandWaterSeed, static_cast<float>(x) + 0.5f, static_cast<float>(z) + 0.5f,
                                          static_cast<uint8_t>(biome.kind), biome.ext);
        if (wt >= 0.05f && island_water_floor_roll(kIslandWaterSeed, x, z) < 1.25f * wt - 0.1f - 1e-3f)
            return std::pair{x, z};
    }
    return std::nullopt;
}

TEST(IslandWater, ForestFloorBlockByBiomeAndVariation) {
    struct Case {
        BiomeKind kind;
        float v;
        Block expected;
    };
    const Case cases[] = {
        {BiomeKind::Taiga, 0.29f, Block::Podzol},    {BiomeKind::Taiga, 0.3f, Block::Moss},
        {BiomeKind::Autumn, 0.24f, Block::Podzol},   {BiomeKind::Autumn, 0.25f, Block::Moss},
        {BiomeKind::Autumn, 0.85f, Block::Moss},     {BiomeKind::Autumn, 0.86f, Block::CoarseDirt},
        {BiomeKind::Swamp, 0.19f, Block::Mud},       {BiomeKind::Swamp, 0.2f, Block::Moss},
        {BiomeKind::BirchGrove, 0.11f, Block::CoarseDirt}, {BiomeKind::BirchGrove, 0.12f, Block::Podzol},
        {BiomeKind::BirchGrove, 0.2f, Block::Podzol},      {BiomeKind::BirchGrove, 0.27f, Block::Grass},
        {BiomeKind::BirchGrove, 0.4f, Block::Grass},       {BiomeKind::BirchGrove, 0.5f, Block::Grass},
        {BiomeKind::BirchGrove, 0.51f, Block::Moss},
    };
    for (const Case& c : cases) {
        const Biome biome{c.kind, 0};
        const auto spot = island_water_turning_column(biome);
        ASSERT_TRUE(spot.has_value()) << static_cast<int>(c.kind);
        EXPECT_EQ(forest_floor_block(kIslandWaterSeed, spot->first, spot->second, biome, Block::Grass, c.v), c.expected)
            << "biome " << static_cast<int>(c.kind) << " variation " << c.v;
    }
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
