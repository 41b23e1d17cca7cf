#pragma once
// The horizontal heading the spawn fallback steps along.
//
// Stand-in until the island climate lands: (0, 0), as on most worlds.
#include <cstdint>
#include <utility>

namespace mf::world {

std::pair<float, float> spawn_heading(uint64_t seed, float x, float z);

}  // namespace mf::world
