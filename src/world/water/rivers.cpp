#include "world/water/rivers.h"

namespace mf::world {

void prefetch_river_region(uint64_t /*seed*/, float /*x*/, float /*z*/) {}

}  // namespace mf::world
