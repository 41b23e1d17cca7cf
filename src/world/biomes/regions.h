#pragma once
// Stand-in for the regional biome choice of the island and relief code until it lands: the land
// is cut into jittered regions of about 320 blocks, and each region takes the biome of a
// regional profile near its climate, extended biomes more often than plain ones.
#include <cstdint>
#include <functional>
#include <utility>

#include "world/biomes/biome.h"

namespace mf::world {

// (temperature, moisture) at a point, each about 0..1.
using ClimateAt = std::function<std::pair<float, float>(float x, float z)>;

// The biome of the land region holding block column (x, z), matched to the climate at the
// region's centre.
Biome region_biome_at(uint64_t seed, int32_t x, int32_t z, const ClimateAt& climate);

}  // namespace mf::world
