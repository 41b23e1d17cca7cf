#include "world/caves/cave_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "world/core/thread_modes.h"
#include "world/gen/column_cache.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

constexpr int32_t kNone = std::numeric_limits<int32_t>::min();

Column land(int32_t height, BiomeKind kind = BiomeKind::Plains, Block surface = Block::Grass) {
    Column c;
    c.height = height;
    c.soil_depth = 3;
    c.biome = {kind, 0};
    c.water_level = 3;
    c.has_water = true;
    c.terrain_class = 3;
    c.surface = surface;
    return c;
}

int32_t lowest_neighbour_ground(uint64_t seed, int32_t x, int32_t z) {
    int32_t low = std::numeric_limits<int32_t>::max();
    for (const auto& [dx, dz] : kCaveNeighbours)
        low = std::min(low, sample_column_cached(seed, x + dx, z + dz).height);
    return low;
}

// A column whose four neighbours all pass (or, with `wet`, one fails) the dry-ground test.
std::pair<int32_t, int32_t> find_place(uint64_t seed, bool wet) {
    for (int32_t x = 0; x < 4000; x += 5) {
        const int32_t low = lowest_neighbour_ground(seed, x, 37);
        if (wet ? low < 2 : low >= 6) return {x, 37};
    }
    ADD_FAILURE() << "no place found";
    return {0, 0};
}

void expect_no_caves(const CaveColumn& r) {
    EXPECT_EQ(r.top, kNone);
    EXPECT_LT(r.top, r.bottom);
    EXPECT_FALSE(r.corners[0]);
    EXPECT_FALSE(r.lake_level);
}

