#pragma once
// Nearest filtering for interface pictures whose pixels must stay crisp when enlarged (the map's
// explored tiles); every other picture keeps the painter's linear filtering.
#include <cstdint>

#include "gpu/screen/ui_painter.h"

namespace mf::gpu {

// Switches the texture to nearest filtering. Only for a texture no recorded frame draws yet: call
// it right after the upload.
rendu::Result<void> use_nearest_filter(UiPainter& painter, const rendu::Contexte& ctx, uint32_t handle);

}  // namespace mf::gpu
