// The items' rows of the tick.
#include <span>

#include "game/core/player.h"
#include "game/core/stage.h"
#include "game/items/crafting.h"
#include "game/items/furnaces.h"
#include "game/items/items_state.h"
#include "game/items/pack.h"
#include "game/items/pack_sort.h"

namespace mf::game {
namespace {

void note_recent_stage(ItemsState& items, TickContext& tick) {
    note_pack_gains(items, tick.player.mode);
}

void furnaces_stage(ItemsState& items, TickContext& tick) {
    advance_furnaces(items, tick.player, tick.events, tick.world);
}

// Workbench records whose block is gone are dropped, then the stations within reach are found.
void workbenches_stage(ItemsState& items, TickContext& tick) {
    prune_cells_without_block(items.workbenches, tick.world);
    update_stations(items, tick.player, tick.world);
}

// The bar slot picked now holds the item in hand for the player's stages after it.
void bar_slot_stage(ItemsState& items, TickContext& tick) {
    select_bar_slot(items, tick.input.select);
}

constexpr TickRow kItemsRows[] = {
    row<note_recent_stage>("note_recent", "advance_loose_blocks"),
    row<furnaces_stage>("advance_furnaces", "note_recent"),
    row<workbenches_stage>("advance_workbenches", "apply_vehicle_impacts"),
    row<bar_slot_stage>("select_bar_slot", "pilot_craft"),
};

}  // namespace

extern constexpr std::span<const TickRow> items_rows = kItemsRows;

}  // namespace mf::game
