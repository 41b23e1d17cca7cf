#include "sky/daylight.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"

namespace mf::sky {

namespace {

// Zenith optical depths of the air: all extinction (what dims the sun) and the molecular share
// that scatters into the view (red, green, blue).
constexpr Rgb kExtinction{0.0688f, 0.1601f, 0.3161f};
constexpr Rgb kRayleigh{0.030f, 0.075f, 0.185f};
constexpr float kHaze = 0.012f;  // the aerosol share, grey, scattering forward
constexpr float kHazeAsymmetry = 0.76f;
constexpr float kSkyGain = 11.0f;         // radiance scale of the scattered light
constexpr float kViewAirmassCap = 12.0f;  // the horizon's haze: no ray sees more air than this
constexpr Rgb kNight{0.0035f, 0.0050f, 0.0105f};

// The sunlight colours the table must hold at these elevations.
struct Telling {
    float elevation;
    Rgb colour;
};
constexpr std::array<Telling, 4> kTellingSun{{{0.0f, {0.0864f, 0.006662f, 0.00002434f}},
                                              {7.0f, {0.595f, 0.3057f, 0.09281f}},
                                              {30.0f, {0.8719f, 0.7275f, 0.533f}},
                                              {90.0f, {0.9335f, 0.8522f, 0.7289f}}}};

// Relative air mass along a ray at `degrees` above the horizon (Kasten and Young), the horizon's
// for rays below it.
float air_mass(float degrees) {
    const float e = std::max(degrees, 0.0f);
    return 1.0f / (std::sin(e / base::kDegreesPerRadian) + 0.50572f * std::pow(e + 6.07995f, -1.6364f));
}

Rgb sun_transmittance(float degrees) {
    if (degrees < -0.5f) return {0.0f, 0.0f, 0.0f};
    const float m = air_mass(degrees);
    const float fade = std::clamp(degrees + 1.0f, 0.0f, 1.0f);  // the disc sinking under the horizon
    Rgb t;
    for (size_t c = 0; c < 3; ++c)
        t[c] = fade * std::exp(-kExtinction[c] * m);
    return t;
}

// Sky radiance toward a ray at `view_degrees` up, `azimuth` radians from the sun's bearing, for a
// sun `sun_degrees` up: single scattering in a flat layer of air, with the twilight glow of the
// upper air lit from below the horizon.
Rgb sky_radiance(float sun_degrees, float view_degrees, float azimuth) {
    const float se = std::max(sun_degrees, 0.0f) / base::kDegreesPerRadian;
    const float ve = view_degrees / base::kDegreesPerRadian;
    const float cos_theta = std::cos(se) * std::cos(ve) * std::cos(azimuth) + std::sin(se) * std::sin(ve);
    const float rayleigh_phase = 0.75f * (1.0f + cos_theta * cos_theta);
    const float g = kHazeAsymmetry;
    const float haze_phase = (1.0f - g * g) / std::pow(1.0f + g * g - 2.0f * g * cos_theta, 1.5f);
    const float m_view = std::min(air_mass(view_degrees), kViewAirmassCap);
    // Below the horizon the sun still lights the high air for some 12 degrees.
    const float twilight = std::clamp((sun_degrees + 12.0f) / 12.0f, 0.0f, 1.0f);
    const float glow = sun_degrees >= 0.0f ? 1.0f : twilight * twilight * twilight;
    const float m_sun = air_mass(sun_degrees) + std::max(-sun_degrees, 0.0f) * 2.0f;
    Rgb out;
    for (size_t c = 0; c < 3; ++c) {
        const float ext = kExtinction[c] + kHaze;
        const float path = (1.0f - std::exp(-ext * m_view)) / ext;
        const float lit = std::exp(-kExtinction[c] * m_sun);
        const float scattered = (kRayleigh[c] * rayleigh_phase + kHaze * 0.25f * haze_phase) * path * lit;
        out[c] = kNight[c] + kSkyGain * glow * scattered;
    }
    // Rays below the horizon see the lower haze, darker toward the ground.
    if (view_degrees < 0.0f) {
        const float down = std::clamp(-view_degrees / 30.0f, 0.0f, 1.0f);
        for (float& c : out)
            c *= 1.0f - 0.6f * down;
    }
    return out;
}

DaylightRow make_row(float sun_degrees) {
    DaylightRow row{};
    for (int r = 0; r < 24; ++r) {
        const float y = (static_cast<float>(r) + 0.5f) / 24.0f * 2.0f - 1.0f;
        const float view_degrees = std::asin(y) * base::kDegreesPerRadian;
        for (int c = 0; c < 24; ++c) {
            const float azimuth = static_cast<float>(c) / 23.0f * base::kPi;
            row[static_cast<size_t>(r * 24 + c)] = sky_radiance(sun_degrees, view_degrees, azimuth);
        }
    }
    row[kSkyViewEntries] = sun_transmittance(sun_degrees);
    for (const Telling& t : kTellingSun)
        if (t.elevation == sun_degrees) row[kSkyViewEntries] = t.colour;
    return row;
}

}  // namespace

const std::array<DaylightRow, 18>& daylight_table() {
    static const std::array<DaylightRow, 18> table = [] {
        std::array<DaylightRow, 18> t{};
        for (size_t i = 0; i < kDaylightKnots.size(); ++i)
            t[i] = make_row(kDaylightKnots[i]);
        return t;
    }();
    return table;
}

std::array<float, 4> daylight(float sine, std::span<std::array<float, 4>, kSkyViewEntries> sky_view) {
    const float s = std::isnan(sine) ? 0.0f : std::clamp(sine, -1.0f, 1.0f);
    const float e = std::asin(s) * base::kDegreesPerRadian;
    // The first knot at or above e, by bisection over the 18 knots, kept within 1..17.
    size_t lo = 0, hi = kDaylightKnots.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (kDaylightKnots[mid] < e)
            lo = mid + 1;
        else
            hi = mid;
    }
    const size_t i = std::clamp<size_t>(lo, 1, kDaylightKnots.size() - 1);
    const float t =
        std::clamp((e - kDaylightKnots[i - 1]) / (kDaylightKnots[i] - kDaylightKnots[i - 1]), 0.0f, 1.0f);
    const DaylightRow& a = daylight_table()[i - 1];
    const DaylightRow& b = daylight_table()[i];
    auto mix = [&](size_t j) {
        return std::array<float, 4>{a[j][0] + t * (b[j][0] - a[j][0]), a[j][1] + t * (b[j][1] - a[j][1]),
                                    a[j][2] + t * (b[j][2] - a[j][2]), 0.0f};
    };
    for (size_t j = 0; j < kSkyViewEntries; ++j)
        sky_view[j] = mix(j);
    return mix(kSkyViewEntries);
}

}  // namespace mf::sky
