#include "probe/space/moon_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "probe/space/space_views.h"

namespace mf::probe {
namespace {

using base::json::Value;

std::string moon_error(const Result<void>& r) {
    return r ? std::string() : r.error().chain();
}

std::vector<uint8_t> pixels_of(std::initializer_list<std::array<uint8_t, 3>> list) {
    std::vector<uint8_t> out;
    for (const auto& p : list)
        out.insert(out.end(), {p[0], p[1], p[2], 255});
    return out;
}

TEST(MoonWorld, PixelRulesAtTheirLimits) {
    const auto img = pixels_of({
        {11, 11, 13},   // black
        {12, 11, 13},   // not black
        {11, 11, 14},   // not black
        {10, 20, 51},   // earth blue (51 > 10 + 25)
        {26, 20, 51},   // not: 51 is not above 26 + 25
        {40, 31, 70},   // grey: spread 39, green 31
        {40, 30, 40},   // not grey: green 30
        {80, 80, 120},  // not grey: spread 40; earth blue too
    });
    const MoonPixels p = count_moon_pixels(img);
    EXPECT_EQ(p.n, 8u);
    EXPECT_EQ(p.black, 1u);
    EXPECT_EQ(p.earth_blue, 3u);  // the grey one is bluish enough too
    EXPECT_EQ(p.grey, 1u);
    EXPECT_NEAR(p.luma_sum,
                0.2126 * 11 + 0.7152 * 11 + 0.0722 * 13 + 0.2126 * 12 + 0.7152 * 11 + 0.0722 * 13 +
                    0.2126 * 11 + 0.7152 * 11 + 0.0722 * 14 + 0.2126 * 10 + 0.7152 * 20 + 0.0722 * 51 +
                    0.2126 * 26 + 0.7152 * 20 + 0.0722 * 51 + 0.2126 * 40 + 0.7152 * 31 + 0.0722 * 70 +
                    0.2126 * 40 + 0.7152 * 30 + 0.0722 * 40 + 0.2126 * 80 + 0.7152 * 80 + 0.0722 * 120,
                1e-9);
    // Less than one pixel still divides by one.
    const MoonPixels none = count_moon_pixels(std::vector<uint8_t>{1, 2, 3});
    EXPECT_EQ(none.n, 1u);
    EXPECT_EQ(none.black + none.grey + none.earth_blue, 0u);
}

TEST(MoonWorld, TheBandBelowTheHorizon) {
    // 2 columns × 4 rows: ⌊8·4/100⌋ = 0, ⌊30·4/100⌋ = 1, so the band is the single row 2.
    std::vector<uint8_t> rgba(2 * 4 * 4, 200);
    std::vector<float> depth(8, 0.0f);
    rgba[4 * 4] = rgba[4 * 4 + 1] = rgba[4 * 4 + 2] = 0;  // row 2, column 0: black, nothing drawn
    depth[5] = 0.5f;                                      // row 2, column 1: ground
    depth[0] = 0.5f;                                      // row 0: outside the band
    const HorizonBand b = horizon_band(rgba, depth, 2, 4);
    EXPECT_EQ(b.pixels, 2u);
    EXPECT_EQ(b.black, 1u);
    EXPECT_EQ(b.covered, 1u);
    // Three rows or fewer: no band at all.
    const HorizonBand empty = horizon_band(rgba, depth, 2, 3);
    EXPECT_EQ(empty.pixels, 1u);
    EXPECT_EQ(empty.black + empty.covered, 0u);
    // A 100-row view: rows 58 to 79.
    std::vector<uint8_t> tall(100 * 4, 0);
    const HorizonBand t = horizon_band(tall, {}, 1, 100);
    EXPECT_EQ(t.pixels, 22u);
    EXPECT_EQ(t.black, 22u);
}

TEST(MoonWorld, RoundingHalvesAwayFromZero) {
    EXPECT_EQ(rounded(0.0625, 3), Value(0.063));
    EXPECT_EQ(rounded(-0.25, 1), Value(-0.3));
    EXPECT_EQ(rounded(98.94, 1), Value(98.9));
    EXPECT_TRUE(rounded(std::nan(""), 1).is_null());
}

Value survey_of(int64_t low, int64_t high, int names) {
    Value::Object surfaces;
    for (int i = 0; i < names; ++i)
        surfaces["Block" + std::to_string(i)] = Value(uint64_t{1});
    return Value(Value::Object{{"height_range", Value(Value::Array{Value(low), Value(high)})},
                               {"surfaces", Value(std::move(surfaces))}});
}

TEST(MoonWorld, TheChecksAndTheirMessages) {
    EXPECT_TRUE(check_moon_survey(survey_of(-10, 20, 4)));
    EXPECT_EQ(
        moon_error(check_moon_survey(survey_of(-10, 19, 4))).rfind("The Moon is too flat or too plain: {", 0),
        0u);
    EXPECT_FALSE(check_moon_survey(survey_of(-10, 40, 3)));

    const Value landing(Value::Object{{"standing_on", "Regolith"}});
    EXPECT_TRUE(check_moon_landing(landing, true, 0.91f));
    EXPECT_EQ(moon_error(check_moon_landing(landing, true, 0.9f)),
              "The Moon landing must stand on rock: {\"standing_on\":\"Regolith\"}");
    EXPECT_FALSE(check_moon_landing(landing, false, 1.0f));

    const Value low(Value::Object{{"mean_luma", 40.5}});
    const auto high_of = [](Value flat, double round) {
        return Value(Value::Object{{"flat", Value(Value::Object{{"below_horizon_black", std::move(flat)}})},
                                   {"round", Value(Value::Object{{"below_horizon_black", round}})}});
    };
    EXPECT_TRUE(check_moon_views(low, 0.5, 0.5, 0.3, high_of(Value(0.0), 0.2)));
    EXPECT_EQ(moon_error(check_moon_views(low, 0.12, 0.5, 0.3, high_of(Value(0.0), 0.2))),
              "The Moon's ground must fill the low view: {\"mean_luma\":40.5}");
    EXPECT_FALSE(check_moon_views(low, 0.5, 0.12, 0.3, high_of(Value(0.0), 0.2)));
    EXPECT_EQ(moon_error(check_moon_views(low, 0.5, 0.5, 0.05, high_of(Value(0.0), 0.2))),
              "The Moon's sky must be black: {\"mean_luma\":40.5}");
    // The round view must show more than 0.1 more space than the flat one.
    EXPECT_EQ(moon_error(check_moon_views(low, 0.5, 0.5, 0.3, high_of(Value(0.1), 0.2)))
                  .rfind("The round Moon must show space below its horizon: ", 0),
              0u);
    // A flat view without the share asks for more than any share can give.
    EXPECT_FALSE(check_moon_views(low, 0.5, 0.5, 0.3, high_of(Value(nullptr), 1.0)));
}

}  // namespace
}  // namespace mf::probe
