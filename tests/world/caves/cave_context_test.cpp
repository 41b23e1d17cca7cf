#include "world/caves/cave_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "base/num.h"
#include "world/caves/caves.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"
#include "world/core/thread_modes.h"
#include "world/gen/column/column_cache.h"
#include "world/seeds/world_kind.h"
#include "world/water/crevasse.h"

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

// Style, ledge blend, tunnel width and cavern fields read their value noises as the rules say.
TEST(CaveContext, StyleAndNoiseFieldsFollowTheirNoises) {
    const uint64_t seed = 0xCA7'0050;
    const BiomeKind kinds[] = {BiomeKind::Plains, BiomeKind::Forest, BiomeKind::Taiga,
                               BiomeKind::Desert, BiomeKind::Jungle, BiomeKind::Tundra};
    int lush = 0, bare = 0, muddy = 0, caverns = 0;
    for (int32_t i = 0; i < 400; ++i) {
        const int32_t x = -3000 + 37 * i, z = 1500 - 23 * i;
        const BiomeKind kind = kinds[i % 6];
        const float X = static_cast<float>(x), Z = static_cast<float>(z);
        const float na = value_noise(seed ^ 0xCA7E0001ull, X * (1.0f / 150.0f), Z * (1.0f / 150.0f));
        const float nb = value_noise(seed ^ 0xCA7E0002ull, X * (1.0f / 97.0f), Z * (1.0f / 97.0f));
        CaveStyle want;
        if (kind == BiomeKind::Tundra || (kind == BiomeKind::Taiga && na > 0.62f))
            want = CaveStyle::Frozen;
        else if (nb > 0.7f)
            want = CaveStyle::Marbled;
        else if (nb < 0.27f)
            want = CaveStyle::Muddy;
        else if (kind == BiomeKind::Forest || kind == BiomeKind::Taiga)
            want = na > 0.42f ? CaveStyle::Lush : CaveStyle::Dripping;
        else if (kind == BiomeKind::Desert)
            want = CaveStyle::Dripping;
        else
            want = na > 0.6f ? CaveStyle::Lush : na < 0.35f ? CaveStyle::Dripping : CaveStyle::Bare;
        const CaveColumn r = cave_section_context(seed, x, z, land(50, kind),
                                                  [](uint64_t, int32_t, int32_t) { return land(60); });
        // A crevasse deep enough to push the ceiling under the bottom ends the record early,
        // before its style is chosen.
        if (crevasse_at(seed, x, z, land(50, kind).biome) && r.top < r.bottom) want = CaveStyle::Bare;
        ASSERT_EQ(r.style, want) << x << ", " << z << " biome " << static_cast<int>(kind);
        lush += want == CaveStyle::Lush && kind != BiomeKind::Forest && kind != BiomeKind::Taiga;
        bare += want == CaveStyle::Bare;
        muddy += want == CaveStyle::Muddy;

        CaveColumn n;
        n.seed = seed;
        set_cave_column_noise(n, x, z, 14);
        const float ledge = value_noise(seed ^ 0xCA7E0003ull, X * (1.0f / 210.0f), Z * (1.0f / 210.0f));
        EXPECT_FLOAT_EQ(n.chamber_weight, smooth01((ledge - 0.42f) / (0.62f - 0.42f)));
        EXPECT_FLOAT_EQ(
            n.tunnel_width,
            value_noise(seed ^ 0xCA7E0004ull, X * (1.0f / 64.0f), Z * (1.0f / 64.0f)) * 0.6f + 0.7f);
        const float m = 0.8f * value_noise(seed ^ 0xCA7E0005ull, X * (1.0f / 230.0f), Z * (1.0f / 230.0f)) +
                        0.2f * value_noise(seed ^ 0xCA7E0006ull, X * (1.0f / 61.0f), Z * (1.0f / 61.0f));
        ASSERT_EQ(n.has_cavern, m > 0.7f);
        if (n.has_cavern) {
            ++caverns;
            const float o = value_noise(seed ^ 0xCA7E0007ull, X * (1.0f / 140.0f), Z * (1.0f / 140.0f));
            EXPECT_FLOAT_EQ(n.cavern_centre, (o - 0.5f) * 8.0f - 6.0f);
            EXPECT_FLOAT_EQ(n.cavern_size, smooth01((m - 0.7f) / (0.82f - 0.7f)) * 9.0f + 5.0f);
        }
        // A surface of 13 has no cavern layer under it.
        CaveColumn low;
        low.seed = seed;
        set_cave_column_noise(low, x, z, 13);
        EXPECT_FALSE(low.has_cavern);
        const int32_t cx = base::floor_div(x, 4), cz = base::floor_div(z, 4);
        // The cells by their contents: the thread's cell cache may have been reset in between (it
        // clears itself when full), which builds the same cell again under another pointer.
        const auto same_cell = [](const SharedCaveCell& a, const SharedCaveCell& b) {
            return a && b && std::memcmp(a->entries.data(), b->entries.data(), sizeof(a->entries)) == 0;
        };
        EXPECT_TRUE(same_cell(n.corners[0], cave_cell_closure(seed, cx, cz)));
        EXPECT_TRUE(same_cell(n.corners[3], cave_cell_closure(seed, cx + 1, cz + 1)));
    }
    EXPECT_GT(lush, 0);
    EXPECT_GT(bare, 0);
    EXPECT_GT(muddy, 0);
    EXPECT_GT(caverns, 0);
}

