#include "world/relief/moon_relief.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>

#include "world/core/noise.h"
#include "world/core/terrain_hash.h"

namespace mf::world {
namespace {

constexpr uint64_t kMoonReliefSeed = 0x3007'1001;

float bits(uint64_t v, int k) {
    return static_cast<float>((v >> k) & 0xFFFFFF) / 16777216.0f;
}

struct Crater {
    bool present = false;
    float x = 0.0f, z = 0.0f, rho = 0.0f;
};

// The crater of a 520 m cell, worked out here from the cell hash.
Crater crater_of(int32_t cx, int32_t cz) {
    const uint64_t h = mix(kMoonReliefSeed ^ 0x74e1fdeb23c1e336ull ^ widen(cz) * K2 ^ widen(cx) * K1);
    if (bits(h, 40) > 0.45f) return {};
    const float rho = 22.0f + 150.0f * std::pow(bits(h, 23), 2.6f);
    const float j = std::max(0.0f, 260.0f - 1.2f * rho);
    return {true, 520.0f * (cx + 0.5f) + j * (2.0f * bits(h, 11) - 1.0f),
            520.0f * (cz + 0.5f) + j * (2.0f * bits(std::rotr(h, 23), 40) - 1.0f), rho};
}

bool beyond_every_crater(float x, float z) {
    const int32_t q = static_cast<int32_t>(std::floor(x / 520.0f)),
                  r = static_cast<int32_t>(std::floor(z / 520.0f));
    for (int32_t dz = -1; dz <= 1; ++dz) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const Crater c = crater_of(q + dx, r + dz);
            if (c.present && std::hypot(x - c.x, z - c.z) <= 5.0f * c.rho) return false;
        }
    }
    return true;
}

TEST(MoonReliefAtlas, EmbeddedTilesFallIntoTheirFourLists) {
    const MoonReliefAtlas& atlas = moon_relief_atlas();
    EXPECT_EQ(atlas.tile, 384u);
    EXPECT_EQ(atlas.tiles.size(), 48u);
    for (const auto& list : atlas.lists)
        EXPECT_EQ(list.size(), 12u);
    EXPECT_EQ(atlas.tiles.front().size(), 384u * 384u);
}

// Without tiles the base comes from the two noises: a mare around 24, a highland around 44.
TEST(MoonReliefAtlas, AnEmptyManifestFallsBackToNoise) {
    const auto empty =
        load_moon_relief_atlas(R"({"tile": 384, "columns": 8, "texel_m": 0.5, "tiles": []})", {});
    ASSERT_TRUE(empty.has_value()) << empty.error().chain();
    EXPECT_EQ(empty->tile, 2u);
    EXPECT_EQ(empty->texel_m, 1.0f);
    EXPECT_FALSE(moon_relief_cell(*empty, kMoonReliefSeed, 0, 0, MoonClass::Mare).has_value());
    // Beyond every crater's reach the height is the noise base itself.
    int checked = 0;
    for (float z = -3000.5f; z < 3000.0f; z += 97.0f) {
        for (float x = -3000.5f; x < 3000.0f; x += 131.0f) {
            if (!beyond_every_crater(x, z)) continue;
            const MoonReliefSample s = moon_relief_height(*empty, kMoonReliefSeed, x, z);
            const float e = 0.6f * value_noise(kMoonReliefSeed ^ 0x51, x / 140.0f, z / 140.0f) +
                            0.4f * value_noise(kMoonReliefSeed ^ 0x52, x / 45.0f, z / 45.0f);
            EXPECT_FLOAT_EQ(s.height, (e - 0.5f) * (34.0f - 22.0f * s.mare) + (44.0f - 20.0f * s.mare));
            EXPECT_EQ(s.crater_floor, 0.0f);
            ++checked;
        }
    }
    EXPECT_GT(checked, 5);
    const auto broken = load_moon_relief_atlas(R"({"tile": 384})", {});
    ASSERT_FALSE(broken.has_value());
    EXPECT_NE(broken.error().chain().find("moon relief manifest"), std::string::npos);
}

