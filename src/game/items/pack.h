#pragma once
// What the player carries: adding items, the inventory screen's slot clicks, putting the
// pointer's stack back, counting and taking, rebuilding a pack from saved counts, the hotbar,
// the held item and the switch between the two modes' packs. Items enter a pack only through
// `add_to_pack`.
#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <vector>

#include "game/records/pockets.h"

namespace mf::game {

struct Events;
struct Furnace;
struct ItemsState;
struct Player;
enum class GameMode : uint8_t;

enum class SlotClick : uint64_t { Left = 0, Right = 1, Shift = 2, Gather = 3, Hotbar = 4 };

// Adds `amount` of `item` to slots [first, end) (end at most 40): tops up existing stacks, then
// fills empty slots, both in slot order. Returns what did not fit; `Empty` is refused whole.
// Givers of items pass the bar and bag, 0 and 36.
uint16_t add_to_pack(Pockets& pockets, Slot item, uint16_t amount, size_t first = 0, size_t end = kPackSlots);
// A click of the inventory screen on slot 0–39; `hotbar` is the bar slot of a Hotbar click.
void click_slot(Pockets& pockets, size_t slot, SlotClick click, uint64_t hotbar = 0);
// The cursor's stack back to its origin or into the pack, then the crafting grid into the pack.
void return_cursor_stack(Pockets& pockets);
// Offers every reserve stack to the Normal pack's bar and bag; what fits leaves the reserve.
void offer_reserve(Storage& storage);
// The amount of `item` over the bar and bag (slots 0–35).
uint16_t pack_count(const Pockets& pockets, Slot item);
// Takes one unit from the highest-numbered stack of `item`; false when there is none.
bool pack_take_one(Pockets& pockets, Slot item);
// Per-item totals of one mode's pack: bar, bag, grid and cursor, and the reserve for mode 0.
// Each saturates at 65535.
std::array<uint16_t, kItemKinds> tally_pockets(const Storage& storage, uint8_t mode);
// A new storage from per-item counts (at least 500 entries) and the two hotbar layouts.
Storage pockets_from_save(std::span<const uint16_t> counts, std::span<const Slot> normal_bar,
                          std::span<const Slot> dreamer_bar);

// The pack of the mode in use.
Pockets& pack_in_use(ItemsState& items, GameMode mode);
const Pockets& pack_in_use(const ItemsState& items, GameMode mode);
// The item in the selected bar slot of the pack in use, or `Empty`.
Slot held_item(const ItemsState& items, GameMode mode);
// Once a tick: the item in hand follows the selected bar slot, with the item it replaced and the
// time since the change (to 1 s) for the switch drawing.
void track_held_item(ItemsState& items, GameMode mode);
// Puts `item` into bar slot h and selects it: Dreamer conjures one, Normal swaps it in from the
// pack (nothing when the pack has none).
void set_bar_slot(ItemsState& items, const Player& player, Slot item, uint64_t h);
// The packs' and the player's part of a switch between the Normal (0) and Dreamer (1) modes: the
// pack left is settled, flight stops and Dreamer restores health and stamina. The caller checks
// that the switch is allowed (a new mode, no paired finish).
void enter_game_mode(ItemsState& items, Player& player, Events& events, GameMode mode);
// The index of the furnace at `cell`.
std::optional<size_t> find_furnace(const std::vector<Furnace>& furnaces, const std::array<int32_t, 3>& cell);
// 0.31 ahead of and 0.23 beside the player at height 1.02: where the pack's sounds play.
glm::vec3 hand_point(const Player& player);

}  // namespace mf::game
