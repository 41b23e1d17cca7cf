#pragma once
// Planet worlds' blocks and arrival points.
//
// Stand-in until the planets land: flat ground of each planet's surface block up to y = 0.
#include <cstdint>

#include "world/block.h"
#include "world/pos.h"

namespace mf::world {

Block planet_block_at(uint8_t planet_kind, uint64_t seed, const BlockPos& pos);
BlockPos planet_arrival_point(uint8_t planet_kind, uint64_t seed, int32_t x, int32_t z);

}  // namespace mf::world
