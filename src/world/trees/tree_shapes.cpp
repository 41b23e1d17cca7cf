#include "world/trees/tree_shapes.h"

#include <embedded/grovemark_trees.h>
#include <embedded/legacy_trees.h>

namespace mf::world {

std::span<const std::byte> legacy_tree_table() {
    return embedded::legacy_trees();
}

std::span<const std::byte> grovemark_tree_table() {
    return embedded::grovemark_trees();
}

TreeShape tree_shape_header(std::span<const std::byte> table, std::size_t shape) {
    const std::size_t at = shape * 9;
    TreeShape s;
    s.offset = static_cast<uint32_t>(tree_table_u16(table, at)) |
               (static_cast<uint32_t>(tree_table_u16(table, at + 2)) << 16);
    s.size_x = std::to_integer<uint8_t>(table[at + 4]);
    s.size_z = std::to_integer<uint8_t>(table[at + 5]);
    s.top = std::to_integer<uint8_t>(table[at + 6]);
    s.origin_x = std::to_integer<uint8_t>(table[at + 7]);
    s.origin_z = std::to_integer<uint8_t>(table[at + 8]);
    return s;
}

uint16_t tree_table_u16(std::span<const std::byte> b, std::size_t at) {
    return static_cast<uint16_t>(std::to_integer<uint16_t>(b[at]) |
                                 (std::to_integer<uint16_t>(b[at + 1]) << 8));
}

}  // namespace mf::world
