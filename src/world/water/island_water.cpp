#include "world/water/island_water.h"

#include <algorithm>

#include "world/gen/column_cache.h"
#include "world/gen/world_kind.h"

namespace mf::world {

IslandsWaterDepth islands_water_depth(uint64_t seed, int32_t x, int32_t z) {
    if (world_kind_of_seed(seed) != WorldKind::Islands) return {};
    const Column column = sample_column_cached(seed, x, z);
    if (!column.has_water) return {};
    return {static_cast<float>(std::max(column.water_level - column.height, 0)), 0.0f};
}

}  // namespace mf::world
