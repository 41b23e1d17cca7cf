#include "world/gen/trees/undergrowth.h"

#include <algorithm>
#include <bit>

#include "base/hash.h"
#include "world/core/noise.h"
#include "world/gen/column/column_cache.h"
#include "world/water/forest_density.h"

namespace mf::world {
namespace {}  // namespace

std::optional<float> undergrowth_spot(uint64_t seed, int32_t x, int32_t z, uint64_t cell_hash) {
    const float n =
        value_noise(seed ^ 0x6A1ADE5ull, 0.12f * static_cast<float>(x), 0.12f * static_cast<float>(z));
    if (n < 0.6f) return std::nullopt;
    if (base::rotated_unit_float(cell_hash, 45) > std::min((n - 0.6f) / 0.12f, 1.0f) * 0.85f)
        return std::nullopt;
    const Column col = sample_column_cached(seed, x, z);
    if (!deep_forest_enabled()) return std::nullopt;
    const float w = tree_spot_weight(seed, static_cast<float>(x) + 0.5f, static_cast<float>(z) + 0.5f,
                                     static_cast<uint8_t>(col.biome.kind), col.biome.ext);
    if (w < 0.25f) return std::nullopt;
    return 0.95f + 0.45f * base::rotated_unit_float(cell_hash, 53);
}

}  // namespace mf::world
