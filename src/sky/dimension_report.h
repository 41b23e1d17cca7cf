#pragma once
// What the player's place is like at a point, for reports: the dimension, and the Hell region,
// the Moon's surface and mare, or the planet's ground height there.
#include "base/json.h"
#include "world/stream/world_fwd.h"

namespace mf::sky {

base::json::Value dimension_report(const world::World& world, float x, float z);

}  // namespace mf::sky
