#pragma once
// The two compiled tree-shape tables (grown by tools/gen_trees at build time and embedded) and
// the reading of their shape headers.
#include <cstddef>
#include <cstdint>
#include <span>

namespace mf::world {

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

// The little-endian 16-bit number at byte `at` of a table.
uint16_t tree_table_u16(std::span<const std::byte> table, std::size_t at);

}  // namespace mf::world
