#include "world/biomes/regions.h"

#include <limits>

#include "base/num.h"
#include "world/biomes/ext_biomes.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"

namespace mf::world {
namespace {

constexpr int32_t kRegion = 320;

Biome region_biome(uint64_t seed, int32_t rx, int32_t rz, float cx, float cz, const ClimateAt& climate) {
    const uint64_t h = mix((widen(rx) * K1) ^ (widen(rz) * K2) ^ seed ^ 0x7e61a0b5ull);
    const auto [t, m] = climate(cx, cz);
    const auto chain = unit(h, 40) < 0.65f ? extended_profiles() : regional_profiles();
    Biome best = chain.front().biome;
    float best_cost = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const RegionalProfile& p = chain[i];
        const float dt = t - p.w[0];
        const float dm = m - p.w[1];
        const float jitter = 0.12f * unit(mix(h ^ (i * 0x9e3779b97f4a7c15ull)), 40);
        const float cost = dt * dt + dm * dm + jitter;
        if (cost < best_cost) {
            best_cost = cost;
            best = p.biome;
        }
    }
    return best;
}

}  // namespace

Biome region_biome_at(uint64_t seed, int32_t x, int32_t z, const ClimateAt& climate) {
    // A gentle warp keeps region borders from running straight.
    const float wx =
        static_cast<float>(x) + 60.0f * (value_noise(seed ^ 0x9a11ull, x / 97.0f, z / 97.0f) - 0.5f);
    const float wz =
        static_cast<float>(z) + 60.0f * (value_noise(seed ^ 0x9a12ull, x / 97.0f, z / 97.0f) - 0.5f);
    const int32_t qx = base::floor_to<int32_t>(wx / kRegion);
    const int32_t qz = base::floor_to<int32_t>(wz / kRegion);
    float best = std::numeric_limits<float>::max();
    int32_t bx = qx, bz = qz;
    float bcx = 0.0f, bcz = 0.0f;
    for (int32_t dz = -1; dz <= 1; ++dz) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t rx = qx + dx, rz = qz + dz;
            const uint64_t h = mix((widen(rx) * K1) ^ (widen(rz) * K2) ^ seed ^ 0x4e91ull);
            const float cx = (static_cast<float>(rx) + 0.15f + 0.7f * unit(h, 40)) * kRegion;
            const float cz = (static_cast<float>(rz) + 0.15f + 0.7f * unit(h, 16)) * kRegion;
            const float d = (wx - cx) * (wx - cx) + (wz - cz) * (wz - cz);
            if (d < best) {
                best = d;
                bx = rx;
                bz = rz;
                bcx = cx;
                bcz = cz;
            }
        }
    }
    return region_biome(seed, bx, bz, bcx, bcz, climate);
}

}  // namespace mf::world
