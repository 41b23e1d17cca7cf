#include "probe/space/space_views.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "probe/shared/pixels.h"

namespace mf::probe {
namespace {

Vec3f sub(Vec3f a, Vec3f b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

float dot(Vec3f a, Vec3f b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec3f cross(Vec3f a, Vec3f b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The unit vector, or none when its reciprocal length is zero, infinite or not a number.
std::optional<Vec3f> unit(Vec3f v) {
    const float inv = 1.0f / std::sqrt(dot(v, v));
    if (!std::isfinite(inv) || inv == 0.0f) return std::nullopt;
    return Vec3f{v[0] * inv, v[1] * inv, v[2] * inv};
}

struct Rgb {
    uint8_t r, g, b;
};

Rgb pixel(std::span<const uint8_t> rgba, size_t i) {
    return {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]};
}

int spread(Rgb p) {
    return std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b});
}

}  // namespace

float view_planet_radius(float eye_y, bool endless_biomes) {
    if (!endless_biomes) return kHomePlanetRadius;
    const float t = std::clamp((eye_y - 1000.0f) / 1600.0f, 0.0f, 1.0f);
    const float s = t * t * (3.0f - 2.0f * t);
    return 1.0f / (s * 0.00036266187f + 0.000020833333f);
}

std::vector<ViewClass> classify_view_rays(Vec3f eye, Vec3f target, float fov_y, uint32_t columns,
                                          uint32_t rows, float radius) {
    std::vector<ViewClass> out;
    out.reserve(uint64_t{columns} * rows);
    const Vec3f f = unit(sub(target, eye)).value_or(Vec3f{0.0f, 0.0f, -1.0f});
    // Straight up or down the cross product with y vanishes: any right then does.
    const Vec3f right = unit(Vec3f{-f[2], 0.0f, f[0]}).value_or(Vec3f{1.0f, 0.0f, 0.0f});
    const Vec3f up = cross(right, f);
    const float t = std::tan(fov_y / 2.0f);
    const float aspect = float(columns) / float(rows);
    const float lifted = radius + eye[1];
    const Vec3f o = sub(eye, kViewMoonCentre);
    const float e = kViewMoonRadiusSquared - dot(o, o);
    for (uint32_t j = 0; j < rows; ++j) {
        const float b = (1.0f - (float(j) + 0.5f) / float(rows) * 2.0f) * t;
        for (uint32_t k = 0; k < columns; ++k) {
            const float a = ((float(k) + 0.5f) / float(columns) * 2.0f - 1.0f) * t * aspect;
            const Vec3f raw{f[0] + a * right[0] + b * up[0], f[1] + a * right[1] + b * up[1],
                            f[2] + a * right[2] + b * up[2]};
            const Vec3f d = unit(raw).value_or(f);
            const float p = d[1] * lifted;
            const float q = p * p + radius * radius - lifted * lifted;
            std::optional<float> tp;
            if (q >= 0.0f) {
                const float hit = -p - std::sqrt(q);
                if (hit > 0.0f) tp = hit;
            }
            const float m = dot(d, o);
            const float disc = m * m + e;
            bool moon = false;
            if (disc >= 0.0f) {
                const float tm = -m - std::sqrt(disc);
                moon = tm > 0.0f && (!tp || *tp > tm);
            }
            out.push_back(moon ? ViewClass::Moon : tp ? ViewClass::Planet : ViewClass::Sky);
        }
    }
    return out;
}

DiscCoverage disc_coverage(Vec3f eye, Vec3f target, float fov_y, float aspect, uint32_t rows, float radius) {
    const float wanted = std::round(aspect * float(rows));
    const uint32_t columns = wanted >= 1.0f ? static_cast<uint32_t>(wanted) : 1u;
    const std::vector<ViewClass> classes = classify_view_rays(eye, target, fov_y, columns, rows, radius);
    if (classes.empty()) return {};
    uint64_t planet = 0, moon = 0;
    for (const ViewClass c : classes) {
        planet += c == ViewClass::Planet ? 1 : 0;
        moon += c == ViewClass::Moon ? 1 : 0;
    }
    const float n = float(classes.size());
    return {float(planet) / n, float(moon) / n};
}

ViewMeasures measure_view(std::span<const uint8_t> rgba, std::span<const float> depth, uint32_t width,
                          uint32_t height, std::span<const ViewClass> classes) {
    ViewMeasures m;
    const size_t n = std::min<size_t>(uint64_t{width} * height, rgba.size() / 4);
    if (n == 0) return m;
    double sum = 0.0;
    std::array<double, 3> class_sum{};
    std::array<uint64_t, 3> class_count{};
    for (size_t i = 0; i < n; ++i) {
        const Rgb p = pixel(rgba, i);
        const double l = pixel_luma(p.r, p.g, p.b);
        sum += l;
        if (i < classes.size()) {
            const auto c = static_cast<size_t>(classes[i]);
            class_sum[c] += l;
            ++class_count[c];
        }
    }
    m.luminance = sum / double(n);
    uint64_t sky = 0;
    const size_t depths = std::min(n, depth.size());
    for (size_t i = 0; i < depths; ++i)
        sky += depth[i] <= kSkyDepthLimit ? 1 : 0;
    m.sky_pass_share = double(sky) / double(n);
    for (size_t c = 0; c < 3; ++c)
        if (class_count[c] > 0) m.class_luminance[c] = class_sum[c] / double(class_count[c]);
    uint64_t white = 0;
    for (size_t i = n / 2; i < n; ++i) {
        const Rgb p = pixel(rgba, i);
        white += std::min({p.r, p.g, p.b}) > 150 && spread(p) < 60 ? 1 : 0;
    }
    m.white_share_lower_half = double(white) / double(n - n / 2);
    const uint64_t top_rows = height / 8;
    if (top_rows > 0 && width > 0) {
        std::array<double, 3> rgb{};
        for (size_t i = 0; i < std::min<size_t>(top_rows * width, n); ++i) {
            const Rgb p = pixel(rgba, i);
            rgb[0] += p.r;
            rgb[1] += p.g;
            rgb[2] += p.b;
        }
        for (double& v : rgb)
            v /= double(top_rows * width);
        m.top_rows_rgb = rgb;
    }
    return m;
}

SweepMeasures measure_sweep(std::span<const uint8_t> rgba, uint32_t width, uint32_t height) {
    SweepMeasures m;
    const size_t n = std::min<size_t>(uint64_t{width} * height, rgba.size() / 4);
    m.grid.assign(kSweepGridColumns * kSweepGridRows, {0.0, 0.0, 0.0});
    if (n == 0 || width == 0) return m;
    const auto luma = [&](size_t r, size_t c) {
        const Rgb p = pixel(rgba, r * width + c);
        return pixel_luma(p.r, p.g, p.b);
    };
    const size_t rows = n / width;
    uint64_t white = 0, grey = 0, steps = 0;
    std::array<std::array<double, 3>, 3> bands{};
    for (size_t r = 0; r < rows; ++r) {
        const size_t band = std::min<size_t>(3 * r / height, 2);
        for (size_t c = 0; c < width; ++c) {
            const Rgb p = pixel(rgba, r * width + c);
            bands[band][0] += p.r;
            bands[band][1] += p.g;
            bands[band][2] += p.b;
            const int lo = std::min({p.r, p.g, p.b});
            white += lo > 170 && spread(p) < 40 ? 1 : 0;
            grey += spread(p) < 14 && pixel_luma(p.r, p.g, p.b) > 60.0 ? 1 : 0;
            // A sharp step between two smooth stretches of a gradient.
            if (r >= 2 && r + 3 <= height && r + 1 < rows) {
                const double here = luma(r, c), above = luma(r - 1, c);
                if (std::abs(here - above) >= 5.0 && std::abs(above - luma(r - 2, c)) < 1.5 &&
                    std::abs(luma(r + 1, c) - here) < 1.5)
                    ++steps;
            }
        }
    }
    const double third = double(n / 3);
    for (size_t b = 0; b < 3; ++b)
        for (size_t k = 0; k < 3; ++k)
            m.bands[b][k] = third > 0.0 ? bands[b][k] / third : 0.0;
    m.white_share = double(white) / double(n);
    m.flat_grey_share = double(grey) / double(n);
    m.banding_steps_per_1000px = double(steps) * 1000.0 / double(n);
    const double cell = double(width / kSweepGridColumns) * double(height / kSweepGridRows);
    for (size_t r = 0; r < rows; ++r)
        for (size_t c = 0; c < width; ++c) {
            const size_t at =
                (kSweepGridRows * r / height) * kSweepGridColumns + kSweepGridColumns * c / width;
            const Rgb p = pixel(rgba, r * width + c);
            m.grid[at][0] += p.r;
            m.grid[at][1] += p.g;
            m.grid[at][2] += p.b;
        }
    for (auto& g : m.grid)
        for (double& v : g)
            v = cell > 0.0 ? v / cell : 0.0;
    return m;
}

double grid_change(const ColourGrid& a, const ColourGrid& b) {
    double sum = 0.0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        sum +=
            (std::abs(a[i][0] - b[i][0]) + std::abs(a[i][1] - b[i][1]) + std::abs(a[i][2] - b[i][2])) / 3.0;
    return sum / double(kSweepGridColumns * kSweepGridRows);
}

base::json::Value rounded(double v, int decimals) {
    const double scale = decimals == 1 ? 10.0 : 1000.0;
    const double r = std::round(v * scale) / scale;
    return std::isfinite(r) ? base::json::Value(r) : base::json::Value(nullptr);
}

base::json::Value pixel_classes(std::span<const uint8_t> rgba) {
    const size_t n = rgba.size() / 4;
    const double count = double(std::max<size_t>(n, 1));
    double luma = 0.0;
    uint64_t black = 0, warm = 0, green = 0;
    for (size_t i = 0; i < n; ++i) {
        const Rgb p = pixel(rgba, i);
        luma += pixel_luma(p.r, p.g, p.b);
        black += p.r <= 11 && p.g <= 11 && p.b <= 13 ? 1 : 0;
        warm += p.r >= 61 && p.r > p.b + 30 ? 1 : 0;
        green += p.g >= 51 && p.g > p.r + 15 ? 1 : 0;
    }
    return base::json::Value(base::json::Value::Object{{"mean_luma", rounded(luma / count, 1)},
                                                       {"black", rounded(double(black) / count, 3)},
                                                       {"warm", rounded(double(warm) / count, 3)},
                                                       {"green", rounded(double(green) / count, 3)}});
}

double view_sky_luminance(const base::json::Value& views, std::string_view name) {
    const base::json::Value* view = views.find(name);
    const base::json::Value* v = view ? view->find("luminance_sky") : nullptr;
    return v && v->as_number() ? *v->as_number() : 255.0;
}

double view_luminance(const base::json::Value& views, std::string_view name) {
    const base::json::Value* view = views.find(name);
    const base::json::Value* v = view ? view->find("luminance") : nullptr;
    return v && v->as_number() ? *v->as_number() : 0.0;
}

}  // namespace mf::probe
