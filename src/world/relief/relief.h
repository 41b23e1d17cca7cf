#pragma once
// Services of the relief code that the terrain columns use: the ore rarity of a seed.
#include <cstdint>
#include <optional>

#include "world/climate/biome.h"

namespace mf::world {

// The modulus of the ore rule (a 2×2×2 cell holds ore when its hash modulo it is below 3):
// 300 for rare ores, 193 for normal ones and for unregistered seeds, 110 for rich ones.
uint64_t ore_rarity_of_seed(uint64_t seed);

}  // namespace mf::world