// The centre of every crater (hashed per 520 m cell) lies on its floor, simple or complex;
// the crater lowers the ground there below its rim.
TEST(MoonCraters, CentresLieOnCraterFloorsBelowTheRim) {
    int simple = 0, complex = 0;
    for (int32_t cz = -6; cz < 6; ++cz) {
        for (int32_t cx = -6; cx < 6; ++cx) {
            const auto [present, x, z, rho] = crater_of(cx, cz);
            if (!present) continue;
            const MoonReliefSample centre = moon_relief_height(kMoonReliefSeed, x, z);
            EXPECT_EQ(centre.crater_floor, 1.0f) << cx << ", " << cz;
            const MoonReliefSample rim = moon_relief_height(kMoonReliefSeed, x + rho, z);
            EXPECT_LT(centre.height, rim.height + 0.09f * rho);
            (rho > 60.0f ? complex : simple) += 1;
        }
    }
    EXPECT_GT(simple, 0);
    EXPECT_GT(complex, 0);
}

// A crater alone: no other crater's reach (5 radii) comes within `margin` radii of its centre.
bool crater_alone(int32_t cx, int32_t cz, float margin) {
    const Crater c = crater_of(cx, cz);
    for (int32_t b = cz - 2; b <= cz + 2; ++b)
        for (int32_t a = cx - 2; a <= cx + 2; ++a) {
            const Crater o = crater_of(a, b);
            if ((a != cx || b != cz) && o.present && std::hypot(o.x - c.x, o.z - c.z) <= 5.0f * o.rho + margin * c.rho)
                return false;
        }
    return true;
}

MoonReliefAtlas moon_atlas_without_tiles() {
    auto empty = load_moon_relief_atlas(R"({"tile": 384, "columns": 8, "texel_m": 2.0, "tiles": []})", {});
    EXPECT_TRUE(empty.has_value());
    return *empty;
}

// The profile of a crater alone, over the noise base: a simple crater is a bowl of (rim + depth)r^2
// - depth, a complex one steps up in four terraces round a central peak, and past the rim the
// ejecta fall off as rim / r^3, with the floor weight 1 on the floor and 0 past its edge.
TEST(MoonCraters, SimpleAndComplexProfiles) {
    const MoonReliefAtlas empty = moon_atlas_without_tiles();
    auto lift = [&](float x, float z) {
        const MoonReliefSample s = moon_relief_height(empty, kMoonReliefSeed, x, z);
        const float e = 0.6f * value_noise(kMoonReliefSeed ^ 0x51, x / 140.0f, z / 140.0f) +
                        0.4f * value_noise(kMoonReliefSeed ^ 0x52, x / 45.0f, z / 45.0f);
        return std::pair{s.height - ((e - 0.5f) * (34.0f - 22.0f * s.mare) + (44.0f - 20.0f * s.mare)),
                         s.crater_floor};
    };
    struct Point {
        float r;
        float terrace;  // the complex crater's terrace height at r, 0 to 1
        float simple_floor, complex_floor;
    };
    const Point points[] = {
        {0.0f, 0.0f, 1.0f, 1.0f},      {0.08f, 0.0f, 1.0f, 1.0f},  {0.45f, 0.0f, 0.5f, 1.0f},
        {0.5f, 0.0f, 0.25925926f, 0.74074074f}, {0.7f, 0.25f, 0.0f, 0.0f},  {0.8f, 0.5f, 0.0f, 0.0f},
        {0.85f, 0.74396691f, 0.0f, 0.0f},       {0.95f, 0.9319619f, 0.0f, 0.0f},
    };
    int simple = 0, complex = 0;
    for (int32_t cz = -10; cz < 10; ++cz)
        for (int32_t cx = -10; cx < 10; ++cx) {
            const Crater c = crater_of(cx, cz);
            if (!c.present || !crater_alone(cx, cz, 3.0f)) continue;
            const bool is_complex = c.rho > 60.0f;
            (is_complex ? complex : simple) += 1;
            const float rim = 0.09f * c.rho;
            const float depth = std::min((is_complex ? 0.22f : 0.38f) * c.rho, 42.0f);
            const auto where = ::testing::Message() << "crater " << cx << ", " << cz << " of radius " << c.rho;
            for (const Point& p : points) {
                const auto [m, floor] = lift(c.x + p.r * c.rho, c.z);
                const float peak = std::max(0.0f, 1.0f - p.r / 0.16f);
                const float want = is_complex ? (rim + depth) * p.terrace - depth + 0.55f * depth * peak * peak
                                              : (rim + depth) * p.r * p.r - depth;
                EXPECT_NEAR(m, want, 2e-3f) << where << " at r " << p.r;
                EXPECT_NEAR(floor, is_complex ? p.complex_floor : p.simple_floor, 1e-4f) << where << " at r " << p.r;
            }
            for (const float r : {1.5f, 2.0f, 4.0f}) {
                const auto [m, floor] = lift(c.x, c.z - r * c.rho);
                EXPECT_NEAR(m, rim / (r * r * r), 1e-3f) << where << " at r " << r;
                EXPECT_EQ(floor, 0.0f) << where << " at r " << r;
            }
        }
    EXPECT_GT(simple, 3);
    EXPECT_GT(complex, 3);
}

