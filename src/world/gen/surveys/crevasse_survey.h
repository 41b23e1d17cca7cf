#pragma once
// How many crevasses a square of land really has, of which kind and size, and how deep they cut
// the generated columns (a crevasse the column pipeline does not cut is not counted).
#include <cstdint>
#include <vector>

#include "base/json.h"

namespace mf::world {

// {"min", "p25", "median", "p75", "max"} of the values, each rounded to a whole number; null for
// an empty list.
base::json::Value distribution_summary(std::vector<float> values);

// The report of the square of edge `side` centred on (x, z), over the 448-block tiles it touches.
base::json::Value crevasse_shapes_survey(uint64_t seed, int32_t x, int32_t z, int32_t side);

}  // namespace mf::world
