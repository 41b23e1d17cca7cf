#include "world/biomes/plant_patches.h"

#include <algorithm>

#include "base/hash.h"
#include "world/core/noise.h"
#include "world/water/forest_density.h"

namespace mf::world {
namespace {}  // namespace

PatchAnswer covered_patch_test(uint64_t seed, int32_t x, int32_t z, uint64_t spot_hash,
                               GroundSampler ground) {
    const float fx = static_cast<float>(x);
    const float fz = static_cast<float>(z);
    const float n = value_noise(seed ^ 0x6a1ade5ull, 0.12f * fx, 0.12f * fz);
    if (n < 0.6f) return {};
    if (base::rotated_unit_float(spot_hash, 45) > std::min((n - 0.6f) / 0.12f, 1.0f) * 0.85f) return {};
    if (!deep_forest_enabled()) return {};
    const Column c = ground(seed, x, z);
    if (tree_spot_weight(seed, fx + 0.5f, fz + 0.5f, static_cast<uint8_t>(c.biome.kind), c.biome.ext) < 0.25f)
        return {};
    return {true, 0.95f + 0.45f * base::rotated_unit_float(spot_hash, 53)};
}

PatchAnswer flower_patch_test(bool covered, uint64_t seed, int32_t x, int32_t z, uint64_t spot_hash,
                              GroundSampler ground) {
    if (covered) return covered_patch_test(seed, x, z, spot_hash, ground);
    const float fx = static_cast<float>(x);
    const float fz = static_cast<float>(z);
    const float coarse = value_noise(seed ^ 0x7a11ull, 0.083f * fx, 0.083f * fz);
    const float fine = value_noise(seed ^ 0x2c93ull, 0.31f * fx, 0.31f * fz);
    const float c = 0.86f * coarse + 0.14f * fine;
    // A smoothstep from 0.6 to 0.7; the divisor is the float difference 0.7f − 0.6f.
    const float r = std::clamp((c - 0.6f) / 0.09999996f, 0.0f, 1.0f);
    const float p = (3.0f - 2.0f * r) * r * r * 0.93f;
    const float t = base::rotated_unit_float(spot_hash, 41);
    if (p > t) return {true, 1.2f + 0.6f * base::rotated_unit_float(spot_hash, 53)};
    return {false, t};
}

}  // namespace mf::world
