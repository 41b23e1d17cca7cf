#pragma once
// The weather scene: sixteen fixed views around the spawn (a valley at eye height, a coast seen
// from a raised point behind the spawn, three night views up at the sky), each under its own time
// of day and weather, saved as shots and measured: brightness, colour, the texture of distant
// terrain and the HDR meter; the weather views of the coast must differ from the clear coast.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "probe/shared/context.h"

namespace mf::probe {

struct WeatherView {
    std::string name;  // also the shot's file name and the view's key
    std::array<float, 3> eye{};
    std::array<float, 3> direction{};  // the target is eye + direction
    float time = 0.0f;                 // the sky clock (a day is 1100)
    std::array<float, 4> weather{};    // overcast, rain, fog, storm
};

// The sixteen views in the order they run, placed from the spawn and the spawn heading (hx, hz).
std::vector<WeatherView> weather_views(const std::array<float, 3>& spawn, std::pair<float, float> heading);

// Whether the camera meter's four values are usable: m0 finite, m1 > 0 and m3 at least 768.
bool meter_valid(const std::array<float, 4>& meter);

// The view's object without its comparison: "exposure", "mean", "median", "coverage",
// "mean_rgb", "mean_chroma" and, when some pixel's cross of five depths all lie 200 to 700 m
// away, "distant_terrain". `readback` holds the colour image then one depth float a pixel
// (reversed, 0.043 / d metres); a depth plane shorter than the image counts as no depth.
base::json::Value weather_view_measures(std::span<const uint8_t> readback, uint32_t width, uint32_t height,
                                        const std::array<float, 4>& meter, double coverage);

// The mean absolute channel difference of `image` from the clear `reference` over the pixels both
// hold, divided by the three channels of all `pixels`.
double difference_from_clear(std::span<const uint8_t> image, std::span<const uint8_t> reference,
                             uint64_t pixels);

// Whether a weather view of the coast differs enough from the clear coast: above 3.0 (a NaN never).
bool weather_front_changed(double difference);

// The views that are measured against "coast-morning".
bool compared_with_clear(std::string_view name);

// Renders, saves and measures the sixteen views with the context's renderer around the spawn;
// the sky override is cleared after the last.
Result<base::json::Value> run_weather_probe(ProbeContext& ctx);

}  // namespace mf::probe
