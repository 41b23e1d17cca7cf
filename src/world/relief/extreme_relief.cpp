#include "world/relief/extreme_relief.h"

namespace mf::world {

std::optional<ExtremeFeature> extreme_relief_cell(uint64_t /*seed*/, float /*x*/, float /*z*/) {
    return std::nullopt;
}

}  // namespace mf::world
