#include "world/core/smooth_mode.h"

#include "base/switches.h"

namespace mf::world {

bool fluids_enabled() {
    return base::fluids_on();
}

}  // namespace mf::world
