#include "world/core/smooth_mode.h"

#include "base/switches.h"

namespace mf::world {

bool fluids_enabled() {
    static const bool enabled = !base::switch_is(base::Switch::FluideOff, "1");
    return enabled;
}

}  // namespace mf::world
