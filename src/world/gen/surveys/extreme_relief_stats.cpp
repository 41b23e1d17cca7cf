#include "world/gen/surveys/extreme_relief_stats.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "base/num.h"
#include "world/core/noise.h"
#include "world/gen/column/column_cache.h"
#include "world/relief/extreme_relief_layout.h"
#include "world/water/column.h"

namespace mf::world {
namespace {

constexpr int32_t kMaxSteps = 2048;

bool void_column(uint64_t seed, int32_t x, int32_t z, const Column& c) {
    const ExtremeReliefLayout& layout = extreme_relief_layout(seed);
    const float fx = static_cast<float>(x), fz = static_cast<float>(z);
    const auto it =
        layout.cells.find(std::pair{base::floor_div(x, int32_t{256}), base::floor_div(z, int32_t{256})});
    if (it == layout.cells.end()) return false;
    for (const uint16_t n : it->second) {
        const ExtremeFeature& F = layout.features[n];
        const float dx = F.centre_x - fx, dz = F.centre_z - fz;
        const float r = 1.02f * F.radius;
        if (!(r * r > dx * dx + dz * dz)) continue;
        if (F.kind != ExtremeKind::TheAbyss) return false;
        const float d = std::sqrt(dx * dx + dz * dz);
        const float M = 0.36f * F.radius;
        if (!(M * 1.12f + 4.0f > d)) return false;
        const uint64_t s = F.hash ^ seed;
        const float a = (value_noise(s ^ 0xab01ull, fx / 38.0f, fz / 38.0f) - 0.5f) * 0.22f;
        const float b = (value_noise(s ^ 0xab02ull, fx / 9.0f, fz / 9.0f) - 0.5f) * 5.0f;
        return b + M * (a + 1.0f) > d && c.height < -59;
    }
    return false;
}

}  // namespace

base::json::Value extreme_relief_heights(uint64_t seed, const ExtremeFeature& feature) {
    int32_t max_height = INT32_MIN, min_height = INT32_MAX, steepest = 0;
    int64_t voids = 0, lava = 0, floating = 0, bridges = 0, arches = 0, high_water = 0;
    // A negative radius walks no cells (and never negates INT32_MIN).
    const int32_t n = std::clamp(base::saturating_cast<int32_t>(feature.radius / 3.0f), 0, kMaxSteps);
    const int32_t cx = base::saturating_cast<int32_t>(feature.centre_x);
    const int32_t cz = base::saturating_cast<int32_t>(feature.centre_z);
    const float r = 0.8f * feature.radius;
    const bool allowed = extreme_relief_allowed(seed);
    for (int32_t i = -n; i <= n; ++i) {
        for (int32_t j = -n; j <= n; ++j) {
            const float a = static_cast<float>(3 * j), b = static_cast<float>(3 * i);
            if (std::sqrt(a * a + b * b) > r) continue;
            const auto x = static_cast<int32_t>(static_cast<uint32_t>(cx) + static_cast<uint32_t>(3 * j));
            const auto z = static_cast<int32_t>(static_cast<uint32_t>(cz) + static_cast<uint32_t>(3 * i));
            const Column c = sample_column_cached(seed, x, z);
            max_height = std::max(max_height, c.height);
            min_height = std::min(min_height, c.height);
            const Column e =
                sample_column_cached(seed, static_cast<int32_t>(static_cast<uint32_t>(x) + 1u), z);
            steepest = std::max(steepest, static_cast<int32_t>(std::min<int64_t>(
                                              std::abs(int64_t{c.height} - e.height), INT32_MAX)));
            if (allowed && void_column(seed, x, z, c)) ++voids;

            bool high_water_test = false;
            if (c.surface == Block::Magma && !c.has_water) {
                ++lava;
                if (c.gap.present) ++floating;
            } else if (c.gap.present) {
                if (c.surface == Block::Planks) {
                    ++bridges;
                    high_water_test = c.has_water;
                } else if (!c.has_water) {
                    ++floating;
                } else {
                    if (c.gap.gap_bottom < 3) ++arches;
                    high_water_test = true;
                }
            } else {
                high_water_test = c.has_water;
            }
            if (high_water_test && c.water_level >= 24 && c.height < c.water_level) ++high_water;
        }
    }
    base::json::Value::Object o;
    o["max_height"] = max_height;
    o["min_height"] = min_height;
    o["steepest_step"] = steepest;
    o["void_columns"] = voids;
    o["lava_columns"] = lava;
    o["floating_columns"] = floating;
    o["bridge_columns"] = bridges;
    o["arch_columns"] = arches;
    o["high_water_columns"] = high_water;
    return o;
}

}  // namespace mf::world
