#pragma once
// Planet worlds' blocks and arrival points.
//
// Stand-in until the planet terrain lands: flat ground of each planet's surface block up to
// y = 0, with the rock masses of the planet rock cells standing on it.
#include <cstdint>

#include "world/core/block.h"
#include "world/core/pos.h"

namespace mf::world {

struct Chunk;

// The first open level of column (x, z): 1 on the flat ground, the rock top over a rock.
int32_t planet_ground_top(uint64_t seed, int32_t x, int32_t z);
Block planet_block_at(uint8_t planet_kind, uint64_t seed, const BlockPos& pos);
// Fills a planet chunk's blocks and its 26 x 26 heights.
void fill_planet_section(uint8_t planet_kind, uint64_t seed, Chunk& chunk);
BlockPos planet_arrival_point(uint8_t planet_kind, uint64_t seed, int32_t x, int32_t z);

}  // namespace mf::world