TEST(CaveContext, ColumnsWithoutCaves) {
    const uint64_t seed = 0xCA7'0001;
    expect_no_caves(cave_section_context(seed, 0, 0, land(40, BiomeKind::Classic), sample_column_cached));
    expect_no_caves(
        cave_section_context(seed, 0, 0, land(40, BiomeKind::Ocean, Block::Rimstone), sample_column_cached));
    for (BiomeKind shore : {BiomeKind::Ocean, BiomeKind::Beach, BiomeKind::River}) {
        expect_no_caves(cave_section_context(seed, 0, 0, land(40, shore), sample_column_cached));
    }
    expect_no_caves(cave_section_context(seed, 0, 0, land(6), sample_column_cached));

    {
        const ScopedThreadMode off(ThreadMode::CavesOff);
        expect_no_caves(cave_section_context(seed, 0, 0, land(40), sample_column_cached));
    }

    GeneratorOptions no_caves, flat;
    no_caves.caves = false;
    flat.world_type = WorldType::Flat;
    register_world_settings(0xCA7'0002, no_caves);
    register_world_settings(0xCA7'0003, flat);
    expect_no_caves(cave_section_context(0xCA7'0002, 0, 0, land(40), sample_column_cached));
    expect_no_caves(cave_section_context(0xCA7'0003, 0, 0, land(40), sample_column_cached));
    EXPECT_EQ(cave_section_context(0xCA7'0003, 0, 0, land(40), sample_column_cached).seed, 0xCA7'0003u);
}

TEST(CaveContext, CeilingFollowsTheSurface) {
    const uint64_t seed = 0xCA7'0010;
    const auto [x, z] = find_place(seed, false);
    const CaveColumn low = cave_section_context(seed, x, z, land(10), sample_column_cached);
    EXPECT_EQ(low.top, -3) << "h − 13 under low ground";
    EXPECT_EQ(low.shallow_from, 5);
    const CaveColumn high = cave_section_context(seed, x, z, land(60), sample_column_cached);
    EXPECT_EQ(high.top, 54);
    EXPECT_EQ(high.wet_cap, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(high.bottom, -57);
    EXPECT_LE(cave_section_context(seed, x, z, land(400), sample_column_cached).top, 140);
    // Bare rock may let caves reach one block under the surface.
    Column rock = land(60);
    rock.soil_depth = 0;
    const int32_t top = cave_section_context(seed, x, z, rock, sample_column_cached).top;
    EXPECT_TRUE(top == 54 || top == 59) << top;
}

TEST(CaveContext, WetNeighbourKeepsCavesUnderItsGround) {
    const uint64_t seed = 0xCA7'0020;
    const auto [x, z] = find_place(seed, true);
    const int32_t ground = lowest_neighbour_ground(seed, x, z);
    const CaveColumn r = cave_section_context(seed, x, z, land(40), sample_column_cached);
    EXPECT_LE(r.top, ground - 2);
    EXPECT_LE(r.wet_cap, ground - 2);
}

TEST(CaveContext, StyleAndNoiseFields) {
    const uint64_t seed = 0xCA7'0030;
    const auto [x, z] = find_place(seed, false);
    EXPECT_EQ(
        cave_section_context(seed, x, z, land(50, BiomeKind::Peaks, Block::Snow), sample_column_cached).style,
        CaveStyle::Frozen);
    EXPECT_EQ(cave_section_context(seed, x, z, land(50, BiomeKind::Tundra), sample_column_cached).style,
              CaveStyle::Frozen);
    const CaveColumn r = cave_section_context(seed, x, z, land(50), sample_column_cached);
    EXPECT_LE(r.style, CaveStyle::Muddy);
    EXPECT_GE(r.tunnel_width, 0.7f);
    EXPECT_LE(r.tunnel_width, 1.3f);
    EXPECT_GE(r.chamber_weight, 0.0f);
    EXPECT_LE(r.chamber_weight, 1.0f);
    for (const auto& corner : r.corners)
        EXPECT_TRUE(corner);
    EXPECT_TRUE(r.densities && r.carved);

    CaveColumn n;
    n.seed = seed;
    set_cave_column_noise(n, -1, -6, 50);
    EXPECT_EQ(n.frac_x, 0.75f);
    EXPECT_EQ(n.frac_z, 0.5f);
    if (n.has_cavern) {
        EXPECT_GE(n.cavern_centre, -10.0f);
        EXPECT_LE(n.cavern_centre, -2.0f);
        EXPECT_GE(n.cavern_size, 5.0f);
        EXPECT_LE(n.cavern_size, 14.0f);
    }
}

TEST(CaveWater, RegionsShareOneLevelAndBordersStayDry) {
    const uint64_t seed = 0xCA7'0040;
    // Find a 192-block region where the mask passes somewhere.
    std::optional<std::pair<int32_t, int32_t>> wet;
    for (int32_t x = 1; x < 192 * 40 && !wet; x += 7) {
        if (cave_water_level(seed, x, 100)) wet = std::pair(x, 100);
    }
    ASSERT_TRUE(wet);
    const auto [wx, wz] = *wet;
    const int32_t level = *cave_water_level(seed, wx, wz);
    EXPECT_GE(level, -15);
    EXPECT_LE(level, -9);
    const int32_t rx = base::floor_div(wx, 192) * 192;
    for (int32_t x = rx + 1; x < rx + 192; x += 3) {
        if (const auto l = cave_water_level(seed, x, wz)) {
            EXPECT_EQ(*l, level);
        }
    }
    // Region borders never hold their own level...
    for (int32_t k = -3; k <= 3; ++k) {
        EXPECT_FALSE(cave_water_level(seed, 192 * k, wz));
        EXPECT_FALSE(cave_water_level(seed, wx, 192 * k));
    }
    // ...but take a neighbour's.
    const int32_t border = rx;
    if (const auto inside = cave_water_level(seed, border + 1, wz)) {
        const auto near = nearby_cave_water_level(seed, border, wz, kCaveNeighbours);
        ASSERT_TRUE(near);
        EXPECT_GE(*near, *inside);
    }
    const std::pair<int32_t, int32_t> here[] = {{0, 0}};
    EXPECT_EQ(nearby_cave_water_level(seed, wx, wz, here), level);
}

}  // namespace
}  // namespace mf::world
