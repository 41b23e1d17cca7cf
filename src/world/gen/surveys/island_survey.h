#pragma once
// The island survey of a Biomes world: how many islands of each size lie in the 10 km square
// around the spawn point, how many regional biomes each was planned with and how many show on its
// land, the land's share by biome, and what lies within 2 km of the spawn.
#include <cstdint>
#include <span>

#include "base/json.h"

namespace mf::world {

// The "islands" report object; null unless the seed's world is Biomes. Each size's counts are
// summarised in the log.
base::json::Value survey_islands(uint64_t seed);

// {"islands", "max", "mean", "median", "min"} of a list of counts: its length, its extremes and
// the count at n / 2 of the sorted list (null for none), and the mean to one decimal (0.0 for none).
base::json::Value count_summary(std::span<const uint64_t> counts);

}  // namespace mf::world
