#pragma once
// The inventory screen's bag sort and the per-item gain stamps its Recent order uses.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "game/records/items/slot.h"

namespace mf::game {

struct ItemsState;
enum class GameMode : uint8_t;

enum class SortOrder : uint8_t { Category = 0, Name = 1, Quantity = 2, Recent = 3 };

// Empties the 27 bag slots of the pack in use into per-item totals and lays them out again from
// slot 9 in the chosen order, as full stacks; the bar, grid, cursor and reserve stay as they are.
void sort_pack(ItemsState& items, GameMode mode, SortOrder order);
// Stamps every item whose amount in the pack in use went up since the last call.
void note_pack_gains(ItemsState& items, GameMode mode);
// The item numbers with a non-zero total, ascending.
std::vector<Slot> list_present_items(std::span<const uint32_t> totals);
// The sort group: 0 Blocks, 1 Building, 2 Gear, 3 Food, 4 Materials, 5 Vehicles.
uint8_t pack_sort_group(Slot item);

}  // namespace mf::game
