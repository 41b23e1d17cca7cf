#pragma once
// The items' part of the saved player record: the pack, as per-item totals with both hotbars and
// whole, the selected slot, and the placed furnaces and workbenches.
#include <array>
#include <cstdint>
#include <vector>

#include "game/records/items/pockets.h"

namespace mf::game {

struct ItemsState;
struct SnapshotViews;
namespace saved {
struct GameSave;
}

// The pack as totals: items 0–5, Log, every other item 6–499 with a non-zero total (in item
// order), and both hotbars (500 for an empty slot). Totals cover the Normal pack (bar, bag, grid
// and cursor) and the reserve, saturating at 65535.
struct PackTotals {
    std::array<uint16_t, 6> counts{};
    uint16_t wood = 0;
    std::vector<Stack> pack;
    std::array<std::array<Slot, 9>, 2> bars{};
};
PackTotals pack_totals(const Storage& storage);

// Writes the items' part of the record. The save keeps no magazines: in the Normal mode their
// rounds (`views.magazine_ammo`) go back into the pack, the reserve taking what does not fit, so no
// ammunition is lost; a Dreamer's rounds cost nothing.
void save_items(const ItemsState& items, const SnapshotViews& views, saved::GameSave& out);
// Copies the furnaces and workbenches into the record.
void save_item_objects(const ItemsState& items, saved::GameSave& out);
// Takes them back from a record: a furnace or workbench with a number that is not finite is dropped.
void restore_item_objects(ItemsState& items, const saved::GameSave& save);

}  // namespace mf::game
