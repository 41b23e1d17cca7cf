#include "world/water/spawn_heading.h"

namespace mf::world {

std::pair<float, float> spawn_heading(uint64_t /*seed*/, float /*x*/, float /*z*/) {
    return {0.0f, 0.0f};
}

}  // namespace mf::world
