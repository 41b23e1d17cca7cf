#pragma once
// The direction a new player faces.
#include <cstdint>
#include <utility>

namespace mf::world {

// Unit horizontal facing: toward the centre of the island under the point on Biomes worlds,
// against the 640-block cell angle on Islands worlds, (1, 0) elsewhere.
std::pair<float, float> spawn_heading(uint64_t seed, float x, float z);

}  // namespace mf::world
