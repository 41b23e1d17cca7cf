#pragma once
// Modelled trees as blocks of the generated world.
//
// Stand-in until the tree models land: no modelled tree replaces any block.
#include <cstdint>

#include "world/block.h"
#include "world/pos.h"

namespace mf::world {

// May replace `slot` with a block of a modelled tree at pos (Models forest on Biomes only).
void model_tree_block_at(uint64_t seed, uint8_t forest, Block& slot, const BlockPos& pos);
// The same, keeping trees off settlement ground.
void model_tree_block_near_settlements(uint64_t seed, uint8_t forest, Block& slot, const BlockPos& pos);

}  // namespace mf::world
