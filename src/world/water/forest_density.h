#pragma once
// How densely trees cover the ground of a column, from 0 (open land) to 1 (closed forest), and the
// tree cover weight that thins or thickens the filler forest.
#include <cstdint>

namespace mf::world {

float forest_density(uint64_t seed, int32_t x, int32_t z);

// 1 on and near an island-link circle of a Biomes seed, falling to 0 at twice a circle's
// radius; 0 for every other world kind.
float island_link_proximity(uint64_t seed, int32_t x, int32_t z);

// The deep-forest switch: on unless MORROWFEN_DEEP_FOREST is exactly "0". Read once.
bool deep_forest_enabled();

// The tree cover weight at a point, in [0, 1]: the biome's own cover shaped by a two-scale noise,
// never below three quarters of the island-link proximity on land near the links. Callers pass
// the centre of a column and the two biome bytes of its column.
float tree_spot_weight(uint64_t seed, float x, float z, uint8_t biome_kind, uint8_t ext_index);

}  // namespace mf::world
