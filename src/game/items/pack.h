#pragma once
// The packs the player carries: the one in use, the hotbar, the held item and the switch between
// the two modes' packs. Moving stacks within a pack is in game/records/pocket_moves.h.
#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/core/player_pose.h"
#include "game/records/items/pocket_moves.h"
#include "game/records/items/pockets.h"

namespace mf::game {

struct Furnace;
struct HeldItemSpent;
struct HotbarSelect;
struct ItemsArms;
struct ItemsState;
enum class GameMode : uint8_t;

// The pack of the mode in use.
Pockets& pack_in_use(ItemsState& items, GameMode mode);
const Pockets& pack_in_use(const ItemsState& items, GameMode mode);
// The count of an item over the bar and bag of the pack in use.
uint32_t pack_stock(const ItemsState& items, GameMode mode, uint16_t item);
// Puts a stack into a bar or bag slot (0..35) of the pack in use; amount 0 empties it.
void set_pack_slot(ItemsState& items, GameMode mode, uint32_t slot, uint16_t item, uint16_t amount);
// The item in the selected bar slot of the pack in use, or `Empty`.
Slot held_item(const ItemsState& items, GameMode mode);
// What the figure's arms show of the items: the item in hand and the bar's change.
ItemsArms items_arms(const ItemsState& items, GameMode mode);
// Once a tick: the item in hand follows the selected bar slot, with the item it replaced and the
// time since the change (to 1 s) for the switch drawing.
void track_held_item(ItemsState& items, GameMode mode);
// A hotbar selection of the frame (a key or the wheel) picks one of the nine bar slots.
void select_bar_slot(ItemsState& items, const HotbarSelect& select);
// Puts `item` into bar slot h and selects it: Dreamer conjures one, Normal swaps it in from the
// pack (nothing when the pack has none).
void set_bar_slot(ItemsState& items, const Player& player, Slot item, uint64_t h);
// The packs' and the player's part of a switch between the Normal (0) and Dreamer (1) modes: the
// pack left is settled, flight stops and Dreamer restores health and stamina. The caller checks
// that the switch is allowed (a new mode, no paired finish).
void enter_game_mode(ItemsState& items, Player& player, Events& events, GameMode mode);
// One of the item in the selected bar slot of the pack in use is used up (the slot empties at
// one), and the item the use leaves, unless it is the empty hand, goes into that pack.
void spend_held_item(ItemsState& items, GameMode mode, const HeldItemSpent& spent);
// The index of the furnace at `cell`.
std::optional<size_t> find_furnace(const std::vector<Furnace>& furnaces, const std::array<int32_t, 3>& cell);

}  // namespace mf::game
