#pragma once
// Moving stacks within a pack: adding items, the inventory screen's slot clicks, putting the
// pointer's stack back, counting and taking, and rebuilding a pack from saved counts. Items enter
// a pack only through `add_to_pack`.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "game/records/items/pockets.h"

namespace mf::game {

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
// Takes one item from a stack; a stack of 1 or 0 empties.
void take_one(Stack& stack);
// Uses up one of the bar stack at `selected` (the last bar slot past the bar's end), emptying it
// at its last.
void take_one_held(Pockets& pockets, uint64_t selected);

}  // namespace mf::game
