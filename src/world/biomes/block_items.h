#pragma once
// Which block an item search should look for when a block is broken or picked, and the slab and
// stairs items of the shaped stone blocks. Items are item-kind numbers (the game's `Slot`).
#include <cstdint>
#include <optional>

#include "world/core/block.h"

namespace mf::world {

inline constexpr uint16_t kNotShaped = 0xFFFE;
inline constexpr uint16_t kNoItem = 0xFFFF;

// Exotic blocks are searched as a common one (DeepslateOre as Ore, Hellstone as Basalt …);
// every other block as itself.
Block item_search_block(Block block);

// For a shaped cell: the slab item (shapes 1 and 2) or the stairs item (3..217) of the six stone
// blocks that have them; kNoItem for thin snow (218, 219); kNotShaped for shape 0, 220 and above,
// and for every other block.
uint16_t shaped_block_item(Block block, uint8_t shape);

// The stone block that has slab and stairs items, for one of those items (107..118).
std::optional<Block> slab_block_of(uint16_t item);

}  // namespace mf::world
