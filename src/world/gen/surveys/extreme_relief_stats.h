#pragma once
// Statistics of the terrain columns on an extreme-relief feature's disc, for the probe reports.
#include <cstdint>

#include "base/json.h"
#include "world/relief/extreme_relief.h"

namespace mf::world {

// "max_height", "min_height", "steepest_step" and the counts of void, lava, floating, bridge,
// arch and high-water columns over a 3-block grid on 0.8 of the radius. A negative radius
// samples nothing; the grid is capped at 2048 steps from the centre.
base::json::Value extreme_relief_heights(uint64_t seed, const ExtremeFeature& feature);

}  // namespace mf::world
