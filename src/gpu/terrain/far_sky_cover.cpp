#include "gpu/terrain/far_sky_cover.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <limits>

#include "base/num.h"

namespace mf::gpu {
namespace {

size_t sky_bin_index(int64_t k) {
    const int64_t m = k % far_sky_bins;
    return size_t(m < 0 ? m + far_sky_bins : m);
}

}  // namespace

FarSkyCover empty_far_sky_cover(const std::array<float, 3>& eye) {
    static std::atomic<uint64_t> serial{0};
    FarSkyCover out;
    out.eye = eye;
    out.serial = ++serial;
    out.slopes.assign(size_t(far_sky_bins), far_no_top);
    return out;
}

void cover_far_sky(FarSkyCover& cover, const FarGroundSquare& g, float curvature) {
    if (cover.slopes.size() != size_t(far_sky_bins) || !(g.top > far_no_top)) return;
    const float px = cover.eye[0], py = cover.eye[1], pz = cover.eye[2];
    const float ndx = std::max({g.x0 - px, 0.0f, px - g.x1});
    const float ndz = std::max({g.z0 - pz, 0.0f, pz - g.z1});
    const float near = std::sqrt(ndx * ndx + ndz * ndz);
    if (!(near >= 1.0f)) return;
    // The span's bins from the quick bounds, scaled to these finer bins: the start lies at or
    // before first_high and the end at or after last_low, so the bins between lie wholly inside.
    const auto span = far_span_bounds(g.x0, g.z0, g.x1, g.z1, px, pz);
    if (!span) return;
    constexpr float scale = float(far_sky_bins) / float(far_horizon_bins);
    const auto first = base::saturating_cast<int64_t>(std::ceil(span->first_high * scale));
    const auto last = base::saturating_cast<int64_t>(std::floor(span->last_low * scale));
    if (first >= last || last - first > far_sky_bins / 2) return;
    const float fdx = std::max(std::fabs(px - g.x0), std::fabs(px - g.x1));
    const float fdz = std::max(std::fabs(pz - g.z0), std::fabs(pz - g.z1));
    const float far = std::sqrt(fdx * fdx + fdz * fdz);
    // The lowest slope to the top over the square: a top above the eye is seen lowest from the
    // farthest corner, one below it from the nearest point.
    const float height = g.top - curvature * far * far - py;
    const float slope = height > 0.0f ? height / far : height / near;
    if (!std::isfinite(slope)) return;
    for (int64_t k = first; k < last; ++k) {
        float& bin = cover.slopes[sky_bin_index(k)];
        bin = std::max(bin, slope);
    }
}

float far_sky_lowest(const FarSkyCover& cover, float x0, float z0, float x1, float z1) {
    constexpr float none = -std::numeric_limits<float>::infinity();
    if (cover.slopes.size() != size_t(far_sky_bins)) return none;
    const auto span = far_span_bounds(x0, z0, x1, z1, cover.eye[0], cover.eye[2]);
    if (!span) return none;
    constexpr float scale = float(far_sky_bins) / float(far_horizon_bins);
    const auto first = base::saturating_cast<int64_t>(std::floor(span->first_low * scale));
    const auto last = base::saturating_cast<int64_t>(std::floor(span->last_high * scale));
    if (last - first >= far_sky_bins / 2) return none;
    float lowest = std::numeric_limits<float>::infinity();
    for (int64_t k = first; k <= last; ++k)
        lowest = std::min(lowest, cover.slopes[sky_bin_index(k)]);
    return lowest;
}

PixelRays pixel_rays(const glm::mat4& view_projection, uint32_t width, uint32_t height) {
    // The clip point (x, y, 0, 1) lies at infinity: the inverse gives its direction, with w = 0,
    // and it is linear in the pixel's place.
    const glm::dmat4 inverse = glm::inverse(glm::dmat4(view_projection));
    const glm::dvec4 centre = inverse * glm::dvec4(-1.0, -1.0, 0.0, 1.0);
    const glm::dvec4 along_x = inverse * glm::dvec4(2.0 / std::max(width, 1u), 0.0, 0.0, 0.0);
    const glm::dvec4 along_y = inverse * glm::dvec4(0.0, 2.0 / std::max(height, 1u), 0.0, 0.0);
    return {glm::dvec3(centre), glm::dvec3(along_x), glm::dvec3(along_y)};
}

FarSkyCorner far_sky_corner(const PixelRays& rays, double x, double y) {
    // In floats, with the quick arc tangent: both well within the hundredth of a bin and the
    // millionth of a slope the test leaves.
    const glm::vec3 d(rays.origin + x * rays.per_x + y * rays.per_y);
    const float across = std::sqrt(d.x * d.x + d.z * d.z);
    if (!(across > 0.0f)) return {};
    return {d.y / across, (far_quick_atan2(d.z, d.x) / base::kTwoPi + 0.5f) * float(far_sky_bins), true};
}

bool far_sky_covers(const FarSkyCover& cover, const std::array<FarSkyCorner, 4>& corners) {
    if (cover.slopes.size() != size_t(far_sky_bins)) return false;
    constexpr double bins = double(far_sky_bins);
    double highest = -std::numeric_limits<double>::infinity();
    const double first_bin = double(corners[0].bin);
    double lo = first_bin, hi = first_bin;
    for (const FarSkyCorner& c : corners) {
        if (!c.known) return false;
        highest = std::max(highest, double(c.slope));
        // Unwrapped next to the first corner's.
        double b = double(c.bin);
        if (b - first_bin > bins / 2)
            b -= bins;
        else if (first_bin - b > bins / 2)
            b += bins;
        lo = std::min(lo, b);
        hi = std::max(hi, b);
    }
    // A rectangle wider than an eighth of a turn is not judged.
    if (hi - lo > bins / 8) return false;
    // Between two corners a sight line's horizontal part is shorter than theirs, by at most the
    // cosine of half the azimuths between them: a line rising above the eye's level rises a little
    // more steeply than the corners do (one falling below it falls more steeply).
    const double turn = (hi - lo) * base::kTwoPi / bins;
    if (highest > 0.0) highest *= 1.0 + turn * turn;
    highest += 1e-6;
    // Bins from a hundredth of a bin before the lowest azimuth to a hundredth after the highest.
    const auto first = int64_t(std::floor(lo - 0.01)), last = int64_t(std::floor(hi + 0.01));
    for (int64_t k = first; k <= last; ++k)
        if (!(double(cover.slopes[sky_bin_index(k)]) > highest)) return false;
    return true;
}

bool far_sky_covers(const FarSkyCover& cover, const PixelRays& rays, double x0, double y0, double x1,
                    double y1) {
    return far_sky_covers(cover, {far_sky_corner(rays, x0, y0), far_sky_corner(rays, x1, y0),
                                  far_sky_corner(rays, x0, y1), far_sky_corner(rays, x1, y1)});
}

}  // namespace mf::gpu
