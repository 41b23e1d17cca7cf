#include "world/biomes/plant_patches.h"

#include <gtest/gtest.h>

#include <utility>

#include "world/core/noise.h"
#include "world/gen/column/column_cache.h"

namespace mf::world {
namespace {

constexpr uint64_t kPatchSeed = 0x4D4F52524Full;

// The patch noise of a column, from the shared value noise.
float patch_noise(int32_t x, int32_t z) {
    const float fx = static_cast<float>(x), fz = static_cast<float>(z);
    return 0.86f * value_noise(kPatchSeed ^ 0x7a11ull, 0.083f * fx, 0.083f * fz) +
           0.14f * value_noise(kPatchSeed ^ 0x2c93ull, 0.31f * fx, 0.31f * fz);
}

// The first column of the row z = 7 whose patch noise passes `keep`.
std::pair<int32_t, int32_t> find_column(bool (*keep)(float)) {
    for (int32_t x = 0; x < 100000; ++x)
        if (keep(patch_noise(x, 7))) return {x, 7};
    return {0, 0};
}

// The hash bits of a spot feed two draws: the patch draw takes bits 0–22 and 63, the size draw
// bits 0–10 and 51–63.
TEST(PlantPatchTest, InAPatchCoreADrawBelowNinetyThreePercentMakesAPatch) {
    const auto [x, z] = find_column([](float c) { return c >= 0.7f; });
    ASSERT_GE(patch_noise(x, z), 0.7f);
    struct Case {
        uint64_t hash;
        bool patch;
        float size;  // the size of a patch plant; the draw of a single one
    };
    const Case cases[] = {
        {uint64_t{1} << 22, true, 1.2f},                          // draw 0.5, size draw 0
        {(uint64_t{1} << 22) | (uint64_t{1} << 10), true, 1.5f},  // size draw 0.5
        {uint64_t{1} << 63, true, 1.2f + 0.6f / 4096.0f},         // draw 2^-24, size draw 2^-12
        {7801405, true, 0.0f},                                    // draw 15602810 / 2^24
        // 0.93f is 15602811 / 2^24 exactly: a draw equal to it is no patch.
        {(uint64_t{1} << 63) | 7801405, false, 15602811.0f / 16777216.0f},
        {0x7fffff, false, 16777214.0f / 16777216.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hash);
        const PatchAnswer a = flower_patch_test(false, kPatchSeed, x, z, c.hash, sample_column_cached);
        EXPECT_EQ(a.patch, c.patch);
        if (c.size != 0.0f) EXPECT_FLOAT_EQ(a.size, c.size);
    }
    // The largest size draw stays short of 1.8.
    const PatchAnswer tallest =
        flower_patch_test(false, kPatchSeed, x, z, 0x7ffull | (0x1fffull << 51), sample_column_cached);
    ASSERT_TRUE(tallest.patch);
    EXPECT_GT(tallest.size, 1.79f);
    EXPECT_LT(double(tallest.size), 1.8);
}

TEST(PlantPatchTest, OutsidePatchesNoSpotIsAPatchAndCoveredSpotsFollowTheirOwnTest) {
    const auto [x, z] = find_column([](float c) { return c <= 0.6f; });
    ASSERT_LE(patch_noise(x, z), 0.6f);
    for (const uint64_t h : {uint64_t{1} << 63, uint64_t{1} << 22, uint64_t{0}, ~uint64_t{0}}) {
        SCOPED_TRACE(h);
        EXPECT_FALSE(flower_patch_test(false, kPatchSeed, x, z, h, sample_column_cached).patch);
    }
    // A covered spot answers as the covered test, whatever the patch noise; its sizes lie in
    // 0.95 … 1.40 and it grows nowhere the shade noise is below 0.6.
    int covered_patches = 0;
    for (int32_t cx = -400; cx < 400; cx += 3) {
        for (const uint64_t h : {uint64_t{0}, uint64_t{1} << 63, uint64_t{0x123456789abcdef}}) {
            const PatchAnswer covered = flower_patch_test(true, kPatchSeed, cx, 11, h, sample_column_cached);
            const PatchAnswer own = covered_patch_test(kPatchSeed, cx, 11, h, sample_column_cached);
            ASSERT_EQ(covered.patch, own.patch) << cx;
            if (!covered.patch) continue;
            ++covered_patches;
            EXPECT_EQ(covered.size, own.size);
            EXPECT_GE(covered.size, 0.95f);
            EXPECT_LE(covered.size, 1.40f);
            EXPECT_GE(value_noise(kPatchSeed ^ 0x6a1ade5ull, 0.12f * float(cx), 0.12f * 11.0f), 0.6f) << cx;
        }
    }
    EXPECT_GT(covered_patches, 0);
}

}  // namespace
}  // namespace mf::world
