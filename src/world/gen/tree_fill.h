#pragma once
// The tree and bush fill: voxel trees stamped from the two compiled tree-shape tables, or the
// small leaf bushes of the forest floor where trees are drawn as models. One routine for every
// sink, so a single-position query and a chunk receive the same blocks.
#include <cstdint>
#include <optional>
#include <span>

#include "world/core/block.h"

namespace mf::world {

struct BlockSink;
enum class ForestGenerator : uint8_t;

// One shape of a tree-shape table.
struct TreeShape {
    uint32_t offset = 0;  // start of the shape's data, from byte 144 of the table
    uint8_t size_x = 0;
    uint8_t size_z = 0;
    uint8_t top = 0;
    uint8_t origin_x = 0;
    uint8_t origin_z = 0;
};

inline constexpr std::size_t kTreeShapeCount = 16;
inline constexpr std::size_t kTreeTableHeader = 144;

// Voxel types of the shape tables.
enum class TreeVoxel : uint8_t { Trunk = 1, Leaves = 2, Branch = 3, Root = 4, Twig = 5 };

// The embedded Legacy (trunk and leaves) and Grovemark (with branches, roots, twigs) tables.
std::span<const std::byte> legacy_tree_table();
std::span<const std::byte> grovemark_tree_table();

TreeShape tree_shape_header(std::span<const std::byte> table, std::size_t shape);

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

}  // namespace mf::world
