// The ships' rows of the tick.
#include "game/avatar/decks.h"
#include "game/game.h"
#include "game/tick_rows.h"

namespace mf::game {
namespace {

Flow ships_stage(Game& game, world::World&, FrameInput&) {
    advance_decks(game.player, game.avatar);
    return Flow::Next;
}

constexpr TickRow kShipsRows[] = {
    {"advance_boats", kNotBuilt, "ships"},
    {"advance_ships", ships_stage},
    {"apply_ship_edits", kNotBuilt, "ships"},
};

}  // namespace

std::span<const TickRow> ships_rows() {
    return kShipsRows;
}

}  // namespace mf::game
