#pragma once
// The item a block gives when it is broken or picked.
#include <cstdint>

#include "game/records/items/slot.h"
#include "world/core/block.h"

namespace mf::game {

inline constexpr uint8_t kNoBlock = 0xFF;

// The item a broken block gives (exotic blocks give the item of a common one), or 0xFFFF.
Slot item_for_block(world::Block block);
// The slab and stairs items 107..118.
constexpr bool is_slab_or_stairs(Slot item) {
    return item >= item::StoneSlab && item <= item::SandstoneStairs;
}

}  // namespace mf::game
