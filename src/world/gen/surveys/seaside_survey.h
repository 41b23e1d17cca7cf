#pragma once
// The seaside survey of a Biomes world around a point: how much of a 2.4 km square's coast is
// cliff, how many sea stacks and ruined towers it holds, the grassland kinds around the point,
// and the gulls' sailing lanes and roosts.
#include <cstdint>

#include "base/json.h"

namespace mf::world {

// The coast object of the square [x − e, x + e) × [z − e, z + e).
base::json::Value survey_coast(uint64_t seed, int32_t x, int32_t z, int32_t e);

// The seaside report at (x, z): {"coast", "fields", "sea_life"}.
base::json::Value seaside_report(uint64_t seed, int32_t x, int32_t z);

}  // namespace mf::world
