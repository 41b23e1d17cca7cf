#pragma once
// The waterfalls of crevasses: where a crevasse's stream pours over a lip.
//
// Stand-in until the crevasse waterfalls land: no crevasse has waterfalls yet.
#include <cstdint>
#include <vector>

#include "world/water/waterfall_mesh.h"

namespace mf::world {

// The crevasse waterfalls of the 448-block crevasse tiles around the centre of
// [x0, x1) x [z0, z1) whose lips lie in it.
std::vector<Waterfall> crevasse_waterfalls_in_rect(uint64_t seed, float x0, float z0, float x1, float z1);

}  // namespace mf::world
