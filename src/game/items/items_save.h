#pragma once
// The items' part of the saved player record: the pack, as per-item totals with both hotbars and
// whole, the selected slot, and the placed furnaces and workbenches.
#include <array>
#include <cstdint>
#include <vector>

#include "game/records/items/pockets.h"

namespace mf::game {

struct ItemsState;
struct RestoreContext;
struct SnapshotViews;
enum class RestoreStage : uint8_t;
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
// Takes the items' part back. Objects: the furnaces and workbenches. State (after the player's
// mode): the pack whole, or rebuilt from the totals when the record has none, without stations,
// the furnace panel shut, the items waiting in the reserve taken in, and the selected slot
// clamped to 8 with its item in hand.
void restore_items(ItemsState& items, RestoreStage stage, RestoreContext& context,
                   const saved::GameSave& save);

}  // namespace mf::game