// Rays stream from about a third of the craters (those whose gate bits fall below 0.35): round a
// crater alone, some direction at 1.5 radii shows a ray exactly when its gate is open.
TEST(MoonCraters, RaysOnlyFromCratersWithAnOpenGate) {
    const MoonReliefAtlas empty = moon_atlas_without_tiles();
    int open = 0, shut = 0;
    for (int32_t cz = -12; cz < 12; ++cz)
        for (int32_t cx = -12; cx < 12; ++cx) {
            const Crater c = crater_of(cx, cz);
            if (!c.present || !crater_alone(cx, cz, 1.6f)) continue;
            const uint64_t h = mix(kMoonReliefSeed ^ 0x74e1fdeb23c1e336ull ^ widen(cz) * K2 ^ widen(cx) * K1);
            const bool gate = bits(std::rotr(h, 11), 40) < 0.35f;
            float brightest = 0.0f;
            for (int k = 0; k < 256; ++k) {
                const float theta = static_cast<float>(k) * 6.2831855f / 256.0f;
                const MoonReliefSample s = moon_relief_height(empty, kMoonReliefSeed, c.x + 1.5f * c.rho * std::cos(theta),
                                                              c.z + 1.5f * c.rho * std::sin(theta));
                brightest = std::max(brightest, s.ray);
            }
            EXPECT_EQ(brightest > 0.0f, gate) << "crater " << cx << ", " << cz;
            (gate ? open : shut) += 1;
        }
    EXPECT_GT(open, 3);
    EXPECT_GT(shut, 3);
}

