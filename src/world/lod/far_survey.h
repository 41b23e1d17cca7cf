#pragma once
// How faithfully far-voxel tiles stand for the terrain they replace: for each level planned around
// an eye point, a few tiles are built, columns drawn from them at random and compared with the
// terrain under them (heights, colours, build time). The probe's "far_voxels" scene reports it.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/json.h"
#include "models/posed_part.h"

namespace mf::world {

// {"max", "mean", "median", "p95"} of the samples, each rounded to two decimals (non-finite values
// are written as null); null for an empty list. The list is sorted in place.
base::json::Value summarize_samples(std::vector<float> samples);

// How many props' shapes k fall on each target t of the cycle of three after the atlas's first
// flora shape b: (k − b) mod 3 = t, the difference taken as an unsigned 64-bit number. With the
// targets 0, 1, 2 the counts are the flora's full, reduced and far parts.
std::array<uint64_t, 3> count_props_by_cycle(const std::array<uint64_t, 3>& targets,
                                             std::span<const models::PosedPart> props);

// The survey's result object: "eye", "reach_m", "levels" (one object per planned level, finest
// first) and "seconds".
base::json::Value survey_far_voxels(uint64_t seed, const std::array<float, 3>& eye, float reach);

}  // namespace mf::world
