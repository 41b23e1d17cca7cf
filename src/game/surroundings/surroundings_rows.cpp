// The surroundings' rows of the tick.
#include <span>

#include "game/core/player.h"
#include "game/core/stage.h"
#include "game/records/items/slot.h"
#include "game/surroundings/outdoors.h"
#include "game/surroundings/surroundings_state.h"

namespace mf::game {
namespace {

void lamp_sounds_stage(SurroundingsState& surroundings, TickContext& tick) {
    advance_lamp_sounds(surroundings, tick.player.position, tick.clock, tick.views.held_item == item::Torch,
                        tick.events, tick.world);
}

constexpr TickRow kSurroundingsRows[] = {row<lamp_sounds_stage>("advance_lamp_sounds", "advance_furnaces")};

}  // namespace

extern constexpr std::span<const TickRow> surroundings_rows = kSurroundingsRows;

}  // namespace mf::game