// Each 360 m cell takes its tile from its class's list: mare ground (mare weight over one half) is
// rille in three cells of ten and mare otherwise, highland ground complex crater in one of four and
// highlands otherwise, by the hash of its centre's 37 m square. With one flat tile per class the
// base at a cell's centre tells the class.
TEST(MoonReliefAtlas, CellsTakeTheTilesOfTheirClass) {
    MoonReliefAtlas by_class, flat;
    by_class.tile = flat.tile = 8;
    by_class.texel_m = flat.texel_m = 2.0f;
    for (uint16_t k = 0; k < 4; ++k) {
        by_class.tiles.push_back(std::vector<uint8_t>(64, static_cast<uint8_t>(85 * k)));
        flat.tiles.push_back(std::vector<uint8_t>(64, 0));
        by_class.lists[k] = flat.lists[k] = {k};
    }
    std::map<int, int> seen;
    int near_rille_edge = 0;
    for (int32_t cz = -30; cz < 30; ++cz)
        for (int32_t cx = -30; cx < 30; ++cx) {
            const float x = 360.0f * (static_cast<float>(cx) + 0.5f), z = 360.0f * (static_cast<float>(cz) + 0.5f);
            const MoonReliefSample a = moon_relief_height(by_class, kMoonReliefSeed, x, z);
            const MoonReliefSample b = moon_relief_height(flat, kMoonReliefSeed, x, z);
            const float e = (a.height - b.height) / (34.0f - 22.0f * a.mare);
            const uint64_t i = widen(static_cast<int32_t>(std::trunc(x / 37.0f)));
            const uint64_t j = widen(static_cast<int32_t>(std::trunc(z / 37.0f)));
            const float ar = bits(mix(i * K1 ^ (kMoonReliefSeed ^ 0xd809a1f6849df095ull) ^ j * K2), 40);
            const int want = a.mare > 0.5f ? (ar < 0.3f ? 3 : 0) : (ar < 0.25f ? 2 : 1);
            ASSERT_NEAR(e, want / 3.0f, 1e-4f) << "cell " << cx << ", " << cz << " mare " << a.mare << " ar " << ar;
            ++seen[want];
            near_rille_edge += a.mare > 0.5f && ar >= 0.3f && ar < 0.36f;
        }
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_GT(near_rille_edge, 0);
}

// The base of a cell is a bilinear read of its tile, turned, mirrored and shifted: a tile that
// rises evenly along its rows and columns gives ground that rises evenly round the cell's centre.
TEST(MoonReliefAtlas, ATileRisingEvenlyGivesEvenGround) {
    MoonReliefAtlas ramp, flat;
    ramp.tile = flat.tile = 128;
    ramp.texel_m = flat.texel_m = 2.0f;
    std::vector<uint8_t> rising(128 * 128);
    for (size_t r = 0; r < 128; ++r)
        for (size_t c = 0; c < 128; ++c)
            rising[r * 128 + c] = static_cast<uint8_t>(r + c);
    ramp.tiles = {rising};
    flat.tiles = {std::vector<uint8_t>(128 * 128, 0)};
    for (auto& l : ramp.lists)
        l = {0};
    flat.lists = ramp.lists;
    auto base = [&](float x, float z) {
        const MoonReliefSample a = moon_relief_height(ramp, kMoonReliefSeed, x, z);
        const MoonReliefSample b = moon_relief_height(flat, kMoonReliefSeed, x, z);
        return 255.0f * (a.height - b.height) / (34.0f - 22.0f * a.mare);
    };
    for (int32_t cell = -3; cell < 3; ++cell) {
        const float x0 = 360.0f * (static_cast<float>(cell) + 0.5f), z0 = 360.0f * (static_cast<float>(2 * cell) + 0.5f);
        float lo = 1e9f, hi = -1e9f;
        for (float dz = -90.0f; dz <= 90.0f; dz += 30.25f)
            for (float dx = -90.0f; dx <= 90.0f; dx += 0.75f) {
                const float x = x0 + dx, z = z0 + dz;
                const auto where = ::testing::Message() << "cell " << cell << " at " << dx << ", " << dz;
                EXPECT_NEAR(base(x + 0.75f, z) - 2.0f * base(x, z) + base(x - 0.75f, z), 0.0f, 0.01f) << where;
                EXPECT_NEAR(base(x, z + 0.75f) - 2.0f * base(x, z) + base(x, z - 0.75f), 0.0f, 0.01f) << where;
                lo = std::min(lo, base(x, z));
                hi = std::max(hi, base(x, z));
            }
        // The ramp climbs one level a texel along each axis: 180 m across spans about 80 levels.
        EXPECT_GT(hi - lo, 60.0f) << cell;
    }
}

}  // namespace
}  // namespace mf::world
