#include "sky/ray_target.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "sky/planets.h"

namespace mf::sky {
namespace {

bool is_zero(const std::array<float, 3>& v) {
    return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f;
}

using base::total_order_key;

}  // namespace

float ray_target_score(const TargetRay& ray, const SkyBody& body) {
    const auto& o = ray.origin;
    const auto& d = ray.direction;
    const auto& c = body.centre;
    const float r = body.radius, s = ray.speed;
    const float mx = o[0] - c[0], my = o[1] - c[1], mz = o[2] - c[2];
    const float l = (mx * mx + my * my) + mz * mz;
    const float b = (mx * d[0] + my * d[1]) + mz * d[2];
    const float q = (r * r - l) + b * b;
    const bool heading = !is_zero(d);
    if (heading && q >= 0.0f && -b > std::sqrt(q)) return (-b - std::sqrt(q)) / s;

    float gap = std::sqrt(l) - r;
    gap = std::isnan(gap) ? 0.0f : std::fmax(gap, 0.0f);
    float facing = 0.0f;
    if (heading) {
        const float wx = c[0] - o[0], wy = c[1] - o[1], wz = c[2] - o[2];
        const float n = 1.0f / std::sqrt((wx * wx + wy * wy) + wz * wz);
        float vx = 0.0f, vy = 0.0f, vz = 0.0f;
        if (n > 0.0f && std::isfinite(n)) {
            vx = wx * n;
            vy = wy * n;
            vz = wz * n;
        }
        facing = ((d[0] * vx + d[1] * vy) + d[2] * vz) * 0.6f;
    }
    return (1.6f - facing) * (gap / s) + 1'000'000.0f;
}

ScoredBody ray_target_step(const TargetRay& ray, const ScoredBody& best, const SkyBody& candidate) {
    const float score = ray_target_score(ray, candidate);
    if (total_order_key(best.score) > total_order_key(score))
        return {candidate.centre, candidate.radius, candidate.id, score};
    return best;
}

TargetRay travel_ray(const std::array<float, 3>& position, const std::array<float, 3>& velocity) {
    const float length =
        std::sqrt((velocity[0] * velocity[0] + velocity[1] * velocity[1]) + velocity[2] * velocity[2]);
    TargetRay ray{position, {0.0f, 0.0f, 0.0f}, std::fmax(length, 40.0f)};
    if (length > 0.0f && std::isfinite(length))
        ray.direction = {velocity[0] / length, velocity[1] / length, velocity[2] / length};
    return ray;
}

ScoredBody ray_target_fold(const TargetRay& ray, const SkyBody& first, const std::optional<SkyBody>& extra,
                           std::span<const uint8_t> planet_kinds) {
    ScoredBody best{first.centre, first.radius, first.id, ray_target_score(ray, first)};
    if (extra) best = ray_target_step(ray, best, *extra);
    for (const uint8_t kind : planet_kinds.first(std::min<size_t>(planet_kinds.size(), 8))) {
        // The belt and the gas giants are never a destination.
        if (kind > 4) continue;
        const SolarBody& row = PLANETS[kind];
        best = ray_target_step(ray, best, {row.center, row.radius, kind});
    }
    return best;
}

}  // namespace mf::sky
