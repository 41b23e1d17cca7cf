#pragma once
// The density stage of the woodland survey: over 4.8 km around a spot, ground props and trees
// per hectare by ecozone, wooded land split by the deep-forest weight into deep, edge and open.
#include <cstdint>
#include <string>

#include "base/json.h"

namespace mf::world {

// The woodland layer of a deep-forest weight: "deep" above 0.6, "edge" above 0.05, else "open".
std::string woodland_layer(float weight);

// The "density_survey" object for the spot (x, z), over the square of the given half extent.
base::json::Value survey_woodland_density(uint64_t seed, int32_t x, int32_t z, int32_t half_extent = 2400);

}  // namespace mf::world
