// The creatures' rows of the tick (their list is named by the table of systems,
// game/game_states.h).
#include <span>

#include "game/core/stage.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/sinking.h"

namespace mf::game {
namespace {

Flow sink_beasts_stage(CreaturesState& creatures, TickContext& tick) {
    sink_beasts(creatures, tick.events, tick.world);
    return Flow::Next;
}

constexpr TickRow kCreaturesRows[] = {
    row<sink_beasts_stage>("sink_beasts", "advance_bestiary"),
};

}  // namespace

std::span<const TickRow> creatures_rows() {
    return kCreaturesRows;
}

}  // namespace mf::game
