#pragma once
// The horizon scene's light stage: the far-voxel levels 0..3 against the real chunks around
// twelve spots near the camera, under each far shade rule, and the biome colours of levels 0..2.
#include <cstdint>

#include "base/json.h"

namespace mf::probe {

// The "light" object of the horizon report. Leaves the far shade rule at Construction.
base::json::Value measure_horizon_light(uint64_t seed, float x0, float z0);

}  // namespace mf::probe
