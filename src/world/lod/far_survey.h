#pragma once
// How faithfully far-voxel tiles stand for the terrain they replace: for each level planned around
// an eye point, a few tiles are built, columns drawn from them at random and compared with the
// terrain under them (heights, colours, build time). The probe's "far_voxels" scene reports it.
#include <array>
#include <cstdint>
#include <vector>

#include "base/json.h"

namespace mf::world {

// {"max", "mean", "median", "p95"} of the samples, each rounded to two decimals (non-finite values
// are written as null); null for an empty list. The list is sorted in place.
base::json::Value summarize_samples(std::vector<float> samples);

// The survey's result object: "eye", "reach_m", "levels" (one object per planned level, finest
// first) and "seconds".
base::json::Value survey_far_voxels(uint64_t seed, const std::array<float, 3>& eye, float reach);

}  // namespace mf::world
