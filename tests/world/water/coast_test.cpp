#include "world/water/coast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <optional>

#include "base/num.h"
#include "world/climate/island_climate.h"
#include "world/climate/islands.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"
#include "world/gen/structures/headland_towers.h"
#include "world/seeds/world_kind.h"
#include "world/water/column.h"

namespace mf::world {
namespace {

constexpr uint64_t kCoastSeed = 0xC0A5'7001;

float coast_distance(uint64_t seed, float x, float z) {
    return island_at(seed, x, z).land * 192.0f;
}

float spawn_distance(uint64_t seed, float x, float z) {
    const uint64_t m = mix(seed ^ 0x5BAC0001ull);
    const auto sx = static_cast<float>(static_cast<int32_t>(m % 41) - 20);
    const auto sz = static_cast<float>(static_cast<int32_t>((m >> 16) % 41) - 20);
    return std::hypot(x - sx, z - sz);
}

// The stacks of the 40-block cells within `reach` cells of the origin.
template <typename F>
void for_each_stack(uint64_t seed, int32_t reach, F&& f) {
    for (int32_t cz = -reach; cz <= reach; ++cz) {
        for (int32_t cx = -reach; cx <= reach; ++cx) {
            const SeaStack s = sea_stack_of_cell(seed, cx, cz);
            if (s.present()) f(cx, cz, s);
        }
    }
}

std::optional<SeaStack> first_stack_of_kind(uint64_t seed, StackKind kind, float min_height) {
    std::optional<SeaStack> found;
    for_each_stack(seed, 60, [&](int32_t, int32_t, const SeaStack& s) {
        if (!found && s.kind == kind && s.height >= min_height) found = s;
    });
    return found;
}

Column sea_column(int32_t height) {
    Column c;
    c.height = height;
    c.soil_depth = 4;
    c.biome = {BiomeKind::Ocean, 0};
    c.water_level = 3;
    c.has_water = true;
    c.terrain_class = 0;
    c.surface = Block::Sand;
    return c;
}

TEST(SeaStacks, OnlyBiomesWorldsHaveThem) {
    constexpr uint64_t islands_seed = 0xC0A5'7002;
    register_world_kind(islands_seed, WorldKind::Islands);
    int32_t stacks = 0;
    for_each_stack(islands_seed, 40, [&](int32_t, int32_t, const SeaStack&) { ++stacks; });
    EXPECT_EQ(stacks, 0);
}

TEST(SeaStacks, StandOutAtSeaAwayFromTheSpawnWithinTheirCell) {
    int32_t stacks = 0;
    int32_t towers = 0;
    for_each_stack(kCoastSeed, 60, [&](int32_t cx, int32_t cz, const SeaStack& s) {
        ++stacks;
        EXPECT_GE(s.centre_x, 40.0f * static_cast<float>(cx) + 8.0f);
        EXPECT_LT(s.centre_x, 40.0f * static_cast<float>(cx) + 32.0f);
        EXPECT_GE(s.centre_z, 40.0f * static_cast<float>(cz) + 8.0f);
        EXPECT_LT(s.centre_z, 40.0f * static_cast<float>(cz) + 32.0f);
        const float d = coast_distance(kCoastSeed, s.centre_x, s.centre_z);
        EXPECT_GE(d, -260.0f);
        EXPECT_LT(d, -6.0f);
        EXPECT_GE(spawn_distance(kCoastSeed, s.centre_x, s.centre_z), 45.0f);
        EXPECT_NEAR(std::hypot(s.facing_x, s.facing_z), 1.0f, 1e-5f);
        if (s.tower == 1) {
            ++towers;
            EXPECT_EQ(s.kind, StackKind::GrassyIslet);
            EXPECT_GE(s.height, 6.0f);
            EXPECT_GE(s.reach, 7.0f);
        }
        if (s.kind != StackKind::Arch) {
            EXPECT_EQ(s.thickness, 0.0f);
        }
        if (s.kind != StackKind::GrassyIslet) {
            EXPECT_EQ(s.shoulder, 1.0f);
        }
    });
    EXPECT_GT(stacks, 20);
    EXPECT_GT(towers, 0);
}

// Each kind draws its sizes from its own ranges; over many cells every range is filled from end
// to end.
TEST(SeaStacks, EachKindFillsItsSizeRanges) {
    struct Range {
        const char* label;
        StackKind kind;
        float SeaStack::*field;
        float lo, hi;
    };
    const Range ranges[] = {
        {"rock reach", StackKind::Rock, &SeaStack::reach, 2.5f, 5.5f},
        {"rock height", StackKind::Rock, &SeaStack::height, 0.6f, 2.4f},
        {"stack reach", StackKind::Stack, &SeaStack::reach, 1.8f, 4.0f},
        {"stack height", StackKind::Stack, &SeaStack::height, 10.0f, 25.0f},
        {"islet height", StackKind::GrassyIslet, &SeaStack::height, 4.0f, 17.0f},
        {"islet reach", StackKind::GrassyIslet, &SeaStack::reach, 4.5f, 15.5f},
        {"islet shoulder height", StackKind::GrassyIslet, &SeaStack::shoulder_height, 0.3f, 0.6f},
        {"arch half-length", StackKind::Arch, &SeaStack::reach, 8.0f, 15.0f},
        {"arch half-thickness", StackKind::Arch, &SeaStack::thickness, 2.8f, 5.2f},
        {"arch height", StackKind::Arch, &SeaStack::height, 10.0f, 19.0f},
    };
    struct Seen {
        int32_t count = 0;
        float lo = 1e9f, hi = -1e9f;
    };
    std::array<Seen, std::size(ranges)> seen{};
    int32_t shoulders = 0;
    for_each_stack(kCoastSeed, 160, [&](int32_t, int32_t, const SeaStack& s) {
        for (std::size_t i = 0; i < std::size(ranges); ++i) {
            if (s.kind != ranges[i].kind) continue;
            const float v = s.*ranges[i].field;
            EXPECT_GE(v, ranges[i].lo) << ranges[i].label;
            EXPECT_LT(v, ranges[i].hi) << ranges[i].label;
            ++seen[i].count;
            seen[i].lo = std::min(seen[i].lo, v);
            seen[i].hi = std::max(seen[i].hi, v);
        }
        if (s.kind == StackKind::GrassyIslet && s.shoulder < 1.0f) {
            ++shoulders;
            EXPECT_GT(s.reach, 6.0f);
            EXPECT_GE(s.shoulder, 0.55f);
            EXPECT_LT(s.shoulder, 0.75f);
        }
    });
    EXPECT_GT(shoulders, 0);
    for (std::size_t i = 0; i < std::size(ranges); ++i) {
        const float span = ranges[i].hi - ranges[i].lo;
        // An islet's reach is 4.5 + 11·a·c, a product of two fractions: its top end is rare.
        const float top_slack = ranges[i].kind == StackKind::GrassyIslet && ranges[i].field == &SeaStack::reach
                                    ? 0.35f
                                    : 0.06f;
        ASSERT_GT(seen[i].count, 20) << ranges[i].label;
        EXPECT_LT(seen[i].lo, ranges[i].lo + 0.06f * span) << ranges[i].label;
        EXPECT_GT(seen[i].hi, ranges[i].hi - top_slack * span) << ranges[i].label;
    }
}

// The long axis of a stack: θ from the finaliser's state before its last multiplication.
TEST(SeaStacks, FacingComesFromTheFinalisersMiddleState) {
    int32_t stacks = 0;
    for_each_stack(kCoastSeed, 60, [&](int32_t cx, int32_t cz, const SeaStack& s) {
        uint64_t g = widen(cx) * 0x517CC1B727220A95ull ^ widen(cz) * 0x9E3779B97F4A7C15ull ^ kCoastSeed ^ 0x15E7ull;
        g ^= g >> 30;
        g *= 0xBF58476D1CE4E5B9ull;
        g ^= g >> 27;
        const uint64_t top = (g * 0x9A09376266223D60ull) >> 40;
        const double theta = 2.0 * 3.14159265358979323846 * static_cast<double>(top) / 16777216.0;
        EXPECT_NEAR(s.facing_x, std::cos(theta), 1e-5) << cx << ", " << cz;
        EXPECT_NEAR(s.facing_z, std::sin(theta), 1e-5) << cx << ", " << cz;
        ++stacks;
    });
    EXPECT_GT(stacks, 20);
}

// Over many seeds some stacks stand just beyond 45 blocks of the spawn, none nearer.
TEST(SeaStacks, NoneWithinFortyFiveBlocksOfTheSpawnButSomeJustBeyond) {
    int32_t just_beyond = 0;
    for (uint64_t i = 0; i < 1000; ++i) {
        const uint64_t seed = 0x5EED0000ull + i * 7919;
        ASSERT_EQ(world_kind_of_seed(seed), WorldKind::Biomes);
        for (int32_t cz = -3; cz <= 3; ++cz) {
            for (int32_t cx = -3; cx <= 3; ++cx) {
                const SeaStack s = sea_stack_of_cell(seed, cx, cz);
                if (!s.present()) continue;
                const float d = spawn_distance(seed, s.centre_x, s.centre_z);
                EXPECT_GE(d, 45.0f) << "seed " << seed << " cell " << cx << ", " << cz;
                if (d < 47.0f) ++just_beyond;
            }
        }
    }
    EXPECT_GT(just_beyond, 0);
}

TEST(SeaStacks, ATallStackRisesFromTheSeaFloor) {
    const auto stack = first_stack_of_kind(kCoastSeed, StackKind::Stack, 15.0f);
    ASSERT_TRUE(stack.has_value());
    const int32_t x = round_to_i32(stack->centre_x);
    const int32_t z = round_to_i32(stack->centre_z);

    Column c = sea_column(-12);
    shape_coast_column(kCoastSeed, x, z, c);
    EXPECT_GE(c.height, 12);  // at least most of a 15-block stack, plus the 3 of the old floor
    EXPECT_LE(static_cast<float>(c.height), stack->height + 3.5f);
    EXPECT_TRUE(is_cliff_rock(c));
    EXPECT_FALSE(c.gap.present);
    EXPECT_TRUE(c.surface == Block::Grass || c.surface == Block::Snow);
    EXPECT_EQ(c.soil_depth, 1);

    // River and swamp columns keep their shape.
    for (const BiomeKind kind : {BiomeKind::River, BiomeKind::Swamp}) {
        Column river = sea_column(-12);
        river.biome = {kind, 0};
        const Column untouched = river;
        shape_coast_column(kCoastSeed, x, z, river);
        EXPECT_EQ(river, untouched);
    }
}

TEST(SeaStacks, ALowRockIsBareStoneAndNeverLowersHigherGround) {
    const auto rock = first_stack_of_kind(kCoastSeed, StackKind::Rock, 0.0f);
    ASSERT_TRUE(rock.has_value());
    ASSERT_LT(rock->height, 2.5f);
    const int32_t x = round_to_i32(rock->centre_x);
    const int32_t z = round_to_i32(rock->centre_z);
    Column c = sea_column(-12);
    shape_coast_column(kCoastSeed, x, z, c);
    EXPECT_GE(c.height, 3);
    EXPECT_LE(c.height, 6);
    EXPECT_EQ(c.biome.kind, BiomeKind::Beach);
    EXPECT_TRUE(c.surface == Block::MossyStone || c.surface == Block::Andesite);
    EXPECT_EQ(c.soil_depth, 0);

    // A floor already at the rock's top or above is left alone.
    Column high = sea_column(c.height);
    const Column before = high;
    shape_coast_column(kCoastSeed, x, z, high);
    EXPECT_EQ(high, before);
}

TEST(SeaStacks, AnArchOpensAGapFromTheOldFloorBelowItsTop) {
    const auto arch = first_stack_of_kind(kCoastSeed, StackKind::Arch, 0.0f);
    ASSERT_TRUE(arch.has_value());
    const int32_t x = round_to_i32(arch->centre_x);
    const int32_t z = round_to_i32(arch->centre_z);
    Column c = sea_column(-9);
    shape_coast_column(kCoastSeed, x, z, c);
    ASSERT_TRUE(c.gap.present);
    EXPECT_EQ(c.gap.gap_bottom, -9);
    EXPECT_LT(c.gap.gap_top, c.height);
    EXPECT_GT(c.gap.gap_top, 3);  // the sea flows through under the span
    EXPECT_TRUE(is_cliff_rock(c));
}

TEST(CoastCliffs, NeverNearTheSpawn) {
    const uint64_t m = mix(kCoastSeed ^ 0x5BAC0001ull);
    const auto sx = static_cast<int32_t>(m % 41) - 20;
    const auto sz = static_cast<int32_t>((m >> 16) % 41) - 20;
    for (int32_t dz = -28; dz <= 28; dz += 4) {
        for (int32_t dx = -28; dx <= 28; dx += 4) {
            for (const float d : {0.0f, 10.0f, 40.0f}) {
                const auto x = static_cast<float>(sx + dx);
                const auto z = static_cast<float>(sz + dz);
                EXPECT_FALSE(coast_cliff_height(kCoastSeed, x, z, d, 2).raised);
            }
        }
    }
}

// A column where the cliff band is at full strength, wide enough for terraces, with a climate
// that allows cliffs.
std::optional<std::pair<float, float>> strong_terraced_cliff(uint64_t seed, int32_t from_z = 200) {
    const auto n = [seed](uint64_t salt, float x, float z, float s) {
        return value_noise(seed ^ salt, x / s, z / s);
    };
    for (int32_t z = from_z; z < from_z + 5800; z += 37) {
        for (int32_t x = 200; x < 6000; x += 41) {
            const auto xf = static_cast<float>(x);
            const auto zf = static_cast<float>(z);
            const float band = 0.85f * n(0xC11F, xf, zf, 310.0f) + 0.15f * n(0xC11E, xf, zf, 70.0f) - 0.27f;
            if (band < 0.13f) continue;
            const float width = 2.5f + 31.0f * smooth01(2.0f * (n(0xC121, xf, zf, 130.0f) - 0.45f)) +
                                3.0f * n(0xC125, xf, zf, 11.0f);
            if (width < 20.0f) continue;
            const ClimateSample c = climate_at(seed, xf, zf);
            if ((c.temperature > 0.8f && c.moisture < 0.36f) || (c.moisture > 0.84f && c.temperature > 0.6f))
                continue;
            return std::pair{xf, zf};
        }
    }
    return std::nullopt;
}

TEST(CoastCliffs, RiseInFlatTerracesFromTheWaterAndFadeInland) {
    const auto spot = strong_terraced_cliff(kCoastSeed);
    ASSERT_TRUE(spot.has_value());
    const auto [x, z] = *spot;
    const float step = 4.0f + 3.0f * value_noise(kCoastSeed ^ 0xC122, x / 260.0f, z / 260.0f);
    const float width =
        2.5f + 31.0f * smooth01(2.0f * (value_noise(kCoastSeed ^ 0xC121, x / 130.0f, z / 130.0f) - 0.45f)) +
        3.0f * value_noise(kCoastSeed ^ 0xC125, x / 11.0f, z / 11.0f);

    // At the water's edge the cliff starts 3 above its foot.
    const CliffHeight edge = coast_cliff_height(kCoastSeed, x, z, 0.0f, 2);
    EXPECT_TRUE(edge.raised);
    EXPECT_EQ(edge.height, 3);

    int32_t samples = 0;
    int32_t on_terrace = 0;
    int32_t previous = 0;
    int32_t levels = 0;
    for (float d = 0.0f; d <= width; d += 0.05f) {
        const CliffHeight h = coast_cliff_height(kCoastSeed, x, z, d, 2);
        ASSERT_TRUE(h.raised);
        EXPECT_GE(h.height, previous);  // climbing inland while the profile lasts
        if (h.height != previous) ++levels;
        previous = h.height;
        ++samples;
        const float above = static_cast<float>(h.height - 3);
        const float q = std::round(above / step);
        if (std::abs(above - q * step) <= 0.5f) ++on_terrace;
    }
    EXPECT_GE(levels, 3);
    // Each terrace is flat for most of its step: most of the slope lies on a terrace level.
    EXPECT_GT(static_cast<float>(on_terrace), 0.5f * static_cast<float>(samples));

    // Far inland the cliff is gone; land already high enough is never raised.
    EXPECT_FALSE(coast_cliff_height(kCoastSeed, x, z, 140.0f, 2).raised);
    EXPECT_FALSE(coast_cliff_height(kCoastSeed, x, z, width, 60).raised);
}

// Samples of the profile O = F·sqrt(d / K) at known shares of a terrace step: in the middle of a
// flat the cliff stands exactly q steps (plus 3) high, half-way up a rise it stands q + ½ steps.
TEST(CoastCliffs, TerraceFlatsAndRisesSitWhereTheTopWidthAndStepPutThem) {
    const auto n = [](uint64_t salt, float x, float z, float s) {
        return value_noise(kCoastSeed ^ salt, x / s, z / s);
    };
    int32_t checked = 0;
    for (const int32_t from_z : {200, 2600, 5200, 9100}) {
        const auto spot = strong_terraced_cliff(kCoastSeed, from_z);
        ASSERT_TRUE(spot.has_value()) << from_z;
        const auto [x, z] = *spot;
        const float top = 9.0f + 26.0f * n(0xC120, x, z, 170.0f);
        const float width = 2.5f + 31.0f * smooth01(2.0f * (n(0xC121, x, z, 130.0f) - 0.45f)) +
                            3.0f * n(0xC125, x, z, 11.0f);
        const float step = 4.0f + 3.0f * n(0xC122, x, z, 260.0f);
        const auto steps = static_cast<int32_t>(top / step);
        for (int32_t q = 0; q < steps; ++q) {
            for (const auto& [share, risen] : {std::pair{0.4f, 0.0f}, std::pair{0.9f, 0.5f}}) {
                const float raw = (static_cast<float>(q) + share) * step;
                const float d = width * (raw / top) * (raw / top);
                const float expected = (static_cast<float>(q) + risen) * step + 3.0f;
                if (std::abs(expected - std::floor(expected) - 0.5f) < 0.02f) continue;  // a rounding tie
                const CliffHeight h = coast_cliff_height(kCoastSeed, x, z, d, 2);
                EXPECT_TRUE(h.raised);
                EXPECT_EQ(h.height, static_cast<int32_t>(std::lround(expected)))
                    << "at (" << x << ", " << z << ") step " << step << " terrace " << q << " share " << share;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 12);
}

TEST(HeadlandTowers, HalfTheCellsHaveNoneAndTowersAreTwoToFourteenHigh) {
    int32_t sites = 0;
    for (int32_t cz = -30; cz < 30; ++cz) {
        for (int32_t cx = -30; cx < 30; ++cx) {
            const uint64_t h = mix(widen(cx) * K1 ^ widen(cz) * K2 ^ kCoastSeed ^ 0x2A71);
            const auto site = headland_tower_site(kCoastSeed, cx, cz);
            if ((h & 1) != 0) {
                EXPECT_FALSE(site.has_value());
            }
            if (!site) continue;
            ++sites;
            EXPECT_GE(site->height, 2);
            EXPECT_LE(site->height, 14);
            EXPECT_GE(site->base, 11);
            EXPECT_GE(site->x, 112 * cx + 16);
            EXPECT_LT(site->x, 112 * cx + 96);
        }
    }
    EXPECT_GT(sites, 0);
}

}  // namespace
}  // namespace mf::world
