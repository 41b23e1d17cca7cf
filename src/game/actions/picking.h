#pragma once
// The Dreamer pick: the item of whatever the player aims at goes into the selected hotbar slot
// (`pick_block` in game/actions/hand_actions.h puts it there).
#include "game/core/core_fwd.h"
#include "game/records/items/slot.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

// The item of what the aim meets: the first loot of a ground prop, the first drop of a cave or
// flora prop, a tree's log, a shaped block's slab or stairs, a block's item or an ore's gem;
// kEmptyCell when there is none.
Slot aimed_item(const AimRecord& aim, const world::World& world);

}  // namespace mf::game
