#include "world/water/forest_density.h"

#include <algorithm>
#include <cmath>

#include "base/switches.h"
#include "world/climate/biome.h"
#include "world/climate/ext_biomes.h"
#include "world/climate/islands.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"
#include "world/seeds/world_kind.h"
#include "world/water/coast_links.h"
#include "world/water/island_column.h"

namespace mf::world {
float forest_density(uint64_t seed, int32_t x, int32_t z) {
    const float X = static_cast<float>(x);
    const float Z = static_cast<float>(z);
    if (world_kind_of_seed(seed) != WorldKind::Biomes) {
        const float a = value_noise(seed ^ 0x9571, 0.025f * X, 0.025f * Z);
        const float b = value_noise(seed ^ 0xf12d, 0.009f * X, 0.009f * Z);
        return smooth01((0.28f * a + 0.72f * b - 0.32f) / 0.38f);
    }
    float cover = 0.0f;
    {
        const IslandBlend blend = island_blend(seed, island_at(seed, X, Z));
        const float t = clamp01(
            blend.relief + 0.3f * (value_noise(seed ^ 0x5c11, 0.0021276595f * X, 0.0021276595f * Z) - 0.5f));
        cover = island_biome_params(blend.entries, t, 1.0f).forest;
    }
    const float a = value_noise(seed ^ 0xf12d, 0.011f * X, 0.011f * Z);
    const float b = value_noise(seed ^ 0x9571, 0.025f * X, 0.025f * Z);
    const float m = 0.55f + 0.75f * smooth01((0.7f * a + 0.3f * b - 0.25f) / 0.3999999762f);
    const float d = clamp01(cover * m);
    return std::max(d, 0.9f * island_link_proximity(seed, x, z));
}

float island_link_proximity(uint64_t seed, int32_t x, int32_t z) {
    if (world_kind_of_seed(seed) != WorldKind::Biomes) return 0.0f;
    const LinkCircles circles = sky_arch_link_circles(seed);
    if (!circles || circles->empty()) return 0.0f;
    const float X = static_cast<float>(x);
    const float Z = static_cast<float>(z);
    float best = 0.0f;
    for (const LinkCircle& c : *circles) {
        const float ddx = X - c.x;
        const float ddz = Z - c.z;
        const float dist = std::sqrt(ddx * ddx + ddz * ddz);
        const float value = 1.0f - smooth01((dist - 1.5f * c.r) / (0.5f * c.r));
        // A value that is not a number counts as nothing.
        if (value > best) best = value;
    }
    return best;
}

bool deep_forest_enabled() {
    static const bool enabled = !base::switch_is(base::Switch::DeepForest, "0");
    return enabled;
}

float tree_spot_weight(uint64_t seed, float x, float z, uint8_t biome_kind, uint8_t ext_index) {
    const int32_t xi = base::saturating_cast<int32_t>(std::trunc(x));
    const int32_t zi = base::saturating_cast<int32_t>(std::trunc(z));
    const float p = island_link_proximity(seed, xi, zi);
    const auto kind = static_cast<BiomeKind>(biome_kind);
    float l = 0.0f;
    switch (kind) {
        case BiomeKind::Forest:
        case BiomeKind::Taiga:
        case BiomeKind::Autumn:
        case BiomeKind::Jungle:
            l = 1.0f;
            break;
        case BiomeKind::Swamp:
        case BiomeKind::Valley:
        case BiomeKind::Mangrove:
            l = 0.6f;
            break;
        case BiomeKind::Tropical:
        case BiomeKind::BirchGrove:
            l = 0.8f;
            break;
        case BiomeKind::Cherry:
            l = 0.5f;
            break;
        case BiomeKind::Ext:
            l = extended_biome(ext_index).tree_cover;
            break;
        default:
            break;
    }
    const bool waterside = kind == BiomeKind::Ocean || kind == BiomeKind::Beach || kind == BiomeKind::River;
    const bool linked = !waterside && p > 0.0f;
    if (l == 0.0f && !linked) return 0.0f;
    const float n = 0.72f * value_noise(seed ^ 0xdee9f0e5ull, x / 115.0f, z / 115.0f) +
                    0.28f * value_noise(seed ^ 0xdee9f0e6ull, x / 31.0f, z / 31.0f);
    const float base = l * smooth01(clamp01((n - 0.5f) / 0.14f));
    if (!linked) return base;
    const float link = p * (0.75f + 0.25f * smooth01(clamp01((n - 0.3f) / 0.3f)));
    return std::isnan(base) ? link : std::max(link, base);
}

}  // namespace mf::world
