#pragma once
// The ruined towers of flat headlands: at most one per 112-block cell, on cliff rock whose
// finished ground is level around it. Pure functions of the seed and coordinates.
#include <cstdint>
#include <optional>

namespace mf::world {

inline constexpr int32_t kHeadlandCell = 112;

struct TowerSite {
    int32_t x = 0, z = 0;
    uint64_t hash = 0;
    int32_t base = 0;    // ground height at the site
    int32_t height = 0;  // 2 to 14 blocks
};

// The ruined tower of the 112-block cell whose lower corner is (112·cx, 112·cz), if any.
std::optional<TowerSite> headland_tower_site(uint64_t seed, int32_t cx, int32_t cz);

}  // namespace mf::world
