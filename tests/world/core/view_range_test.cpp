#include "world/core/view_range.h"

#include <gtest/gtest.h>

#include <climits>
#include <string_view>

#include "world/core/detail_level.h"

namespace mf::world {
namespace {

// The one table of far distances, at its steps and their edges, and the streamed distance.
TEST(ViewRange, FarDistanceTableAndViewDistance) {
    const std::pair<int32_t, float> cases[] = {
        {-3, 672.0f},  {4, 672.0f},   {5, 784.0f},   {6, 896.0f},   {7, 1120.0f},  {8, 1344.0f},
        {9, 1696.0f},  {10, 2048.0f}, {11, 2560.0f}, {12, 3072.0f}, {13, 4096.0f}, {14, 4096.0f},
        {15, 5120.0f}, {16, 5120.0f}, {17, 6400.0f}, {20, 6400.0f}, {21, 8192.0f}, {40, 8192.0f}};
    for (const auto& [radius, far] : cases) {
        EXPECT_EQ(far_distance_of(radius), far) << radius;
        EXPECT_EQ(view_range_of(radius).far_distance, far) << radius;
        EXPECT_EQ(view_range_of(radius).radius, radius);
    }
    EXPECT_FLOAT_EQ(view_distance_of(12), 283.92f);
    EXPECT_FLOAT_EQ(view_distance_of(4), 91.92f);
    EXPECT_EQ(view_range_of(5).view_distance, view_distance_of(5));
}

// The view distance's one record: the streamed range, a stored value's snap up to a preset and
// the preset nearest a value (the lower on a tie), at the range's ends and between presets.
TEST(ViewSetting, RangeSnapAndNearestPreset) {
    struct Case {
        int32_t radius;
        int32_t clamped;
        int32_t snapped;
        size_t nearest;
    };
    const Case cases[] = {{INT32_MIN, 1, 4, 0}, {0, 1, 4, 0},    {1, 1, 4, 0},          {4, 4, 4, 0},
                          {5, 5, 6, 0},         {7, 7, 8, 1},    {9, 9, 10, 2},         {13, 13, 16, 4},
                          {14, 14, 16, 4},      {15, 15, 16, 5}, {22, 22, 24, 6},       {23, 23, 24, 7},
                          {24, 24, 24, 7},      {25, 24, 24, 7}, {INT32_MAX, 24, 24, 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(clamp_view_radius(c.radius), c.clamped) << c.radius;
        EXPECT_EQ(view_preset_at_or_above(c.radius), c.snapped) << c.radius;
        EXPECT_EQ(nearest_view_preset(c.radius), c.nearest) << c.radius;
    }
    // Every preset is its own snap and nearest; the default is one of them, inside the range.
    for (size_t i = 0; i < kViewPresets.size(); ++i) {
        EXPECT_EQ(view_preset_at_or_above(kViewPresets[i].radius), kViewPresets[i].radius);
        EXPECT_EQ(nearest_view_preset(kViewPresets[i].radius), i);
    }
    EXPECT_EQ(view_preset_at_or_above(kDefaultViewRadius), kDefaultViewRadius);
    EXPECT_EQ(ViewRange{}, view_range_of(kDefaultViewRadius));
}

// The detail level's one record: the clamp, and each level's factor and name.
TEST(DetailSetting, ClampFactorsAndNames) {
    struct Case {
        uint8_t level;
        uint8_t clamped;
        float factor;
        std::string_view name;
    };
    for (const Case& c : {Case{0, 0, 1.0f, "Low"}, Case{1, 1, 1.6f, "Normal"}, Case{2, 2, 2.2f, "High"},
                          Case{3, 3, 3.0f, "Ultra"}, Case{4, 4, 4.0f, "Extreme"}, Case{5, 5, 5.0f, "Max"},
                          Case{6, 5, 5.0f, "Max"}, Case{255, 5, 5.0f, "Max"}}) {
        EXPECT_EQ(clamp_detail_level(c.level), c.clamped) << int(c.level);
        EXPECT_EQ(detail_factor_of(c.level), c.factor) << int(c.level);
        EXPECT_EQ(detail_name(c.level), c.name) << int(c.level);
    }
    EXPECT_EQ(detail_factor_of(kDefaultDetailLevel), 1.6f);
}

}  // namespace
}  // namespace mf::world
