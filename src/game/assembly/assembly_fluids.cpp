// The fluids' rows of the tick.
#include "game/fluids/fluids_stage.h"
#include "game/game.h"
#include "game/tick_rows.h"

namespace mf::game {
namespace {

Flow fluids_stage(Game& game, world::World& world, FrameInput&) {
    advance_fluids_stage(world, game.player.position, game.events.sounds);
    return Flow::Next;
}

constexpr TickRow kFluidsRows[] = {
    {"advance_fluids", "advance_workbenches", fluids_stage},
};

}  // namespace

std::span<const TickRow> fluids_rows() {
    return kFluidsRows;
}

}  // namespace mf::game
