#include "world/lod/far_plan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <tuple>

#include "base/num.h"
#include "world/core/terrain_hash.h"

namespace mf::world {
namespace {

constexpr float kHysteresis = 0.65f;
constexpr float kInsideShare = 0.9f;

int32_t wrap_shift(int32_t v, int bits) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) << bits);
}

int32_t wrap_mul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// IEEE-754 total order key of a float.
uint32_t total_key(float v) {
    const uint32_t u = std::bit_cast<uint32_t>(v);
    return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}

}  // namespace

std::vector<PlannedTile> plan_far_tiles(float px, float pz, float far_radius, float loaded_radius,
                                        LevelAnchors& anchors) {
    std::vector<PlannedTile> plan;
    bool previous_inside = false;
    for (int lod = 0; lod <= 5; ++lod) {
        const auto L = static_cast<std::size_t>(lod);
        const float step = static_cast<float>(128 << lod);
        const int32_t size = 64 << lod;
        if (lod > 0 && step >= far_radius) break;

        const int32_t sx = wrap_shift(round_to_i32(px / step), lod + 7);
        const int32_t sz = wrap_shift(round_to_i32(pz / step), lod + 7);
        LevelAnchor& a = anchors[L];
        const bool keep = a.valid == 1 && std::fabs(px - static_cast<float>(a.x)) <= kHysteresis * step &&
                          std::fabs(pz - static_cast<float>(a.z)) <= kHysteresis * step;
        if (!keep) a.x = sx, a.z = sz;
        a.valid = 1;
        const int32_t tx = a.x / size, tz = a.z / size;

        bool has_hole = lod > 0 && !previous_inside;
        int32_t hx = 0, hz = 0;
        if (has_hole) {
            const LevelAnchor& prev = anchors[L - 1];
            hx = (prev.valid ? prev.x : sx) / size;
            hz = (prev.valid ? prev.z : sz) / size;
        }

        const bool last = lod == 5 || far_radius <= static_cast<float>(128 << (lod + 1));
        const int32_t end = last ? round_to_i32(std::ceil(far_radius / static_cast<float>(size))) + 3 : 4;
        const float reach = kHysteresis * step + static_cast<float>(end) * static_cast<float>(size);
        const bool whole_inside = kInsideShare * loaded_radius > std::sqrt(2.0f * reach * reach);
        previous_inside = whole_inside;
        if (whole_inside) continue;

        const float c = static_cast<float>(size);
        for (int32_t dz = -end; dz < end; ++dz)
            for (int32_t dx = -end; dx < end; ++dx) {
                const int32_t i = tx + dx, j = tz + dz;
                if (has_hole && i >= hx - 2 && i < hx + 2 && j >= hz - 2 && j < hz + 2) continue;
                const float x0 = static_cast<float>(wrap_mul(i, size));
                const float z0 = static_cast<float>(wrap_mul(j, size));
                const float nx = std::clamp(px, x0, x0 + c) - px, nz = std::clamp(pz, z0, z0 + c) - pz;
                const float near = std::sqrt(nx * nx + nz * nz);
                if (near > far_radius) continue;
                const float fx = std::max(std::fabs(px - x0), std::fabs(px - x0 - c));
                const float fz = std::max(std::fabs(pz - z0), std::fabs(pz - z0 - c));
                const float far = std::sqrt(fx * fx + fz * fz);
                plan.push_back({i, j, static_cast<uint8_t>(lod), near, kInsideShare * loaded_radius > far});
            }
    }
    std::sort(plan.begin(), plan.end(), [](const PlannedTile& a, const PlannedTile& b) {
        return std::tuple(total_key(a.dist), a.lod, a.x, a.z) <
               std::tuple(total_key(b.dist), b.lod, b.x, b.z);
    });
    return plan;
}

std::vector<PlannedTile> plan_far_tiles_fresh(float px, float pz, float far_radius, float loaded_radius) {
    LevelAnchors anchors{};
    auto plan = plan_far_tiles(px, pz, far_radius, loaded_radius, anchors);
    std::erase_if(plan, [](const PlannedTile& t) { return t.inside; });
    return plan;
}

}  // namespace mf::world
