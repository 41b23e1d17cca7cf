#pragma once
// How densely trees cover the ground of a column, from 0 (open land) to 1 (closed forest).
#include <cstdint>

namespace mf::world {

float forest_density(uint64_t seed, int32_t x, int32_t z);

// 1 on and near an island-link circle of a Biomes seed, falling to 0 at twice a circle's
// radius; 0 for every other world kind.
float island_link_proximity(uint64_t seed, int32_t x, int32_t z);

}  // namespace mf::world
