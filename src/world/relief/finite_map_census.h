#pragma once
// A probe report of the finite-map layout of a few seeds: the islands and regions the layout keeps
// and reassigns, the biomes and relief archetypes the regions around the origin show and lack,
// and what the map-limit falloff says at three points past the edge.
#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "base/json.h"

namespace mf::world {

struct FiniteMapCensus {
    uint64_t seed = 0;
    std::map<std::string, uint32_t> region_biomes;  // slug → island regions of that biome
    std::map<std::string, uint32_t> archetypes;     // archetype name → region cells of that archetype
    uint64_t islands = 0, reassigned_regions = 0, forced_relief_cells = 0;
};

FiniteMapCensus census_of_seed(uint64_t seed);

// The seed's object: the census with its missing biomes and archetypes and the three falloff
// tests at (7220, 0), (7488, 0) and (7566, 0).
base::json::Value census_json(const FiniteMapCensus& census);

// {"map_side", "edge_half_m", "seeds"} with one object per seed, in order.
base::json::Value finite_map_census(std::span<const uint64_t> seeds);

}  // namespace mf::world
