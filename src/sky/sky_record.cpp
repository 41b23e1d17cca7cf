#include "sky/sky_record.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mf::sky {

namespace {

constexpr std::array<std::array<float, 4>, kWeatherKinds> kBlendTargets{{
    {0.02f, 0.0f, 0.0f, 0.0f},
    {0.25f, 0.0f, 0.0f, 0.0f},
    {0.85f, 0.0f, 0.12f, 0.0f},
    {0.85f, 0.85f, 0.35f, 0.0f},
    {1.0f, 1.0f, 0.65f, 1.0f},
    {0.45f, 0.0f, 0.95f, 0.0f},
    {0.72f, 0.38f, 0.2f, 0.0f},
    {0.9f, 0.62f, 0.4f, 0.0f},
}};

double fraction(double v) {
    const double f = v - std::floor(v);
    return f >= 1.0 ? 0.0 : f;
}

}  // namespace

std::array<float, 4> blend_target(WeatherKind kind) {
    const auto i = static_cast<size_t>(kind);
    return i < kBlendTargets.size() ? kBlendTargets[i] : kBlendTargets[0];
}

void advance_sky(Stored& sky, double step) {
    if (!sky.paused) {
        sky.solar += step;
        if (sky.solar >= 1440.0) {
            if (sky.day < std::numeric_limits<uint32_t>::max()) ++sky.day;
            sky.solar = fraction(sky.solar / 1440.0) * 1440.0;
        }
    }
    const std::array<float, 4> target = blend_target(sky.weather);
    const float k = 1.0f - std::exp(-static_cast<float>(step) / std::max(sky.fade, 0.05f));
    for (size_t i = 0; i < 4; ++i) {
        float& b = sky.blend[i];
        b += k * (target[i] - b);
        if (std::abs(target[i] - b) < 0.0002f) b = target[i];
    }
}

uint16_t clock_minutes(double solar) {
    const double m = std::floor(fraction(solar / 1440.0 + kClockOffset) * 1440.0 + 1e-8);
    return static_cast<uint16_t>(static_cast<int64_t>(std::clamp(m, 0.0, 65535.0)) % 1440);
}

double solar_for_clock(double minutes) {
    return fraction(minutes / 1440.0 - kClockOffset) * 1440.0;
}

float renderer_clock(double solar) {
    return static_cast<float>(solar / 1440.0 * 1100.0);
}

uint8_t moon_phase(double solar, uint32_t day) {
    const double p = fraction((solar / 1440.0 + day) * 0.125 + 0.32);
    return static_cast<uint8_t>(static_cast<int64_t>(std::floor(p * 8.0 + 0.5)) % 8);
}

std::string_view moon_phase_name(uint8_t phase) {
    static constexpr std::array<std::string_view, 8> names{
        "new moon",  "waxing crescent", "first quarter", "waxing gibbous",
        "full moon", "waning gibbous",  "last quarter",  "waning crescent"};
    return names[phase % 8];
}

}  // namespace mf::sky
