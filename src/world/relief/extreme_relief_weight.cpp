#include "world/relief/extreme_relief_weight.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"
#include "world/relief/extreme_relief_layout.h"

namespace mf::world {

float extreme_relief_weight(uint64_t seed, float x, float z, float land, float home_x, float home_z) {
    if (!(land >= 0.2f)) return 0.0f;
    const float u = value_noise(seed ^ 0x4a9e01ull, x / 900.0f, z / 900.0f);
    const float v = value_noise(seed ^ 0x4a9e02ull, x / 900.0f, z / 900.0f);
    const float wx = x + 700.0f * (u - 0.5f);
    const float wz = z + 700.0f * (v - 0.5f);
    const float r1 =
        1.0f - std::fabs(2.0f * value_noise(seed ^ 0x4a9e03ull, wx / 3000.0f, wz / 3000.0f) - 1.0f);
    const float r2 =
        0.85f * (1.0f - std::fabs(2.0f * value_noise(seed ^ 0x4a9e04ull, wx / 1650.0f, wz / 1650.0f) - 1.0f));
    const float m = r2 > r1 ? r2 : r1;  // r1 when the comparison fails on a NaN
    const float ridge = smoothstep(0.74f, 0.94f, m);
    const float dx = x - home_x, dz = z - home_z;
    const float away = smoothstep(900.0f, 1800.0f, std::sqrt(dx * dx + dz * dz));
    const float inland = smoothstep(0.25f, 0.8f, land);
    const float w = std::clamp(inland * ridge * away, 0.0f, 1.0f);
    if (w > 0.0f) return w * extreme_feature_fade(seed, x, z);
    return w;
}

float extreme_feature_fade(uint64_t seed, float x, float z) {
    if (!extreme_relief_allowed(seed)) return 1.0f;
    const ExtremeReliefLayout& layout = extreme_relief_layout(seed);
    if (layout.cells.empty()) return 1.0f;
    const int32_t cx = base::saturating_cast<int32_t>(std::floor(x / 256.0f));
    const int32_t cz = base::saturating_cast<int32_t>(std::floor(z / 256.0f));
    float f = 1.0f;
    for (int32_t dz = -1; dz <= 1; ++dz) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const auto it = layout.cells.find(
                std::pair{static_cast<int32_t>(static_cast<uint32_t>(cx) + static_cast<uint32_t>(dx)),
                          static_cast<int32_t>(static_cast<uint32_t>(cz) + static_cast<uint32_t>(dz))});
            if (it == layout.cells.end()) continue;
            for (const uint16_t n : it->second) {
                const ExtremeFeature& feature = layout.features[n];
                const float ddx = x - feature.centre_x, ddz = z - feature.centre_z;
                const float d = std::sqrt(ddx * ddx + ddz * ddz);
                const float r = feature.radius;
                f = std::min(f, smoothstep(1.02f * r, 1.5f * r, d));
            }
        }
    }
    return f;
}

}  // namespace mf::world
