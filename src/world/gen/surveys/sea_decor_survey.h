#pragma once
// The sea decoration survey of a Biomes world: around the spawn point, how much of the land is
// ocean, arched sea, swamp and quicksand, and what the sea decoration, sea life and river life
// place there, by kind, habitat and water depth, with the time the two life passes take.
#include <cstdint>

#include "base/json.h"

namespace mf::world {

// The "sea_decor" report object. The seed must be registered as a Biomes world.
base::json::Value survey_sea_decor(uint64_t seed);

}  // namespace mf::world
