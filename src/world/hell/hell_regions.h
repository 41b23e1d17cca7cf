#pragma once
// The five region kinds of Hell and the region of a point with the blended base height of the
// regions around it.
#include <cstdint>
#include <string_view>
#include <utility>

namespace mf::world {

enum class HellRegion : uint8_t {
    LavaSea = 0,
    BasaltTerraces = 1,
    CrimsonAshForest = 2,
    CrystalWastes = 3,
    BoneCanyons = 4
};

std::string_view hell_region_display_name(HellRegion region);

// The base height of a region alone.
float hell_region_base_height(HellRegion region);

// The region at (x, z) and the base height blended over the nine region cells around it.
std::pair<HellRegion, float> hell_relief_height(uint64_t seed, float x, float z);

}  // namespace mf::world
