#pragma once
// Bringing the world and the renderer to rest around one camera before a scene measures it.
#include <cstdint>

#include "base/error.h"
#include "probe/context.h"

namespace mf::probe {

// Pumps streaming and renders until nothing is outstanding (failing with "streaming timed out
// at [x, y, z]" after `limit_seconds`), then up to 40 more frames until the light field is
// current and covers the eye.
Result<void> settle_light_field(ProbeContext& ctx, const ProbeCamera& camera, uint32_t limit_seconds);

}  // namespace mf::probe
