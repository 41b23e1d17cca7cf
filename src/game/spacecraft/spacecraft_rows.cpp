// The spacecraft's rows of the tick (their list is named by the table of systems,
// game/game_states.h).
#include <span>

#include "game/core/stage.h"
#include "game/spacecraft/craft_edits.h"
#include "game/spacecraft/spacecraft_state.h"

namespace mf::game {
namespace {

Flow craft_edits_stage(SpacecraftState& spacecraft, TickContext& tick) {
    apply_craft_edits(spacecraft.edits, tick.world);
    return Flow::Next;
}

constexpr TickRow kSpacecraftRows[] = {
    row<craft_edits_stage>("apply_craft_edits", "advance_crafts"),
};

}  // namespace

std::span<const TickRow> spacecraft_rows() {
    return kSpacecraftRows;
}

}  // namespace mf::game
