// The fluids' rows of the tick (their list is named by the table of systems, game/game_states.h).
#include <span>

#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/stage.h"
#include "game/fluids/fluids_stage.h"

namespace mf::game {
namespace {

Flow fluids_stage(TickContext& tick) {
    advance_fluids_stage(tick.world, tick.player.position, tick.events.sounds);
    return Flow::Next;
}

constexpr TickRow kFluidsRows[] = {
    row<fluids_stage>("advance_fluids", "advance_workbenches"),
};

}  // namespace

std::span<const TickRow> fluids_rows() {
    return kFluidsRows;
}

}  // namespace mf::game
