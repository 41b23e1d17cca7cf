#pragma once
// The survey of a seed's extreme-relief landmarks: each feature's ground statistics, its parts and
// the time chunks take to generate in and around it.
#include <cstdint>

#include "base/json.h"

namespace mf::world {

// Milliseconds per chunk to generate the four chunks from the one holding (x, z), after one
// warm-up generation.
double chunk_build_ms(uint64_t seed, float x, float z);

// The report of every feature of the seed's layout, or {"seed", "active": false} where extreme
// relief does not apply.
base::json::Value survey_extreme_relief(uint64_t seed);

}  // namespace mf::world
