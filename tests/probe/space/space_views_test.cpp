#include "probe/space/space_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "probe/shared/pixels.h"

namespace mf::probe {
namespace {

constexpr float kFov70 = 1.2217305f;

uint64_t count_of(const std::vector<ViewClass>& classes, ViewClass c) {
    return static_cast<uint64_t>(std::count(classes.begin(), classes.end(), c));
}

TEST(SpaceViews, StraightUpAndDownStillClassifyEveryRay) {
    struct Case {
        Vec3f eye, target;
        ViewClass all;
    };
    const Case cases[] = {
        // Far from the sky Moon, straight up from the ground and straight down.
        {{-20000, 100, 20000}, {-20000, 200, 20000}, ViewClass::Sky},
        {{0, 100, 0}, {0, 0, 0}, ViewClass::Planet},
    };
    for (const Case& c : cases) {
        const auto classes = classify_view_rays(c.eye, c.target, kFov70, 16, 10, kHomePlanetRadius);
        ASSERT_EQ(classes.size(), 160u);
        EXPECT_EQ(count_of(classes, c.all), 160u) << c.eye[1] << " → " << c.target[1];
    }
}

TEST(SpaceViews, AnEyeInsideThePlanetSeesNoPlanet) {
    const auto classes = classify_view_rays({0, -10, 0}, {0, -20, 5}, kFov70, 16, 10, kHomePlanetRadius);
    EXPECT_EQ(count_of(classes, ViewClass::Planet), 0u);
    // Straight down from 20 km the horizon dips 45°: the middle is planet, the corners space.
    const auto down = classify_view_rays({0, 20000, 0}, {0, 19000, 0}, kFov70, 17, 11, kHomePlanetRadius);
    EXPECT_EQ(down[5 * 17 + 8], ViewClass::Planet);
    EXPECT_EQ(down[0], ViewClass::Sky);
    EXPECT_EQ(down[17 * 11 - 1], ViewClass::Sky);
}

TEST(SpaceViews, TheMoonAndThePlanetAreFoundWhereTheyHang) {
    // Straight at the sky Moon's centre: its middle ray meets the Moon, a wide part of the view too.
    const Vec3f eye{1700, 6700, -1900};
    const Vec3f centre = kViewMoonCentre;
    const auto classes = classify_view_rays(eye, centre, kFov70, 33, 21, kHomePlanetRadius);
    EXPECT_EQ(classes[10 * 33 + 16], ViewClass::Moon);
    EXPECT_EQ(classes[0], ViewClass::Sky);
    const DiscCoverage toward = disc_coverage(eye, centre, kFov70, 4.0f / 3.0f, 96, kHomePlanetRadius);
    EXPECT_GT(toward.moon, 0.05f);
    // Turned away from it, nothing of the Moon.
    const DiscCoverage away = disc_coverage(eye, {eye[0] * 2 - centre[0], eye[1], eye[2] * 2 - centre[2]},
                                            kFov70, 1.6f, 96, kHomePlanetRadius);
    EXPECT_EQ(away.moon, 0.0f);
    // The orbit view of the space scene looks down on the disc: more than a quarter of the view.
    const DiscCoverage orbit =
        disc_coverage({0, 20000, 6000}, {0, 20000 - 0.75f, 6000 - 0.6f}, kFov70, 1.6f, 96, kHomePlanetRadius);
    EXPECT_GT(orbit.planet, 0.25f);
    EXPECT_LT(orbit.planet, 1.0f);
    // Shares are of the grid's rays: 96 rows by round(1.6 · 96) = 154 columns.
    const auto grid = classify_view_rays({0, 20000, 6000}, {0, 20000 - 0.75f, 6000 - 0.6f}, kFov70, 154, 96,
                                         kHomePlanetRadius);
    EXPECT_FLOAT_EQ(orbit.planet, float(count_of(grid, ViewClass::Planet)) / float(grid.size()));
}

TEST(SpaceViews, ATinyAspectStillCastsOneColumn) {
    const DiscCoverage c = disc_coverage({0, 100, 0}, {0, 0, 0}, kFov70, 0.001f, 96, kHomePlanetRadius);
    EXPECT_EQ(c.planet, 1.0f);
    const auto one = classify_view_rays({0, 2000, 0}, {0, 2000, -1}, kFov70, 1, 96, kHomePlanetRadius);
    const DiscCoverage level =
        disc_coverage({0, 2000, 0}, {0, 2000, -1}, kFov70, 0.004f, 96, kHomePlanetRadius);
    EXPECT_FLOAT_EQ(level.planet, float(count_of(one, ViewClass::Planet)) / 96.0f);
    EXPECT_GT(level.planet, 0.0f);
    EXPECT_LT(level.planet, 1.0f);
}

TEST(SpaceViews, PlanetRadiusShrinksOnlyOverAnEndlessWorld) {
    EXPECT_EQ(view_planet_radius(20000.0f, false), 48000.0f);
    EXPECT_EQ(view_planet_radius(500.0f, true), 48000.0f);
    EXPECT_EQ(view_planet_radius(1000.0f, true), 48000.0f);
    EXPECT_FLOAT_EQ(view_planet_radius(2600.0f, true), 1.0f / 0.00038349521f);
    EXPECT_FLOAT_EQ(view_planet_radius(9000.0f, true), 1.0f / 0.00038349521f);
    const float mid = view_planet_radius(1800.0f, true);  // s = 0.5
    EXPECT_FLOAT_EQ(mid, 1.0f / (0.5f * 0.00036266187f + 0.000020833333f));
}

// A w × h image of one colour, its pixels reachable for edits.
struct Image {
    uint32_t w, h;
    std::vector<uint8_t> rgba;
    Image(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b) : w(width), h(height) {
        for (uint32_t i = 0; i < w * h; ++i)
            rgba.insert(rgba.end(), {r, g, b, 255});
    }
    void set(uint32_t i, uint8_t r, uint8_t g, uint8_t b) {
        rgba[4 * i] = r;
        rgba[4 * i + 1] = g;
        rgba[4 * i + 2] = b;
    }
};

TEST(SpaceViews, ViewMeasuresCountTheirPixels) {
    Image img(4, 8, 0, 0, 0);
    // The top row (h / 8 = 1 row) red.
    for (uint32_t i = 0; i < 4; ++i)
        img.set(i, 200, 0, 0);
    // The lower half: the white limit is above 150 with a spread below 60.
    img.set(16, 151, 151, 151);  // white
    img.set(17, 150, 200, 200);  // min 150: not white
    img.set(18, 151, 210, 151);  // spread 59: white
    img.set(19, 151, 211, 151);  // spread 60: not white
    std::vector<float> depth(32, 0.5f);
    depth[0] = 0.0f;
    depth[1] = kSkyDepthLimit;  // nothing drawn
    depth[2] = 2e-5f;           // drawn
    std::vector<ViewClass> classes(32, ViewClass::Sky);
    classes[16] = ViewClass::Planet;
    const ViewMeasures m = measure_view(img.rgba, depth, 4, 8, classes);
    EXPECT_DOUBLE_EQ(m.sky_pass_share, 2.0 / 32.0);
    EXPECT_DOUBLE_EQ(m.white_share_lower_half, 2.0 / 16.0);
    EXPECT_DOUBLE_EQ(m.top_rows_rgb[0], 200.0);
    EXPECT_DOUBLE_EQ(m.top_rows_rgb[1], 0.0);
    ASSERT_TRUE(m.class_luminance[1]);
    EXPECT_NEAR(*m.class_luminance[1], 151.0, 1e-9);
    EXPECT_FALSE(m.class_luminance[2]);  // no Moon pixel: null in the report
    ASSERT_TRUE(m.class_luminance[0]);
    double sum = 0.0;
    for (uint32_t i = 0; i < 32; ++i)
        sum += pixel_luma(img.rgba[4 * i], img.rgba[4 * i + 1], img.rgba[4 * i + 2]);
    EXPECT_DOUBLE_EQ(m.luminance, sum / 32.0);
    EXPECT_NEAR(pixel_luma(200, 0, 0), 42.52, 1e-9);
}

TEST(SpaceViews, SweepSharesUseTheirOwnLimits) {
    Image img(4, 3, 0, 0, 0);
    img.set(0, 171, 171, 171);  // white
    img.set(1, 170, 200, 200);  // min 170: not white; spread 30: not flat grey
    img.set(2, 171, 210, 171);  // spread 39: white
    img.set(3, 171, 211, 171);  // spread 40: not white
    img.set(4, 100, 100, 113);  // flat grey (spread 13, luma > 60)
    img.set(5, 100, 100, 114);  // spread 14: not flat
    img.set(6, 50, 50, 50);     // luma 50: not grey
    const SweepMeasures m = measure_sweep(img.rgba, 4, 3);
    EXPECT_DOUBLE_EQ(m.white_share, 2.0 / 12.0);
    // The first white pixel is flat grey too (spread below 14).
    EXPECT_DOUBLE_EQ(m.flat_grey_share, 2.0 / 12.0);
    // Bands of one row each, divided by ⌊12 / 3⌋ = 4.
    EXPECT_DOUBLE_EQ(m.bands[0][0], (171.0 + 170 + 171 + 171) / 4.0);
    EXPECT_DOUBLE_EQ(m.bands[1][2], (113.0 + 114 + 50) / 4.0);
    EXPECT_DOUBLE_EQ(m.bands[2][0], 0.0);
}

// One column of grey rows with the given values.
Image column_of(const std::vector<uint8_t>& rows) {
    Image img(1, static_cast<uint32_t>(rows.size()), 0, 0, 0);
    for (uint32_t r = 0; r < rows.size(); ++r)
        img.set(r, rows[r], rows[r], rows[r]);
    return img;
}

TEST(SpaceViews, BandingNeedsSmoothRowsOnBothSides) {
    // 10, 10, 10 | 20, 20, 20: one sharp step between two flat stretches.
    Image step = column_of({10, 10, 10, 20, 20, 20});
    EXPECT_DOUBLE_EQ(measure_sweep(step.rgba, 1, 6).banding_steps_per_1000px, 1000.0 / 6.0);
    // The same step of 10 inside a gradient of 2 a row on either side is not banding.
    Image ramp = column_of({4, 6, 8, 18, 20, 22});
    EXPECT_DOUBLE_EQ(measure_sweep(ramp.rgba, 1, 6).banding_steps_per_1000px, 0.0);
    // A step at row 1 or at the last two rows is outside 2 ≤ r ≤ h − 3.
    Image early = column_of({10, 20, 20, 20, 20, 20});
    EXPECT_DOUBLE_EQ(measure_sweep(early.rgba, 1, 6).banding_steps_per_1000px, 0.0);
    Image late = column_of({10, 10, 10, 10, 10, 20});
    EXPECT_DOUBLE_EQ(measure_sweep(late.rgba, 1, 6).banding_steps_per_1000px, 0.0);
}

TEST(SpaceViews, GridChangeIsZeroForTwinsAndTheMeanColourStepOtherwise) {
    const Image a(64, 40, 30, 60, 90);
    const Image b(64, 40, 36, 60, 90);
    const SweepMeasures ma = measure_sweep(a.rgba, 64, 40);
    ASSERT_EQ(ma.grid.size(), 640u);
    EXPECT_DOUBLE_EQ(ma.grid[0][1], 60.0);  // 2 × 2 pixels a cell, divided by 4
    EXPECT_DOUBLE_EQ(grid_change(ma.grid, measure_sweep(a.rgba, 64, 40).grid), 0.0);
    EXPECT_DOUBLE_EQ(grid_change(ma.grid, measure_sweep(b.rgba, 64, 40).grid), 2.0);
    // Over the cells both grids have, still divided by the full 640.
    ColourGrid half(ma.grid.begin(), ma.grid.begin() + 320);
    EXPECT_DOUBLE_EQ(grid_change(half, measure_sweep(b.rgba, 64, 40).grid), 1.0);
}

TEST(SpaceViews, PixelClassesCountTheirLimits) {
    using base::json::Value;
    Image img(8, 1, 0, 0, 0);
    img.set(0, 11, 11, 13);   // black
    img.set(1, 11, 11, 14);   // not black
    img.set(2, 61, 20, 30);   // warm: 61 > 30 + 30
    img.set(3, 60, 20, 0);    // not warm: red below 61
    img.set(4, 100, 20, 70);  // not warm: 100 is not above 70 + 30
    img.set(5, 35, 51, 20);   // green: 51 > 35 + 15
    img.set(6, 36, 51, 20);   // not green
    img.set(7, 20, 50, 20);   // not green: 50
    const Value c = pixel_classes(img.rgba);
    // Pixel 0 alone is black (the unset pixels are all set above).
    EXPECT_EQ(*c.find("black"), Value(0.125));
    EXPECT_EQ(*c.find("warm"), Value(0.125));
    EXPECT_EQ(*c.find("green"), Value(0.125));
    // An image of exactly 5 % warm pixels reads 0.05.
    Image twenty(20, 1, 0, 0, 0);
    twenty.set(3, 200, 0, 0);
    EXPECT_EQ(*pixel_classes(twenty.rgba).find("warm"), Value(0.05));
    EXPECT_EQ(*pixel_classes(std::vector<uint8_t>{}).find("mean_luma"), Value(0.0));
}

TEST(SpaceViews, ViewRecordReadersFallBack) {
    using base::json::Value;
    const Value views(Value::Object{
        {"a", Value(Value::Object{{"luminance", 12.5}, {"luminance_sky", 3.0}})},
        {"b", Value(Value::Object{{"luminance", Value(nullptr)}, {"luminance_sky", Value(nullptr)}})},
    });
    EXPECT_EQ(view_sky_luminance(views, "a"), 3.0);
    EXPECT_EQ(view_luminance(views, "a"), 12.5);
    EXPECT_EQ(view_sky_luminance(views, "b"), 255.0);
    EXPECT_EQ(view_luminance(views, "b"), 0.0);
    EXPECT_EQ(view_sky_luminance(views, "missing"), 255.0);
}

}  // namespace
}  // namespace mf::probe
