#pragma once
// The caves scene of the default run: the terrain audit of the probe world's seed, the defect
// scan around its spawn, a crevasse, a rift that meets a river and a cliff lip.
#include "base/error.h"
#include "base/json.h"
#include "probe/context.h"

namespace mf::probe {

// Chunks a side of every scanned region.
inline constexpr int32_t kCaveScanChunks = 8;

// {"terrain_defects": the defect report of the world seed, "crevasse_shapes": …}, with the light
// checks' "light" and "glow" beside them when the context has a GPU; the totals also go to the log.
Result<base::json::Value> caves_scene(ProbeContext& ctx);

}  // namespace mf::probe
