#pragma once
// The fires that burn on the floor of Hell: at most one per 5 x 5-block cell, on Hellstone,
// Magma or Ash ground.
#include <cstdint>
#include <optional>

#include "models/instances.h"

namespace mf::world {

inline constexpr int32_t kHellFireCell = 5;

struct HellFirePoint {
    float x = 0.0f, y = 0.0f, z = 0.0f;  // column middle, on the floor
    uint64_t hash = 0;                   // the cell hash, for the flames' own details
};

// The fire point of cell (cx, cz), kept in a per-thread cache for one seed at a time.
std::optional<HellFirePoint> hell_fire_point(uint64_t seed, int32_t cx, int32_t cz);

// The same point as the flames' drawing reads it.
std::optional<models::HellFireSite> hell_fire_site(uint64_t seed, int32_t cx, int32_t cz);

}  // namespace mf::world
