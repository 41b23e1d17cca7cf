#pragma once
// Services of the tree code that the terrain fill reads, and modelled trees as blocks of the
// generated world.
//
// Stand-in until the tree models land: the clear-of-trees test reads the tree layout stand-in,
// and the deep-forest weight is a plain noise over the forest biomes.
#include <cstdint>

#include "world/core/block.h"
#include "world/core/pos.h"

namespace mf::world {

// The deep-forest switch: on unless MORROWFEN_DEEP_FOREST is exactly "0". Read once.
bool deep_forest_enabled();

// Deep-forest cover weight at a point, in [0, 1]; 0 for biomes without deep forest. Callers
// pass the centre of a column and the two biome bytes of its column.
float tree_spot_weight(uint64_t seed, float x, float z, uint8_t biome_kind, uint8_t ext_index);

// Whether no tree of the 3 × 3 tree cells around the point stands within its footprint radius
// (its scale) plus `reach` plus 0.35 of the point.
bool clear_of_trees(uint64_t seed, float x, float z, float reach);

// May replace `slot` with the block the tree and bush fill puts at pos: the single-position form
// of that fill, which always agrees with the chunk's.
void model_tree_block_at(uint64_t seed, uint8_t forest, Block& slot, const BlockPos& pos);
// The same, keeping trees off settlement ground.
void model_tree_block_near_settlements(uint64_t seed, uint8_t forest, Block& slot, const BlockPos& pos);

}  // namespace mf::world
