#pragma once
// How the Hell flora covers a square of the underworld: the flora section of the Hell survey.
#include <cstdint>

#include "base/json.h"

namespace mf::world {

// Over the (2r + 1)² flora cells around the cell of block (x, z): props, props per km², hanging
// props, standing props on a rock span's deck, solid props, props by catalogue id, and the number
// of catalogue entries that grow in Hell.
base::json::Value survey_hell_flora(uint64_t seed, int32_t x, int32_t z, int32_t radius);

}  // namespace mf::world
