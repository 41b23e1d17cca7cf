#include "ui/map/map_projection.h"

#include <cmath>

#include "base/num.h"
#include "ui/toolkit/painter.h"

namespace mf::ui {
namespace {

// The orthographic image of the ground offset d on a sphere of radius R blocks drawn r points wide;
// none on the hidden half (θ ≥ π/2, or θ > π/2 with `rim_visible`).
std::optional<ImVec2> orthographic(ImVec2 d, float R, ImVec2 centre, float r, bool rim_visible, float still) {
    const float rho = std::sqrt(d.x * d.x + d.y * d.y);
    const float theta = rho / R;
    if (rim_visible ? theta > base::kHalfPi : theta >= base::kHalfPi) return std::nullopt;
    if (!(rho > still)) return centre;
    const float k = r * std::sin(theta) / rho;
    return ImVec2{centre.x + k * d.x, centre.y + k * d.y};
}

ImVec2 sphere_inverse(ImVec2 q, ImVec2 c, float R, float period) {
    const float g = std::sqrt(q.x * q.x + q.y * q.y);
    const float theta = std::asin(std::min(g, 1.0f));
    const float k = g > 1e-6f ? theta * R / g : 0.0f;
    return {wrap_offset(c.x + k * q.x, period), wrap_offset(c.y + k * q.y, period)};
}

}  // namespace

float wrap_offset(float v, float period) {
    float m = std::fmod(v + period / 2.0f, period);
    if (m < 0.0f) m += std::fabs(period);
    const float out = m - period / 2.0f;
    // fmod of a value just below zero can round up to the full period.
    return out >= period / 2.0f ? out - period : out;
}

ImVec2 sphere_project(const MapProjection& p, float x, float z) {
    if (!p.sphere)
        return {p.screen_centre.x + p.scale * (x - p.view_centre.x),
                p.screen_centre.y + p.scale * (z - p.view_centre.y)};
    const float C = float(p.circumference);
    const ImVec2 d{wrap_offset(x - p.view_centre.x, C), wrap_offset(z - p.view_centre.y, C)};
    return orthographic(d, C / base::kTwoPi, p.screen_centre, p.radius, false, 1e-6f).value_or(kHiddenPoint);
}

ImVec2 sphere_unproject(const MapProjection& p, ImVec2 screen) {
    if (!p.sphere)
        return {p.view_centre.x + (screen.x - p.screen_centre.x) / p.scale,
                p.view_centre.y + (screen.y - p.screen_centre.y) / p.scale};
    const ImVec2 q{(screen.x - p.screen_centre.x) / p.radius, (screen.y - p.screen_centre.y) / p.radius};
    if (!(q.x * q.x + q.y * q.y < 1.0f)) return p.view_centre;
    const float C = float(p.circumference);
    return sphere_inverse(q, p.view_centre, C / base::kTwoPi, C);
}

std::vector<std::pair<bool, ImVec2>> sphere_grid_points(const MapProjection& p, ImVec2 origin, float step,
                                                        int n) {
    std::vector<std::pair<bool, ImVec2>> out;
    out.reserve(size_t((n + 1) * (n + 1)));
    const float C = float(p.circumference);
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            const float x = origin.x + float(j) * step, z = origin.y + float(i) * step;
            const ImVec2 d{wrap_offset(x - p.view_centre.x, C), wrap_offset(z - p.view_centre.y, C)};
            const auto q = orthographic(d, C / base::kTwoPi, p.screen_centre, p.radius, false, 1e-6f);
            out.emplace_back(q.has_value(), q.value_or(kHiddenPoint));
        }
    return out;
}

std::optional<ImVec2> wrap_globe_project(const GlobeView& g, float x, float z) {
    const float C = float(kWrapPeriod);
    const ImVec2 d{wrap_offset(x - g.view_centre.x, C), wrap_offset(z - g.view_centre.y, C)};
    return orthographic(d, kWrapGlobeRadius, g.screen_centre, g.radius, true, 0.001f);
}

std::optional<ImVec2> wrap_globe_unproject(const GlobeView& g, ImVec2 screen) {
    const ImVec2 q{(screen.x - g.screen_centre.x) / g.radius, (screen.y - g.screen_centre.y) / g.radius};
    if (!(q.x * q.x + q.y * q.y <= 1.0f)) return std::nullopt;
    return sphere_inverse(q, g.view_centre, kWrapGlobeRadius, float(kWrapPeriod));
}

void wrap_globe_segment(const GlobeView& g, const Painter& p, ImVec2 from, ImVec2 to, float width,
                        Rgba color) {
    const float C = float(kWrapPeriod);
    const ImVec2 m{wrap_offset(to.x - from.x, C), wrap_offset(to.y - from.y, C)};
    std::optional<ImVec2> previous;
    for (int i = 0; i <= 48; ++i) {
        const float t = float(i) / 48.0f;
        const auto q = wrap_globe_project(g, from.x + t * m.x, from.y + t * m.y);
        if (q && previous && i > 0 && i % 2 == 0) p.segment(*previous, *q, width, color);
        previous = q;
    }
}

}  // namespace mf::ui
