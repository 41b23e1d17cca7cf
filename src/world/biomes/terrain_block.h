#pragma once
// The natural terrain block at one height of a column, before caves, trees, decoration and
// edits: surface, soil, strata, ores, water and ice, hanging roots and the map-limit rim.
#include <cstdint>
#include <memory>

#include "world/core/block.h"
#include "world/water/column.h"

namespace mf::world {

Block terrain_block_at(const Column& column, uint64_t seed, int32_t x, int32_t y, int32_t z);

// The ore, rock and marble cells the terrain rules hash, kept for the columns of one chunk: a
// cell spans 4 to 81 columns, so walking a chunk through one of these hashes each cell once.
// Columns may come in any order and from anywhere; one per thread.
class TerrainCells {
public:
    explicit TerrainCells(uint64_t seed);
    ~TerrainCells();
    TerrainCells(const TerrainCells&) = delete;
    TerrainCells& operator=(const TerrainCells&) = delete;

private:
    struct Tables;
    friend void terrain_column_blocks(const Column& column, TerrainCells& cells, int32_t x, int32_t z,
                                      int32_t top, Block* out);
    uint64_t seed_;
    std::unique_ptr<Tables> tables_;
};

// terrain_block_at for every level of column (x, z) from the bottom of the world up to `top`
// (excluded), into out[y - kMinY], for the seed of `cells`; cheaper than asking level by level.
void terrain_column_blocks(const Column& column, TerrainCells& cells, int32_t x, int32_t z, int32_t top,
                           Block* out);

}  // namespace mf::world
