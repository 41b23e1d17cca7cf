// The far edge scene's band measure and its two verdicts.
#include "probe/terrain/far_edge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "probe/runner/entry.h"
#include "probe/runner/scenes.h"
#include "support/scoped_env.h"
#include "world/core/view_range.h"
#include "world/relief/finite_map.h"

namespace mf::probe {
namespace {

using base::json::Value;

// A frame whose rows above `horizon_row` hold nothing (depth 0, grey `sky`) and below it
// geometry of grey `ground`.
std::vector<uint8_t> frame(uint32_t w, uint32_t h, uint32_t horizon_row, uint8_t sky, uint8_t ground) {
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 8);
    for (uint32_t r = 0; r < h; ++r) {
        for (uint32_t c = 0; c < w; ++c) {
            const size_t i = static_cast<size_t>(r) * w + c;
            const bool far = r < horizon_row;
            std::memset(&out[i * 4], far ? sky : ground, 3);
            const float d = far ? 0.0f : 0.3f;
            std::memcpy(&out[static_cast<size_t>(w) * h * 4 + i * 4], &d, 4);
        }
    }
    return out;
}

TEST(FarEdge, BandsCountTheMiddleHalfOfTheRowsInRange) {
    const uint32_t w = 8, h = 100;
    const std::vector<uint8_t> f = frame(w, h, 50, 200, 40);
    // Every row: the middle half is four columns.
    const BandMeasure all = measure_band(f, w, h, -10.0f, 10.0f);
    EXPECT_EQ(all.far_pixels, 50u * 4u);
    EXPECT_EQ(all.geometry_pixels, 50u * 4u);
    EXPECT_FLOAT_EQ(all.far_luma, 200.0f);
    EXPECT_FLOAT_EQ(all.geometry_luma, 40.0f);
    // Row r's elevation: atan((0.5 − (r + 0.5)/h) · 2 tan 30°) − 0.035; row 49 is just above the
    // pitch, so the band [0.004, 0.03) holds a few rows above the middle only.
    const BandMeasure sky = measure_band(f, w, h, 0.004f, 0.03f);
    EXPECT_GT(sky.far_pixels, 0u);
    EXPECT_EQ(sky.geometry_pixels, 0u);
    for (uint32_t r = 0; r < h; ++r) {
        const float e = std::atan((0.5f - (r + 0.5f) / h) * 2.0f * 0.57735026f) - 0.035f;
        const BandMeasure one = measure_band(f, w, h, e, std::nextafter(e, 1.0f));
        EXPECT_EQ(one.far_pixels + one.geometry_pixels, 4u) << r;
    }
    // Too narrow an image has no middle half.
    const BandMeasure none = measure_band(frame(1, 10, 5, 1, 1), 1, 10, -10.0f, 10.0f);
    EXPECT_EQ(none.far_pixels + none.geometry_pixels, 0u);
}

TEST(FarEdge, BlackAbyssAndDarkGeometryFail) {
    const Value r = Value::Object{{"brink_m", 2600}};
    struct Case {
        const char* what;
        BandMeasure sky, band;
        const char* starts;  // empty: passes
    };
    const Case cases[] = {
        {"bright void", {100, 10, 0, 0}, {61, 5, 0, 0}, ""},
        {"void at 0.6 of the sky",
         {100, 10, 0, 0},
         {60, 5, 0, 0},
         "The abyss under the far horizon reads black: "},
        {"no sky pixel", {0, 0, 0, 0}, {60, 5, 0, 0}, "The abyss under the far horizon reads black: "},
        {"no void pixel", {100, 10, 0, 0}, {0, 0, 46, 3}, ""},
        {"dark geometry", {100, 10, 0, 0}, {0, 0, 45, 3}, "Dark geometry over the abyss under the horizon: "},
        {"no geometry", {100, 10, 0, 0}, {70, 4, 0, 0}, ""},
    };
    for (const Case& c : cases) {
        const Result<void> v = check_far_edge(r, c.sky, c.band);
        if (!*c.starts) {
            EXPECT_TRUE(v) << c.what;
        } else {
            ASSERT_FALSE(v) << c.what;
            EXPECT_EQ(v.error().chain(), std::string(c.starts) + "{\"brink_m\":2600}") << c.what;
        }
    }
}

// Only the far edge switch gives the probe world a map limit, and that limit, as a world takes it,
// puts the edge ahead of the eye within the scene's view; any other switch keeps the endless world.
TEST(FarEdge, OnlyTheEdgeSwitchMakesAFiniteProbeWorldWhoseEdgeIsInView) {
    struct Case {
        std::optional<std::string> only;
        bool finite;
    };
    const std::vector<Case> cases = {
        {std::nullopt, false}, {"", false},      {"paysage", false}, {"iles", false},
        {"Edge", false},       {"edge ", false}, {"edges", false},   {"edge", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.only.value_or("(unset)"));
        test::ScopedEnv only("MORROWFEN_PROBE_ONLY", c.only);
        const std::optional<world::GeneratorOptions> options = probe_world_options();
        ASSERT_EQ(options.has_value(), c.finite);
        if (!options) continue;
        // Everything but the limit stays as the endless probe world has it.
        world::GeneratorOptions endless = *options;
        endless.map_limit.reset();
        EXPECT_EQ(endless, world::GeneratorOptions{});

        // A seed of this test's own, so no other test's world sees the limit.
        constexpr uint64_t kSeed = 0xED6E'0F'4D4150;
        world::register_world_settings(kSeed, *options);
        world::register_world_kind(kSeed, world::WorldKind::Biomes);
        const std::optional<float> limit = world::map_limit_enabled(kSeed);
        ASSERT_TRUE(limit.has_value());
        EXPECT_GT(*limit, kFarEdgeEyeX);
        EXPECT_LT(*limit, kFarEdgeEyeX + world::view_range_of(kFarEdgeViewChunks).far_distance);
        EXPECT_TRUE(world::is_finite_map(kSeed));
    }
}

}  // namespace
}  // namespace mf::probe
