#include "world/planets/planet_rocks.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"

namespace mf::world {

std::optional<PlanetRock> planet_cell_rock(uint64_t seed, int32_t i, int32_t j) {
    const uint64_t h = hash2(seed, i, j, 0xb17ull);
    if (unit(h, 37) > 0.62f) return std::nullopt;
    const float u = unit(h, 29);
    const float radius = unit(h, 33) > 0.9f ? 18.0f + 10.0f * u : 5.0f + 11.0f * std::pow(u, 1.4f);
    const float rx = (static_cast<float>(i) + 0.15f + 0.7f * unit(h, 23)) * 40.0f;
    const float rz = (static_cast<float>(j) + 0.15f + 0.7f * unit(h, 11)) * 40.0f;
    const float y = 14.0f + unit(h, 17) * std::max(66.0f - radius, 0.0f);
    const uint8_t kind =
        static_cast<uint8_t>(base::saturating_cast<int32_t>(std::clamp(4.0f * unit(h, 3), 0.0f, 255.0f)) & 3);
    return PlanetRock{h, rx, y, rz, radius, kind};
}

std::vector<PlanetRock> planet_cell_features(uint64_t seed, int32_t x, int32_t z) {
    std::vector<PlanetRock> rocks;
    const int32_t cx = base::floor_div<int32_t>(x, 40), cz = base::floor_div<int32_t>(z, 40);
    const float px = static_cast<float>(x) + 0.5f, pz = static_cast<float>(z) + 0.5f;
    for (int32_t dz = -1; dz <= 1; ++dz) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const std::optional<PlanetRock> rock = planet_cell_rock(seed, cx + dx, cz + dz);
            if (!rock) continue;
            const float ddx = px - rock->x, ddz = pz - rock->z;
            if (!(std::sqrt(ddx * ddx + ddz * ddz) < 1.25f * rock->radius)) continue;
            rocks.push_back(*rock);
        }
    }
    return rocks;
}

PlanetTileFeatures planet_tile_features(uint64_t seed, int32_t x, int32_t z) {
    PlanetTileFeatures out;
    const float px = static_cast<float>(x) + 0.5f, pz = static_cast<float>(z) + 0.5f;
    const float qx = px / 7.0f, qz = pz / 7.0f;
    for (const PlanetRock& r : planet_cell_features(seed, x, z)) {
        const int32_t start =
            std::min(base::saturating_cast<int32_t>(std::ceil(r.radius / 1.35f + r.y + 3.0f)), 94);
        const int32_t stop = base::floor_to<int32_t>(r.y);
        for (int32_t k = start; k >= stop; --k) {
            const float a = static_cast<float>(k) + 0.5f;
            const float n = value_noise(seed ^ r.hash, qx + 0.13f * a, qz - 0.11f * a);
            const float dx = px - r.x, dz = pz - r.z, dy = (a - r.y) * 1.35f;
            if ((n - 0.5f) * -0.28f + std::sqrt(dx * dx + dz * dz + dy * dy) / r.radius < 1.0f) {
                out.top = std::max(out.top, k + 1);
                break;
            }
        }
    }
    return out;
}

bool planet_cell_roll(uint64_t k, uint64_t seed, int32_t p, int32_t q, int32_t r, uint64_t n) {
    const uint64_t h =
        mix(k ^ seed ^ widen(base::floor_div<int32_t>(p, 3)) * K1 ^
            widen(base::floor_div<int32_t>(q, 2)) * K3 ^ widen(base::floor_div<int32_t>(r, 3)) * K2);
    return h % n == 0;
}

}  // namespace mf::world
