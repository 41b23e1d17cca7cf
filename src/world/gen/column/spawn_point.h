#pragma once
// The horizontal place where a player first arrives in a seed's world.
#include <cstdint>
#include <utility>

namespace mf::world {

// (x, z) by the seed's world kind; the caller finds the height from the terrain.
std::pair<int32_t, int32_t> world_spawn_point(uint64_t seed);

}  // namespace mf::world
