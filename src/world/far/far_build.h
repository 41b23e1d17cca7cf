#pragma once
// Bringing a far map up to date for a new build centre: the cell stage samples only the cells
// that entered a level's area (on the far pool), paints trees, then the shown cells are derived,
// the changed 16 × 16 tiles rebaked and cut into an upload list.
#include <cstdint>

#include "world/far/far_map.h"

namespace mf::world {

// Band threads of the scan, fill, diff and bake stages: half the processors when more than 5,
// else 2; at most 8.
size_t far_band_threads();

FarBake build_far_map(FarMap& map, uint64_t seed, int32_t centre_x, int32_t centre_z, float view_distance,
                      float near_radius, float inner_radius);

}  // namespace mf::world
