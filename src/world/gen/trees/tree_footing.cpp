#include "world/gen/trees/tree_footing.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/trees/footing_columns.h"
#include "world/trees/tree_lod.h"
#include "world/water/column.h"

namespace mf::world {
namespace {

namespace ff = footing_field;

constexpr int32_t kGrid = 13;

// Distance from (x, z) to the nearest point of the unit square of column (cx, cz).
float square_distance(float x, float z, int32_t cx, int32_t cz) {
    const float fx = static_cast<float>(cx), fz = static_cast<float>(cz);
    const float gx = std::max({fx - x, 0.0f, x - (fx + 1.0f)});
    const float gz = std::max({fz - z, 0.0f, z - (fz + 1.0f)});
    return std::sqrt(gx * gx + gz * gz);
}

struct Probe {
    int32_t base = 0;
    int32_t spread = 0;
    int32_t cost = 0;
};

std::optional<Probe> footing_probe(FootingColumns& columns, uint64_t seed, const FootingParams& p, float px,
                                   float pz) {
    const Block surface =
        footing_ground(columns, seed, base::floor_to<int32_t>(px), base::floor_to<int32_t>(pz)).surface;
    if (std::find(p.ground.begin(), p.ground.end(), surface) == p.ground.end()) return std::nullopt;
    const HeightRange near = disc_height_range(columns, seed, px, pz, p.trunk_radius + 0.35f);
    if (near.low) return std::nullopt;
    const int32_t step = near.max - near.min;
    if (step > (p.trunk_radius > 1.1f ? 2 : 1)) return std::nullopt;
    const float r = std::min(p.reach, 6.0f);
    const int32_t k = base::floor_to<int32_t>(r / 2.5f);
    const HeightRange wide = disc_height_range(columns, seed, px, pz, r);
    if (wide.max > near.min + k + 2 || wide.min < near.min - k - 2 || wide.low) return std::nullopt;
    return Probe{near.min, wide.max - wide.min, wide.max - wide.min + 3 * step};
}

}  // namespace

int32_t footing_nibble(const FootingData& data, int32_t i, int32_t j) {
    i = std::clamp(i, 0, kGrid - 1);
    j = std::clamp(j, 0, kGrid - 1);
    const int32_t k = j * kGrid + i;
    const auto packed = static_cast<uint32_t>(data[static_cast<std::size_t>(k / 5)]);
    return static_cast<int32_t>((packed >> (4 * (k % 5))) & 0xFu);
}

std::optional<Footing> fit_tree_footing(uint64_t seed, int32_t x, int32_t z, const FootingParams& params,
                                        uint64_t hash) {
    FootingColumns columns;
    const float cx = static_cast<float>(x) + 0.5f, cz = static_cast<float>(z) + 0.5f;
    float px = cx, pz = cz;
    std::optional<Probe> best = footing_probe(columns, seed, params, cx, cz);
    if (!best || best->cost > 1) {
        float best_score = best ? static_cast<float>(best->cost) : 0.0f;
        for (int m = 1; m <= 2; ++m) {
            const float fm = static_cast<float>(m);
            for (int j = 0; j < 8; ++j) {
                const float a = static_cast<float>(j) * base::kQuarterPi + 0.4f * fm;
                const float qx = cx + fm * std::cos(a), qz = cz + fm * std::sin(a);
                const std::optional<Probe> probe = footing_probe(columns, seed, params, qx, qz);
                if (!probe) continue;
                const float score = static_cast<float>(probe->cost) + 0.4f * fm;
                if (!best || score < best_score) {
                    best = probe;
                    best_score = score;
                    px = qx;
                    pz = qz;
                }
            }
        }
    }
    if (!best) return std::nullopt;
    const int32_t base = best->base;

    Footing out;
    FootingData& d = out.data;
    const int32_t fx = base::floor_to<int32_t>(px), fz = base::floor_to<int32_t>(pz);
    const int32_t ox = fx - 6, oz = fz - 6;
    std::array<uint32_t, ff::kHeightValues> packed{};
    for (int32_t row = 0; row < kGrid; ++row) {
        for (int32_t col = 0; col < kGrid; ++col) {
            const int32_t k = row * kGrid + col;
            const int32_t h = footing_ground(columns, seed, ox + col, oz + row).height;
            const auto nib = static_cast<uint32_t>(std::clamp(h - base + 8, 0, 15));
            packed[static_cast<std::size_t>(k / 5)] |= nib << (4 * (k % 5));
        }
    }
    for (int i = 0; i < ff::kHeightValues; ++i)
        d[static_cast<std::size_t>(i)] = static_cast<float>(packed[static_cast<std::size_t>(i)]);

    // Slope of the ground around the spot, and whether it is level near the foot.
    const float slope_reach = std::max(params.reach, 1.5f);
    const float level_reach = std::min(params.reach, 6.0f) + 1.0f;
    const int32_t h0 = footing_ground(columns, seed, fx, fz).height;
    int32_t n = 0;
    float sx = 0.0f, sz = 0.0f;
    bool uneven = false;
    for (int32_t row = 0; row < kGrid; ++row) {
        for (int32_t col = 0; col < kGrid; ++col) {
            const int32_t gx = ox + col, gz = oz + row;
            const int32_t h = footing_ground(columns, seed, gx, gz).height;
            const float dx = static_cast<float>(gx) + 0.5f - px, dz = static_cast<float>(gz) + 0.5f - pz;
            const float dd = dx * dx + dz * dz;
            if ((dx != 0.0f || dz != 0.0f) && std::sqrt(dd) <= slope_reach) {
                ++n;
                const float rel = static_cast<float>(h - base);
                sx += rel * dx / dd;
                sz += rel * dz / dd;
            }
            if (!uneven && square_distance(px, pz, gx, gz) <= level_reach && h != h0) uneven = true;
        }
    }
    const float turn = static_cast<float>(hash >> 40) * 5.9604645e-8f * base::kTwoPi;
    const float count = static_cast<float>(std::max(n, 1));
    float lx = -0.05f * sx / count + 0.012f * std::cos(turn);
    float lz = -0.05f * sz / count + 0.012f * std::sin(turn);
    const float len2 = lx * lx + lz * lz;
    if (len2 > 0.002025f) {
        const float k = 0.045f / std::sqrt(len2);
        lx *= k;
        lz *= k;
    }

    const float base_y = static_cast<float>(base) - 0.06f;
    d[ff::kClearance] = params.trunk_radius + 0.35f;
    d[ff::kHug] = 0.0f;
    d[ff::kLeanX] = lx;
    d[ff::kLeanZ] = lz;
    d[ff::kUneven] = uneven ? 1.0f : 0.0f;
    d[39] = 0.0f;
    d[ff::kOriginX] = static_cast<float>(ox);
    d[ff::kOriginZ] = static_cast<float>(oz);
    d[ff::kBaseY] = base_y;
    d[ff::kTrunkRing] = 0.85f * params.trunk_radius;
    d[ff::kTrunkX] = px;
    d[ff::kTrunkZ] = pz;
    d[ff::kHeight] = std::max(params.height, 0.2f);
    d[ff::kMark] = kFootingMark;
    out.position = {px, base_y, pz};
    out.value = static_cast<uint32_t>(best->spread);
    return out;
}

float footing_ground_at(const FootingData& data, float x, float z) {
    const float a = x - data[ff::kOriginX], b = z - data[ff::kOriginZ];
    const float fa0 = std::floor(a), fb0 = std::floor(b);
    // Clamped first so that the neighbour offsets cannot overflow; the grid clamps again.
    const int32_t i = std::clamp(base::saturating_cast<int32_t>(fa0), -2, kGrid + 1);
    const int32_t j = std::clamp(base::saturating_cast<int32_t>(fb0), -2, kGrid + 1);
    const float fa = a - fa0, fb = b - fb0;
    float g = static_cast<float>(footing_nibble(data, i, j) - 8);
    auto gap = [](int d, float f) { return d < 0 ? f : (d > 0 ? 1.0f - f : 0.0f); };
    for (int dj = -1; dj <= 1; ++dj) {
        for (int di = -1; di <= 1; ++di) {
            if (di == 0 && dj == 0) continue;
            const float gx = gap(di, fa), gz = gap(dj, fb);
            const float d = std::sqrt(gx * gx + gz * gz);
            const float candidate = static_cast<float>(footing_nibble(data, i + di, j + dj) - 8) -
                                    4.0f * std::max(d - 0.2f, 0.0f);
            g = std::max(g, candidate);
        }
    }
    return g;
}

FootingData hug_footing(const FootingData& data) {
    FootingData out = data;
    if (out[ff::kMark] == kFootingMark) out[ff::kHug] = 1.0f;
    return out;
}

std::optional<TreeFootingShape> footing_obstacles(const FootingData& data) {
    if (data[ff::kMark] != kFootingMark) return std::nullopt;
    TreeFootingShape out;
    out.centre = {data[ff::kTrunkX], data[ff::kTrunkZ]};
    out.radius = data[ff::kClearance];
    if (data[ff::kHug] > 0.5f) {
        constexpr float kMax = 3.4028235e38f;
        out.rects.push_back({-kMax, -kMax, kMax, kMax});
        out.circle = true;
        return out;
    }
    const float ox = data[ff::kOriginX], oz = data[ff::kOriginZ];
    const int32_t h0 = footing_nibble(data, base::floor_to<int32_t>(data[ff::kTrunkX] - ox),
                                      base::floor_to<int32_t>(data[ff::kTrunkZ] - oz));
    for (int32_t j = 0; j < kGrid; ++j)
        for (int32_t i = 0; i < kGrid; ++i) {
            const int32_t n = footing_nibble(data, i, j);
            if (n == h0) continue;
            const float m = n > h0 ? float(n - h0) * 0.25f + 0.2f : 0.0f;
            const float x = ox + float(i), z = oz + float(j);
            out.rects.push_back({x - m, z - m, x + 1.0f + m, z + 1.0f + m});
        }
    out.circle = data[ff::kUneven] > 0.5f;
    return out;
}

float footing_root_drop(const FootingData& data, float x, float y, float z) {
    if (data[ff::kMark] != kFootingMark) return 0.0f;
    const float g = footing_ground_at(data, x, z);
    if (!(g < 0.0f)) return 0.0f;
    const float t = std::clamp((y - (data[ff::kBaseY] + 0.06f)) / 1.2f, 0.0f, 1.0f);
    const float s = 1.0f - (3.0f - 2.0f * t) * t * t;
    return s * std::max(g, -kFootingDrop);
}

}  // namespace mf::world
