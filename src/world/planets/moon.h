#pragma once
// The Moon's columns, blocks and arrival point.
//
// Stand-in until the Moon relief lands: flat Regolith up to y = 0, x and z wrapped into
// [-3144, 3144) with period 6288.
#include <cstdint>

#include "world/core/block.h"
#include "world/core/pos.h"

namespace mf::world {

struct Chunk;

struct MoonColumn {
    int32_t x = 0;       // wrapped
    int32_t z = 0;       // wrapped
    int32_t height = 1;  // first level above the ground
};

MoonColumn moon_column(uint64_t seed, int32_t x, int32_t z);
Block moon_block_at(uint64_t seed, const MoonColumn& column, int32_t x, int32_t y, int32_t z);
// Fills a Moon chunk's blocks and its 26 x 26 heights.
void fill_moon_chunk(uint64_t seed, Chunk& chunk);
BlockPos moon_arrival_point(uint64_t seed, int32_t x, int32_t z);

}  // namespace mf::world
