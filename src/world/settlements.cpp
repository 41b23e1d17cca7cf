// Stand-in until towns and site pads exist: no seed builds towns, no column is settlement
// ground, and the settlement-aware column is the natural column with the Biomes fold applied.
#include "world/settlements.h"

#include "world/column_generator.h"
#include "world/world_kind.h"

namespace mf::world {

bool settlements_enabled(uint64_t) {
    return false;
}

uint32_t settlement_ground_packed(uint64_t, int32_t, int32_t) {
    return 0;
}

std::optional<std::array<float, 3>> settlement_spawn_point(uint64_t) {
    return std::nullopt;
}

Column settlement_ground_at(uint64_t seed, int32_t x, int32_t z) {
    if (world_kind_of_seed(seed) == WorldKind::Biomes) wrap_biomes_coordinates(seed, x, z);
    return column_with_options(seed, x, z);
}

}  // namespace mf::world
