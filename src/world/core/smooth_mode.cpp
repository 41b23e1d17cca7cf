#include "world/core/smooth_mode.h"

#include <cstdlib>
#include <cstring>

namespace mf::world {

bool fluids_enabled() {
    static const bool enabled = [] {
        const char* value = std::getenv("MORROWFEN_FLUIDE_OFF");
        return !(value && std::strcmp(value, "1") == 0);
    }();
    return enabled;
}

}  // namespace mf::world
