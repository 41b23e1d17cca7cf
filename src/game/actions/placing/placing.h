#pragma once
// Placing a block item against the aimed face: slabs and stairs, torch support, liquids woken;
// and the furnace's contents spilled when its block is broken. The furnace and workbench records
// themselves are the items' and are kept in step through the pack's reach
// (game/actions/hand_actions.h).
#include <array>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <span>
#include <vector>

#include "game/actions/hands_state.h"
#include "game/core/core_fwd.h"
#include "game/core/reach/body_reach.h"
#include "game/records/catalogues/creature_kind.h"
#include "game/records/items/pockets.h"
#include "game/records/items/slot.h"
#include "world/core/block.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct Game;
struct HandsState;

// What a placed block brings outside the hands: the records kept beside a block (the furnace's
// and the workbench's). Called once the cell holds the block, before the item is spent.
using BlockRecordsMade = std::function<void(world::Block block, const std::array<int32_t, 3>& cell)>;

// Places the item's block in the cell before the aimed face when it can: not into the player's
// body or a living beast's (`beasts`, in the hostile list's order). `pack` is the pack in use and
// `selected` its selected bar slot.
void place_block_item(HandsState& hands, const Player& player, Events& events, Pockets& pack,
                      uint64_t selected, const AimRecord& aim, world::World& world,
                      std::span<const StandingBeast> beasts, const BlockRecordsMade& records_made, Slot item);

// Throws a broken furnace's input, fuel and output out of its cell as loose blocks.
void spill_furnace(std::vector<LooseBlock>& loose, const std::array<int32_t, 3>& cell, const Stack& input,
                   const Stack& fuel, const Stack& output);

}  // namespace mf::game
