#include "world/relief/crevasse_falls.h"

namespace mf::world {

std::vector<Waterfall> crevasse_waterfalls_in_rect(uint64_t /*seed*/, float /*x0*/, float /*z0*/,
                                                   float /*x1*/, float /*z1*/) {
    return {};
}

}  // namespace mf::world