// Bare rock lets caves reach one block under the surface where its noise passes 0.64.
TEST(CaveContext, BareRockCeilingFollowsItsNoise) {
    const uint64_t seed = 0xCA7'0060;
    int high = 0, low = 0;
    for (int32_t i = 0; i < 200; ++i) {
        const int32_t x = 31 * i - 3000, z = 17 * i;
        Column rock = land(60);
        rock.soil_depth = 0;
        const auto dry = [](uint64_t, int32_t, int32_t) { return land(60); };
        const CaveColumn r = cave_section_context(seed, x, z, rock, dry);
        const bool bare = value_noise(seed ^ 0xCA7E0008ull, static_cast<float>(x) * (1.0f / 57.0f),
                                      static_cast<float>(z) * (1.0f / 57.0f)) > 0.64f;
        if (crevasse_at(seed, x, z, rock.biome)) continue;  // a crevasse sets its own limit
        EXPECT_EQ(r.top, bare ? 59 : 54) << x << ", " << z;
        (bare ? high : low) += 1;
    }
    EXPECT_GT(high, 0);
    EXPECT_GT(low, 0);
}

TEST(CaveWater, LevelOfARegionFromItsHash) {
    const uint64_t seed = 0xCA7'0070;
    int wet = 0;
    for (int32_t i = 0; i < 3000; ++i) {
        const int32_t x = 13 * i - 20000, z = 7 * i - 9000;
        const float m = 0.8f * value_noise(seed ^ 0xCA7E0005ull, x / 230.0f, z / 230.0f) +
                        0.2f * value_noise(seed ^ 0xCA7E0006ull, x / 61.0f, z / 61.0f);
        std::optional<int32_t> want;
        if (base::floor_mod(x, 192) != 0 && base::floor_mod(z, 192) != 0 && m > 0.64f) {
            const uint64_t h =
                mix(widen(base::floor_div(x, 192)) * 0x517CC1B727220A95ull ^
                    widen(base::floor_div(z, 192)) * 0x9E3779B97F4A7C15ull ^ seed ^ 0x1A4EBA51ull);
            want = static_cast<int32_t>(h % 7) - 15;
            ++wet;
        }
        ASSERT_EQ(cave_water_level(seed, x, z), want) << x << ", " << z;
    }
    EXPECT_GT(wet, 0);
}

}  // namespace
}  // namespace mf::world
