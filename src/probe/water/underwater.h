#pragma once
// The underwater scene: the sea photographed from below its surface near the ocean spot, at the
// deepest sea floor around it, the same deep place lit by a lantern beside the camera, and a steep
// look up at the window of light in the surface; the mean colour of each picture, whether the deep
// view is darker and how much the lantern brightens it. Only errors of its services end it.
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "base/error.h"
#include "base/json.h"
#include "probe/shared/context.h"

namespace mf::probe {

// The deepest ocean column around the point, every 8 blocks out to 160 each way: its place and
// its surface height; the point itself with height 3 when none lies below 3. `column` answers a
// column's surface height and whether it is ocean.
struct DeepSpot {
    std::array<float, 2> at{};
    int32_t floor = 3;
};
struct SeaColumn {
    int32_t height = 0;
    bool ocean = false;
};
DeepSpot deepest_sea_floor(const std::array<float, 3>& point,
                           const std::function<SeaColumn(int32_t x, int32_t z)>& column);

// The deep eye's height: three above the floor, at most 1.4 (just under the surface at 3).
float deep_eye_height(int32_t floor);

// 0.2126 R + 0.7152 G + 0.0722 B of the view's "mean_rgb" (a missing or non-number part as 0).
double view_luma(const base::json::Value& views, std::string_view name);

// The derived values over the four views: {"deep_floor_y", "views", "deep_is_darker",
// "lantern_luma_gain", "lantern_lights_the_deep"}.
base::json::Value underwater_summary(base::json::Value views, int32_t floor);

// Renders the four views around the ocean spot `point` (x, surface height, z).
Result<base::json::Value> run_underwater_probe(ProbeContext& ctx, const std::array<float, 3>& point);

}  // namespace mf::probe
