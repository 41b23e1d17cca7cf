#include "world/relief/extreme_relief_layout.h"

#include "world/gen/world_kind.h"

namespace mf::world {

bool extreme_relief_allowed(uint64_t seed) {
    return world_kind_of_seed(seed) == WorldKind::Biomes;
}

std::shared_ptr<const ExtremeReliefLayout> extreme_relief_layout(uint64_t /*seed*/) {
    static const auto empty = std::make_shared<const ExtremeReliefLayout>();
    return empty;
}

}  // namespace mf::world
