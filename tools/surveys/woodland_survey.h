#pragma once
// The density stage of the woodland survey: over 4.8 km around a spot, ground props and trees
// per hectare by ecozone, wooded land split by the deep-forest weight into deep, edge and open.
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "base/json.h"

namespace mf::world {

// The woodland layer of a deep-forest weight: "deep" above 0.6, "edge" above 0.05, else "open".
std::string woodland_layer(float weight);

// The "density_survey" object for the spot (x, z), over the square of the given half extent.
base::json::Value survey_woodland_density(uint64_t seed, int32_t x, int32_t z, int32_t half_extent = 2400);

// Flora placed per biome: tiles whose centre column has the biome, props, distinct species.
struct FloraBiomeTally {
    uint32_t cells = 0;
    uint32_t props = 0;
    uint64_t species = 0;
};
// One {"cells", "props", "species", "props_per_ha"} object per biome; a tile covers 0.0144 ha and
// the density is null without cells.
base::json::Value flora_props_entries(const std::map<std::string, FloraBiomeTally>& per_biome);

// The catalogue's mean triangles of the given levels, each rounded to a whole number.
std::array<double, 3> mean_species_triangles(const std::array<std::size_t, 3>& levels, double divisor);

// The flora placement survey around the core point: the 240-block square of flora tiles around
// it, a wide sample of 1,764 tiles over about 10 km, and the baked species' statistics.
base::json::Value survey_flora_placement(uint64_t seed, float core_x, float core_z);

}  // namespace mf::world
