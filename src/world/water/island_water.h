#pragma once
// Sea depth and shelf of Islands worlds, read by the still-water surfaces.
//
// Stand-in until the island water code lands: the depth is the column's water over its ground
// on Islands worlds, the shelf 0; other worlds give (0, 0).
#include <cstdint>

namespace mf::world {

struct IslandsWaterDepth {
    float depth = 0.0f;
    float shelf = 0.0f;
};

IslandsWaterDepth islands_water_depth(uint64_t seed, int32_t x, int32_t z);

}  // namespace mf::world
