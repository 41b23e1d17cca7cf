#pragma once
// Surveys of the far map: build cost while travelling (per view-distance preset) and the drawn
// far surface's quality (pop on recentring with and without geomorphing, seam to the terrain).
#include <cstdint>
#include <vector>

#include "base/json.h"

namespace mf::tools {

// The far view distance of a view distance in chunks.
float far_reach_for_chunks(int32_t chunks);

struct StepFigures {
    double max_ms = 0.0;
    double median_ms = 0.0;
    double max_speed = 0.0;
    bool keeps_up = false;
};
// Median (upper for even counts), maximum and what they mean for travel at 200 blocks/s.
StepFigures far_step_figures(std::vector<double> step_ms);

base::json::Value far_map_distance_survey(uint64_t seed, int32_t chunks, int32_t steps);
base::json::Value far_map_geomorph_survey(uint64_t seed, float x, float y, float z, float reach, float near);

}  // namespace mf::tools
