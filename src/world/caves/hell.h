#pragma once
// The Hell dimension's columns, blocks and arrival point.
//
// Stand-in until the Hell land lands: a flat floor of Blackstone up to y = 0 under open air.
#include <cstdint>

#include "world/core/block.h"
#include "world/core/pos.h"

namespace mf::world {

struct Chunk;

struct HellColumn {
    int32_t floor = 0;          // highest solid level
    bool solid_to_top = false;  // solid up to the top of the world (never, on the flat floor)
};

HellColumn hell_column(uint64_t seed, int32_t x, int32_t z);
Block hell_block_at(uint64_t seed, const HellColumn& column, int32_t x, int32_t y, int32_t z);
// Fills a Hell chunk's blocks and its 26 x 26 heights.
void hell_section_fill(uint64_t seed, Chunk& chunk);
// A usable arrival position in Hell near (x, z).
BlockPos find_hell_arrival(uint64_t seed, int32_t x, int32_t z);

}  // namespace mf::world
