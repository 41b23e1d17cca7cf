#pragma once
// The natural terrain block at one height of a column, before caves, trees, decoration and
// edits: surface, soil, strata, ores, water and ice, hanging roots and the map-limit rim.
#include <cstdint>

#include "world/core/block.h"
#include "world/water/column.h"

namespace mf::world {

Block terrain_block_at(const Column& column, uint64_t seed, int32_t x, int32_t y, int32_t z);

// terrain_block_at for every level of column (x, z) from the bottom of the world up to `top`
// (excluded), into out[y - kMinY]; cheaper than asking level by level.
void terrain_column_blocks(const Column& column, uint64_t seed, int32_t x, int32_t z, int32_t top,
                           Block* out);

}  // namespace mf::world
