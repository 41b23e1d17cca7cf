#pragma once
// The island survey of a Biomes world: how many islands of each size lie in the 10 km square
// around the spawn point, how many regional biomes each was planned with and how many show on its
// land, the land's share by biome, and what lies within 2 km of the spawn.
#include <cstdint>

#include "base/json.h"

namespace mf::world {

// The "islands" report object; null unless the seed's world is Biomes.
base::json::Value survey_islands(uint64_t seed);

}  // namespace mf::world
