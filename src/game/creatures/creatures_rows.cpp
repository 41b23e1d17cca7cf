// The creatures' rows of the tick.
#include <span>

#include "game/core/stage.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/sinking.h"

namespace mf::game {
namespace {

void sink_beasts_stage(CreaturesState& creatures, TickContext& tick) {
    sink_beasts(creatures, tick.events, tick.world);
}

constexpr TickRow kCreaturesRows[] = {row<sink_beasts_stage>("sink_beasts", "advance_bestiary")};

}  // namespace

extern constexpr std::span<const TickRow> creatures_rows = kCreaturesRows;

}  // namespace mf::game
