#pragma once
// Two surveys of the far map for the view-distance scene: how fast it bakes from nothing and step
// by step along a short flight (the bake flight), and what a player sees of it (the far field):
// how far the drawn far surface jumps when the mesh recentres, with and without geomorphing, how
// it meets the real ground at the edge of the loaded world, and the mesh's and map's sizes.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/json.h"

namespace mf::world {
struct FarMeshRing;
}

namespace mf::probe {

// The far map's radii around the loaded world for a near view distance W in blocks: W + 100
// rounded up to 8, and W · 0.64 − 88 rounded down to 8 (never below 0).
std::pair<float, float> far_survey_radii(float near_view);

// The centre of the 96-block build cell that holds (x, z).
std::array<int32_t, 2> far_build_cell_centre(float x, float z);

// The build centre of step i of the bake flight: one cell along x a step, one along z every third.
std::array<int32_t, 2> far_flight_step_centre(int32_t step);

// The step figures of a bake flight from its step bake times: the upper median, the largest, the
// fastest travel at which the slowest step still finishes in time, and whether 200 blocks a
// second keeps up (480 ms a cell).
struct FlightStepFigures {
    double median_ms = 0.0;
    double max_ms = 0.0;
    double max_speed_m_s = 0.0;
    bool keeps_up_at_200 = false;
};
FlightStepFigures far_flight_step_figures(std::vector<double> step_ms);

// Blocks per far-map texel at Chebyshev distance d from the build centre: the first level usable
// there, none past the last.
std::optional<double> far_texel_size(uint64_t grid, uint64_t level_count, float d);

// The bake flight of `steps` recentres for a view of `chunks` chunks.
base::json::Value far_map_distance_survey(uint64_t seed, int32_t chunks, int32_t steps);
// The far field at `position` for the far view distance R and the near view distance W.
base::json::Value far_map_geomorph_survey(uint64_t seed, std::array<float, 3> position, float far_view,
                                          float near_view);

// The largest geomorphed jump of a far-field survey; the largest finite double when it has none.
double far_field_pop_m(const base::json::Value& far_field);

}  // namespace mf::probe
