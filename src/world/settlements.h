#pragma once
// Town sites and settlement ground: the column of a seed with the coordinate fold of Biomes
// worlds and the levelled ground of towns and pads applied.
#include <array>
#include <cstdint>
#include <optional>

#include "world/column.h"

namespace mf::world {

// Whether the seed builds towns (a Biomes world with `cities` on and templates present).
bool settlements_enabled(uint64_t seed);

// Zero off settlement ground; bit 0 set on a settlement's ground.
uint32_t settlement_ground_packed(uint64_t seed, int32_t x, int32_t z);

// The spawn point inside the seed's settlement, if it has one.
std::optional<std::array<float, 3>> settlement_spawn_point(uint64_t seed);

Column settlement_ground_at(uint64_t seed, int32_t x, int32_t z);

}  // namespace mf::world
