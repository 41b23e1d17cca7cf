#pragma once
// Summaries of the far surface's measured errors, shared by the distance scene and the far surveys.
#include <vector>

#include "base/json.h"

namespace mf::world {

// {"max_m", "p99_m", "mean_m", "samples"} of the height jumps seen when the far mesh recentres.
base::json::Value far_pop_statistics(std::vector<float> jumps);
// {"mean_abs", "p95_abs", "min", "median", "max", "samples"} of the far surface's height errors
// along the near terrain's edge (far height less the ground's).
base::json::Value far_seam_statistics(std::vector<float> errors);

}  // namespace mf::world
