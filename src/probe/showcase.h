#pragma once
// The showcase scene: camera shots of the probe world, from the file MORROWFEN_SHOTS names.
#include "base/error.h"
#include "base/json.h"

namespace mf::probe {

struct ProbeContext;

Result<base::json::Value> showcase_scene(ProbeContext& ctx);

}  // namespace mf::probe
