// The ships' rows of the tick.
#include <span>
#include <utility>

#include "game/core/stage.h"
#include "game/ships/ships_state.h"
#include "world/stream/edits/game_edits.h"

namespace mf::game {
namespace {

// The blocks the ships' trouble changed go into the world.
void ship_edits_stage(ShipsState& ships, TickContext& tick) {
    for (const auto& [cell, block] : std::exchange(ships.ship_edits, {}))
        world::set_block_by_game(tick.world, {cell.x, cell.y, cell.z}, block);
}

constexpr TickRow kShipsRows[] = {row<ship_edits_stage>("apply_ship_edits", "advance_ships")};

}  // namespace

extern constexpr std::span<const TickRow> ships_rows = kShipsRows;

}  // namespace mf::game
