// The landscape scene's measurements and the figures it derives before rendering: view samples,
// luminance statistics, image changes, the sky-effects block, the cirrus height, the sun's
// height and the cloud decks against the land.
#include "probe/weather/paysage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "probe/weather/landscape_view.h"

namespace mf::probe {
namespace {

using base::json::Value;

// A w × h read-back: every pixel `ground` at depth 0.5, and the pixels `sky_at` says are sky
// coloured `sky` at depth 0.
template <class SkyAt>
std::vector<uint8_t> readback(uint32_t w, uint32_t h, std::array<uint8_t, 3> ground,
                              std::array<uint8_t, 3> sky, SkyAt sky_at) {
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 8);
    for (uint32_t r = 0; r < h; ++r) {
        for (uint32_t c = 0; c < w; ++c) {
            const size_t i = static_cast<size_t>(r) * w + c;
            const bool s = sky_at(r, c);
            const auto& rgb = s ? sky : ground;
            std::memcpy(&out[i * 4], rgb.data(), 3);
            out[i * 4 + 3] = 255;
            const float d = s ? 0.0f : 0.5f;
            std::memcpy(&out[static_cast<size_t>(w) * h * 4 + i * 4], &d, 4);
        }
    }
    return out;
}

TEST(LandscapeView, SamplesSkyHorizonAndWhite) {
    // No sky at all.
    const ViewSample ground =
        sample_view(readback(4, 4, {10, 20, 30}, {}, [](uint32_t, uint32_t) { return false; }), 4, 4);
    EXPECT_EQ(ground.sky_share, 0.0);
    EXPECT_TRUE(ground.sky_luma.empty());
    EXPECT_TRUE(luminance_stats(ground.sky_luma).is_null());
    EXPECT_EQ(ground.horizon_rgb, (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(ground.upper_sky_rgb, (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(ground.ground_luma.size(), 16u);

    // The top 10 of 16 rows are white sky: each column takes the six lowest sky pixels.
    const uint32_t w = 4, h = 16;
    std::vector<uint8_t> img =
        readback(w, h, {0, 0, 0}, {200, 200, 200}, [](uint32_t r, uint32_t) { return r < 10; });
    // Tint the sky rows 4..9 (the six above the ground) so the horizon colour tells them apart.
    for (uint32_t r = 4; r < 10; ++r)
        for (uint32_t c = 0; c < w; ++c)
            img[(r * w + c) * 4 + 2] = 160;
    const ViewSample s = sample_view(img, w, h);
    EXPECT_DOUBLE_EQ(s.sky_share, 40.0 / 64.0);
    EXPECT_EQ(s.horizon_rgb, (std::array<double, 3>{200, 200, 160}));
    EXPECT_EQ(s.upper_sky_rgb, (std::array<double, 3>{200, 200, 200}));
    // Rows 0..7 of the upper half are white (the tinted 4..7 too: spread 40); rows 8, 9 below.
    EXPECT_DOUBLE_EQ(s.white_upper, 32.0 / 32.0);
    EXPECT_DOUBLE_EQ(s.white_lower, 8.0 / 32.0);

    // A column whose lowest pixel is sky takes it and five above it.
    const ViewSample all =
        sample_view(readback(1, 8, {}, {100, 50, 0}, [](uint32_t, uint32_t) { return true; }), 1, 8);
    EXPECT_EQ(all.horizon_rgb, (std::array<double, 3>{100, 50, 0}));
}

TEST(LandscapeView, WhiteNeedsBrightAndGrey) {
    struct Case {
        std::array<uint8_t, 3> rgb;
        bool white;
    };
    for (const Case& c : {Case{{151, 151, 151}, true}, Case{{150, 200, 200}, false},
                          Case{{160, 160, 220}, false}, Case{{160, 160, 219}, true}}) {
        const ViewSample s =
            sample_view(readback(2, 2, c.rgb, {}, [](uint32_t, uint32_t) { return false; }), 2, 2);
        EXPECT_EQ(s.white_upper, c.white ? 1.0 : 0.0) << int(c.rgb[0]) << " " << int(c.rgb[2]);
    }
}

TEST(LandscapeView, LuminanceStatsTruncateTheirIndices) {
    EXPECT_TRUE(luminance_stats({}).is_null());
    EXPECT_EQ(luminance_stats({5, 1, 4, 2, 3}),
              Value(Value::Object{{"mean", 3.0}, {"p5", 1.0}, {"p50", 3.0}, {"p95", 4.0}, {"pixels", 5}}));
    EXPECT_EQ(luminance_stats({7.25}),
              Value(Value::Object{{"mean", 7.3}, {"p5", 7.3}, {"p50", 7.3}, {"p95", 7.3}, {"pixels", 1}}));
    EXPECT_EQ(rounded_rgb(1.25, 2.04, 3.0), Value(Value::Array{1.3, 2.0, 3.0}));
}

TEST(LandscapeView, ChangesAboveFourCount) {
    const std::vector<uint8_t> a{100, 100, 100, 255, 10, 10, 10, 255};
    EXPECT_EQ(compare_images(a, a), Value(Value::Object{{"changed_share", 0.0},
                                                        {"mean_luma_change", 0.0},
                                                        {"max_luma_change", 0.0},
                                                        {"mean_rgb_change", Value::Array{0.0, 0.0, 0.0}}}));
    // Green alone +5 moves the luminance by 3.6: not changed; +5 on every channel by 5.
    std::vector<uint8_t> five = a;
    five[1] += 5;
    for (int k = 0; k < 3; ++k)
        five[4 + k] += 5;
    const Value c = compare_images(a, five);
    EXPECT_EQ(*c.find("changed_share"), Value(0.5));
    EXPECT_EQ(*c.find("max_luma_change"), Value(5.0));
    EXPECT_EQ(*c.find("mean_rgb_change"), Value(Value::Array{5.0, 5.0, 5.0}));
}

TEST(LandscapeView, SkyEffectsBlock) {
    const std::vector<std::byte> b = sky_effects_block(0.75f, 1.0f);
    ASSERT_EQ(b.size(), 65'648u);
    float aurora = 0.0f, rainbow = 0.0f;
    std::memcpy(&aurora, b.data() + 96, 4);
    std::memcpy(&rainbow, b.data() + 100, 4);
    EXPECT_EQ(aurora, 0.75f);
    EXPECT_EQ(rainbow, 1.0f);
    size_t nonzero = 0;
    for (const std::byte x : b)
        nonzero += x != std::byte{0};
    EXPECT_EQ(nonzero, 4u);  // 0.75 and 1.0 have two non-zero bytes each
}

TEST(Paysage, CirrusHeightFollowsTheShaderText) {
    struct Case {
        std::string text;
        std::optional<float> cirrus;
    };
    const Case cases[] = {
        {"const float CIRRUS_BASE=SPACE_START*0.95;\n", 950.0f},
        {"CIRRUS_BASE=SPACE_START*1.5;", 1500.0f},
        {"const float CIRRUS_BASE = SPACE_START * 0.95;", std::nullopt},
        {"CIRRUS_BASE=SPACE_START*;", std::nullopt},
        {"CIRRUS_BASE=SPACE_START*0.95", std::nullopt},  // the number runs to the end of the text
        {"CIRRUS_BASE=SPACE_START*0.9.5;", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cirrus_height(c.text), c.cirrus) << c.text;
}

TEST(Paysage, SunHeightsOfTheDayTable) {
    EXPECT_EQ(sun_heading(985.0f).y, 0.013f);
    EXPECT_EQ(sun_heading(158.0f).y, 1.0f);
    EXPECT_EQ(sun_heading(447.0f).y, -0.082f);
    EXPECT_EQ(sun_heading(708.0f).y, -1.0f);
    EXPECT_EQ(static_cast<double>(sun_heading(985.0f).y), 0.013000000268220901);
    // The horizontal heading is a unit vector while the sun is off the zenith.
    const SunHeading h = sun_heading(1003.0f);
    EXPECT_NEAR(h.horizontal[0] * h.horizontal[0] + h.horizontal[1] * h.horizontal[1], 1.0f, 1e-5f);
}

TEST(Paysage, DecksAgainstTheHeightSurvey) {
    const Value good =
        Value::Object{{"summits", Value::Array{Value::Object{{"height", 612}}}}, {"range_land_pct", 21.5}};
    struct Case {
        const char* what;
        Value survey;
        double summit;
    };
    const Case cases[] = {
        {"a summit", good, 612.0},
        {"no summits", Value::Object{}, 0.0},
        {"empty", Value::Object{{"summits", Value::Array{}}}, 0.0},
        {"no height", Value::Object{{"summits", Value::Array{Value::Object{{"x", 1}}}}}, 0.0},
        {"not an object", Value("odd"), 0.0},
    };
    for (const Case& c : cases) {
        const Value d = cloud_decks(c.survey, 12.0f, 950.0f);
        EXPECT_EQ(*d.find("highest_summit_m"), Value(c.summit)) << c.what;
        EXPECT_EQ(*d.find("cumulus_base_minus_highest_summit_m"), Value(560.0 - c.summit)) << c.what;
        EXPECT_EQ(*d.find("cumulus_over_spawn_m"), Value(548.0)) << c.what;
    }
    const Value d = cloud_decks(good, 12.0f, std::nullopt);
    EXPECT_TRUE(d.find("cirrus_m")->is_null());
    EXPECT_TRUE(d.find("land_over_m_pct")->is_null());
    EXPECT_EQ(*d.find("range_land_pct"), Value(21.5));
    EXPECT_EQ(*d.find("natural_ceiling_m"), Value(760));
}

}  // namespace
}  // namespace mf::probe
