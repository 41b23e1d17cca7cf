#include "world/core/noise.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "base/hash.h"

namespace mf::world {
namespace {

constexpr uint64_t kNoiseSeed = 0x1234'5678'9ABC'DEF0ull;

TEST(Noise, LatticeHashIsTheTopOfTheFullFinaliser) {
    // The finaliser's last xor-shift leaves the top 24 bits alone.
    for (int32_t x : {0, 1, -1, 17, -100000, INT32_MAX, INT32_MIN}) {
        for (int32_t z : {0, 5, -7, 1048576}) {
            EXPECT_EQ(lattice_hash(kNoiseSeed, x, z), base::hash64(kNoiseSeed, x, z) >> 40) << x << "," << z;
            EXPECT_LT(lattice_hash(kNoiseSeed, x, z), 1u << 24);
        }
    }
    // A worked value: seed 0 at the origin is splitmix64's first two steps of 0, which is 0.
    EXPECT_EQ(lattice_hash(0, 0, 0), 0u);
}

TEST(Noise, IntegerPointsGiveTheLatticeValue) {
    for (int32_t x : {0, 3, -1, -250, 40000}) {
        for (int32_t z : {0, -9, 12, -77777}) {
            const float v = value_noise(kNoiseSeed, static_cast<float>(x), static_cast<float>(z));
            EXPECT_EQ(v, lattice_unit(kNoiseSeed, x, z));
            EXPECT_EQ(v, static_cast<float>(lattice_hash(kNoiseSeed, x, z)) * 5.9604645e-8f);
        }
    }
}

TEST(Noise, NegativeCoordinatesUseFloor) {
    // x = -0.5 lies halfway between lattice points -1 and 0; smoothstep(0.5) is 0.5.
    const float v0 = lattice_unit(kNoiseSeed, -1, 4);
    const float v1 = lattice_unit(kNoiseSeed, 0, 4);
    EXPECT_EQ(value_noise(kNoiseSeed, -0.5f, 4.0f), v0 + 0.5f * (v1 - v0));
    const float w0 = lattice_unit(kNoiseSeed, 2, -8);
    const float w1 = lattice_unit(kNoiseSeed, 2, -7);
    EXPECT_EQ(value_noise(kNoiseSeed, 2.0f, -7.5f), w0 + 0.5f * (w1 - w0));
}

TEST(Noise, ContinuousWithFlatSlopeOnLatticeLines) {
    const float e = 1.0f / 128.0f;
    for (int k = -20; k <= 20; ++k) {
        const float line = static_cast<float>(k);
        const float z = 0.37f * static_cast<float>(k) + 0.1f;
        const float at = value_noise(kNoiseSeed, line, z);
        // Smoothstep: the change over e from a lattice line is of order e^2, not e.
        EXPECT_LE(std::fabs(value_noise(kNoiseSeed, line - e, z) - at), 3.0f * e * e) << k;
        EXPECT_LE(std::fabs(value_noise(kNoiseSeed, line + e, z) - at), 3.0f * e * e) << k;
        const float at_z = value_noise(kNoiseSeed, z, line);
        EXPECT_LE(std::fabs(value_noise(kNoiseSeed, z, line + e) - at_z), 3.0f * e * e) << k;
    }
}

// One cell reused along a walk: within a lattice cell, across cell edges, after another seed,
// back in an earlier cell and at coordinates past the integer range.
TEST(Noise, KeptCellGivesWhatValueNoiseGives) {
    ValueNoiseCell cell;
    struct Step {
        uint64_t seed;
        float x, z;
    };
    std::vector<Step> walk;
    for (int i = -40; i <= 40; ++i)
        walk.push_back({kNoiseSeed, 0.013f * static_cast<float>(i * 7), -0.021f * static_cast<float>(i * 5)});
    walk.push_back({kNoiseSeed ^ 0x5106, 0.2f, 0.3f});
    walk.push_back({kNoiseSeed, 0.2f, 0.3f});
    walk.push_back({kNoiseSeed, -3.0e9f, 4.5f});
    walk.push_back({kNoiseSeed, 3.0e9f, 4.5f});
    walk.push_back({kNoiseSeed, std::nanf(""), 1.5f});
    walk.push_back({kNoiseSeed, 0.25f, 1.5f});
    for (const Step& s : walk)
        ASSERT_EQ(std::bit_cast<uint32_t>(cell.sample(s.seed, s.x, s.z)),
                  std::bit_cast<uint32_t>(value_noise(s.seed, s.x, s.z)))
            << s.seed << " " << s.x << " " << s.z;
}

TEST(Noise, StaysInUnitRangeAndSaltsGiveOtherFields) {
    int same = 0;
    for (int i = 0; i < 500; ++i) {
        const float x = static_cast<float>(i) * 0.731f - 150.0f;
        const float z = static_cast<float>(i) * -1.37f + 20.0f;
        const float a = value_noise(kNoiseSeed, x, z);
        const float b = value_noise(kNoiseSeed ^ 0xB0D30011ull, x, z);
        EXPECT_GE(a, 0.0f);
        EXPECT_LT(a, 1.0f);
        if (std::fabs(a - b) < 1e-6f) ++same;
    }
    EXPECT_LT(same, 5);
    // Beyond the i32 range the lattice index saturates; the fraction clamps to 1 above (so the
    // wrapped neighbour ix + 1 = INT32_MIN counts fully) and to 0 below.
    const float far = value_noise(kNoiseSeed, 3.0e9f, -3.0e9f);
    EXPECT_NEAR(far, lattice_unit(kNoiseSeed, INT32_MIN, INT32_MIN), 1e-6f);
}

TEST(Noise, BlendMaskAtTheEdgeExtremes) {
    for (float x : {-300.5f, 0.0f, 12.25f, 999.0f}) {
        for (float z : {-40.0f, 7.5f, 4096.0f}) {
            for (float h : {-20.0f, 0.0f, 9.0f, 140.0f}) {
                EXPECT_EQ(blend_noise_mask(kNoiseSeed, x, z, 0.0f, h), h);
                const float fl = value_noise(kNoiseSeed ^ 0xB0D30010ull, x / 17.0f, z / 17.0f);
                for (float edge : {0.97f, 1.0f, 3.0f}) {
                    EXPECT_NEAR(blend_noise_mask(kNoiseSeed, x, z, edge, h), -1.0f - 4.0f * fl, 1e-4f);
                }
            }
        }
    }
}

TEST(Noise, BlendMaskRaisesBumpsBetweenTheFloorAndThePeak) {
    // Mid-way through the falloff some columns rise above the sunken floor, never above 24.
    int raised = 0;
    for (int i = 0; i < 4000; ++i) {
        const float x = static_cast<float>(i % 80) * 3.0f;
        const float z = static_cast<float>(i / 80) * 3.0f;
        const float v = blend_noise_mask(kNoiseSeed, x, z, 0.5f, 10.0f);
        const float fl = value_noise(kNoiseSeed ^ 0xB0D30010ull, x / 17.0f, z / 17.0f);
        EXPECT_GE(v, -1.0f - 4.0f * fl - 1e-4f);
        EXPECT_LE(v, 24.0f);
        if (v > -1.0f - 4.0f * fl + 0.5f) ++raised;
    }
    EXPECT_GT(raised, 0);
}

}  // namespace
}  // namespace mf::world
