#include "game/actions/mining/block_items.h"

#include "game/records/items/item_names.h"
#include "world/biomes/block_items.h"

namespace mf::game {

Slot item_for_block(world::Block block) {
    const uint8_t wanted = world::block_id(world::item_search_block(block));
    for (Slot item = 0; item < kItemKinds; ++item)
        if (item_block(item) == wanted) return item;
    return kEmptyCell;
}

}  // namespace mf::game
