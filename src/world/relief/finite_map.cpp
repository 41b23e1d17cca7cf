#include "world/relief/finite_map.h"

#include <algorithm>
#include <cmath>

#include "world/core/noise.h"
#include "world/gen/world_kind.h"

namespace mf::world {

std::optional<float> map_limit_enabled(uint64_t seed) {
    const SharedOptions options = registered_world_settings(seed);
    if (!options || !options->map_limit) return std::nullopt;
    return std::clamp(static_cast<float>(*options->map_limit), 128.0f, 7000.0f);
}

MapLimitFalloff map_limit_falloff(uint64_t seed, int32_t x, int32_t z) {
    const WorldKind kind = world_kind_of_seed(seed);
    if (kind != WorldKind::Islands && kind != WorldKind::Biomes) return {};
    const std::optional<float> limit = map_limit_enabled(seed);
    if (!limit) return {};
    const float inset = 32.0f;
    const float L = *limit;
    const float r = std::min(0.25f * L, 600.0f);
    const float b = L - r;
    const float dx = std::fabs(static_cast<float>(x)) - b;
    const float dz = std::fabs(static_cast<float>(z)) - b;
    const float ox = std::max(dx, 0.0f);
    const float oz = std::max(dz, 0.0f);
    const float t = std::min(std::max(dx, dz), 0.0f) + std::sqrt(ox * ox + oz * oz) - r;
    // The jitter below never moves the edge by more than 5.5 blocks.
    if (inset - 6.0f > t) return {};
    const float fx = static_cast<float>(x);
    const float fz = static_cast<float>(z);
    const float coarse = value_noise(seed ^ 0xB0D30001ull, fx / 23.0f, fz / 23.0f);
    const float fine = value_noise(seed ^ 0xB0D30002ull, fx / 6.5f, fz / 6.5f);
    const float e = t + 7.0f * (coarse - 0.5f) + 4.0f * (fine - 0.5f) - inset;
    if (e < 0.0f) return {};
    if (e < 96.0f) return {MapLimitZone::Rim, e / 96.0f};
    return {MapLimitZone::Beyond, 0.0f};
}

float map_limit_rim_height(uint64_t seed, float x, float z, float fraction, float height) {
    return blend_noise_mask(seed, x, z, fraction, height);
}

}  // namespace mf::world
