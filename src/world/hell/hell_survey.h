#pragma once
// A numeric report on the Hell generation of one seed: open space, lava, spans, floors and cavern
// heights, special and top blocks, regions, chunk fill time, flora and the relief atlas.
#include <cstdint>

#include "base/json.h"

namespace mf::world {

// Over the columns x, z in −600 … 600, one every 8 blocks.
base::json::Value survey_hell(uint64_t seed);

}  // namespace mf::world
