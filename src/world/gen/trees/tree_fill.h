#pragma once
// The tree and bush fill: voxel trees stamped from the two compiled tree-shape tables, or the
// small leaf bushes of the forest floor where trees are drawn as models. One routine for every
// sink, so a single-position query and a chunk receive the same blocks.
#include <cstdint>
#include <optional>
#include <span>

#include "world/core/block.h"
#include "world/core/pos.h"
#include "world/trees/tree_shapes.h"

namespace mf::world {

struct BlockSink;
enum class ForestGenerator : uint8_t;

struct BushOffset {
    int32_t dx = 0;
    int32_t dy = 0;
    int32_t dz = 0;
};

struct Bush {
    int32_t base = 0;  // the height of its column
    Block block = Block::Leaves;
    std::span<const BushOffset> offsets;
};

// The forest-floor bush rooted at column (x, z), if any.
std::optional<Bush> bush_at_column(uint64_t seed, int32_t x, int32_t z);

// Puts the voxel trees (Legacy, Grovemark) or the bushes (Models, Biomes worlds only) that fall
// into the sink's box. Later trees overwrite earlier ones where they overlap.
void fill_trees(uint64_t seed, ForestGenerator style, BlockSink& sink);

// May replace `slot` with the block the tree and bush fill puts at pos: the single-position form
// of that fill, which always agrees with the chunk's.
void model_tree_block_at(uint64_t seed, uint8_t forest, Block& slot, const BlockPos& pos);
// The same, keeping trees off settlement ground.
void model_tree_block_near_settlements(uint64_t seed, uint8_t forest, Block& slot, const BlockPos& pos);

}  // namespace mf::world
