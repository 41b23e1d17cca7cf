#pragma once
// River layouts of the Biomes worlds.
//
// Stand-in until the river generator lands: there is no river layout to prepare yet.
#include <cstdint>

namespace mf::world {

// Makes sure the river layout of the region holding block position (x, z) is computed or being
// computed; returns at once.
void prefetch_river_region(uint64_t seed, float x, float z);

}  // namespace mf::world
