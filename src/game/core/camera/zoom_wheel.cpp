#include "game/core/camera/zoom_wheel.h"

#include <algorithm>

#include "game/core/input.h"

namespace mf::game {

void zoom_wheel(uint64_t selected, FrameInput& input, float& zoom, float lo, float hi) {
    const HotbarSelect event = input.select;
    input.select.kind = 0;
    if (event.kind != 1) return;
    if (event.index == (selected + 1) % 9) {
        zoom = std::min(zoom * 1.15f, hi);
    } else if (event.index == (selected + 8) % 9) {
        zoom = std::max(zoom / 1.15f, lo);
    } else {
        input.select = event;
    }
}

}  // namespace mf::game
