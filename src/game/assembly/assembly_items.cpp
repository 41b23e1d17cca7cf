// The items' rows of the tick.
#include "game/game.h"
#include "game/items/crafting.h"
#include "game/items/furnaces.h"
#include "game/items/pack_sort.h"
#include "game/tick_rows.h"

namespace mf::game {
namespace {

Flow note_recent_stage(Game& game, world::World&, FrameInput&) {
    note_pack_gains(game.items, game.player.mode);
    return Flow::Next;
}

Flow furnaces_stage(Game& game, world::World& world, FrameInput&) {
    advance_furnaces(game.items, game.player, game.events, world);
    return Flow::Next;
}

// Workbench records whose block is gone are dropped, then the stations within reach are found.
Flow workbenches_stage(Game& game, world::World& world, FrameInput&) {
    prune_cells_without_block(game.items.workbenches, world);
    update_stations(game.items, game.player, world);
    return Flow::Next;
}

constexpr TickRow kItemsRows[] = {
    {"note_recent", "advance_loose_blocks", note_recent_stage},
    {"advance_furnaces", "note_recent", furnaces_stage},
    {"advance_workbenches", "apply_vehicle_impacts", workbenches_stage},
};

}  // namespace

std::span<const TickRow> items_rows() {
    return kItemsRows;
}

}  // namespace mf::game
