#pragma once
// The hotbar wheel as a ride's camera zoom, which each ride keeps in its own system's state.
#include <cstdint>

#include "game/core/core_fwd.h"

namespace mf::game {

// A wheel step to the slot next to `selected` scales the zoom by 1.15 (up) or 1/1.15 (down) within
// `lo`..`hi` and is consumed; any other selection goes on to the hotbar.
void zoom_wheel(uint64_t selected, FrameInput& input, float& zoom, float lo, float hi);

}  // namespace mf::game
