#include "world/water/spawn_heading.h"

#include <cmath>

#include "base/num.h"
#include "world/climate/islands.h"
#include "world/core/terrain_hash.h"
#include "world/seeds/world_kind.h"

namespace mf::world {

std::pair<float, float> spawn_heading(uint64_t seed, float x, float z) {
    const WorldKind kind = world_kind_of_seed(seed);
    if (kind == WorldKind::Biomes) return island_centre_direction(seed, x, z);
    if (kind != WorldKind::Islands) return {1.0f, 0.0f};
    const int32_t cx = base::floor_div<int32_t>(base::saturating_cast<int32_t>(x) + 320, 640);
    const int32_t cz = base::floor_div<int32_t>(base::saturating_cast<int32_t>(z) + 320, 640);
    const float a = unit(hash2(seed, cx, cz, 0xb7a3ull), 40) * base::kTwoPi;
    return {-std::cos(a), -std::sin(a)};
}

}  // namespace mf::world
