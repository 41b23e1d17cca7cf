#include "world/relief/moon_relief.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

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

}  // namespace
}  // namespace mf::world
