#include "probe/water/underwater.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mf::probe {
namespace {

using base::json::Value;

Value views_of(double shallow, double deep, double lantern) {
    auto grey = [](double l) {
        Value::Object o;
        o.emplace("mean_rgb", Value(Value::Array{Value(l), Value(l), Value(l)}));
        return Value(std::move(o));
    };
    Value::Object v;
    v.emplace("underwater-shallow", grey(shallow));
    v.emplace("underwater-deep", grey(deep));
    v.emplace("underwater-deep-lantern", grey(lantern));
    return Value(std::move(v));
}

TEST(Underwater, TheDeepestOceanColumnAroundTheSpot) {
    // No ocean below 3 (land lower still): the spot itself, floor 3.
    const DeepSpot flat = deepest_sea_floor({10.5f, -4.0f, 20.5f}, [](int32_t x, int32_t) {
        return x == 2 ? SeaColumn{-20, false} : SeaColumn{3, true};
    });
    EXPECT_EQ(flat.floor, 3);
    EXPECT_EQ(flat.at, (std::array<float, 2>{10.5f, 20.5f}));
    // Land never counts, however low; the first column to reach a new lowest height wins ties.
    const DeepSpot deep = deepest_sea_floor({0.0f, -4.0f, 0.0f}, [](int32_t x, int32_t z) {
        if (x == -160 && z == -160) return SeaColumn{-40, false};
        if (z == 16 && (x == 8 || x == -8)) return SeaColumn{-12, true};
        return SeaColumn{-3, true};
    });
    EXPECT_EQ(deep.floor, -12);
    EXPECT_EQ(deep.at, (std::array<float, 2>{-8.0f, 16.0f}));
    // Columns are floored from the float sums.
    int32_t first_x = 0, first_z = 0;
    bool seen = false;
    deepest_sea_floor({0.5f, 0.0f, -0.5f}, [&](int32_t x, int32_t z) {
        if (!seen) first_x = x, first_z = z, seen = true;
        return SeaColumn{0, false};
    });
    EXPECT_EQ(first_x, -160);
    EXPECT_EQ(first_z, -161);
    EXPECT_EQ(deep_eye_height(-10), -7.0f);
    EXPECT_EQ(deep_eye_height(-1), 1.4f);
    EXPECT_EQ(deep_eye_height(3), 1.4f);
}

TEST(Underwater, TheDerivedValues) {
    struct Case {
        double shallow, deep, lantern;
        bool darker;
        double gain;
        bool lit;
    };
    const Case cases[] = {
        {40.0, 20.0, 30.0, true, 1.5, true},
        {20.0, 20.0, 22.8, false, 1.14, false},  // equal lumas; a gain just under 1.15
        {20.0, 10.0, 11.6, true, 1.16, true},
        {10.0, 0.05, 0.2, true, 2.0, true},  // a deep luma under 0.1 divides by 0.1
        {10.0, 20.0, 20.0, false, 1.0, false},
    };
    for (const Case& c : cases) {
        const Value s = underwater_summary(views_of(c.shallow, c.deep, c.lantern), -9);
        EXPECT_EQ(std::get<bool>(s.find("deep_is_darker")->data), c.darker) << c.deep;
        EXPECT_NEAR(std::get<double>(s.find("lantern_luma_gain")->data), c.gain, 1e-9) << c.deep;
        EXPECT_EQ(std::get<bool>(s.find("lantern_lights_the_deep")->data), c.lit) << c.deep;
        EXPECT_EQ(base::json::to_compact(*s.find("deep_floor_y")), "-9");
    }
    // A missing view or part counts as 0.
    EXPECT_EQ(view_luma(views_of(1, 2, 3), "underwater-snell-window"), 0.0);
    EXPECT_NEAR(view_luma(views_of(100, 2, 3), "underwater-shallow"), 100.0, 1e-9);
    std::string keys;
    const Value summary = underwater_summary(views_of(1, 2, 3), 3);
    for (const auto& [k, v] : *summary.as_object())
        keys += k + " ";
    EXPECT_EQ(keys, "deep_floor_y deep_is_darker lantern_lights_the_deep lantern_luma_gain views ");
}

}  // namespace
}  // namespace mf::probe
