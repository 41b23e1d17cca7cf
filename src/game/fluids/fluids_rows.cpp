// The fluids' rows of the tick.
#include <span>

#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/stage.h"
#include "game/fluids/fluids_stage.h"

namespace mf::game {
namespace {

void fluids_stage(TickContext& tick) {
    advance_fluids_stage(tick.world, tick.player.position, tick.events.sounds);
}

constexpr TickRow kFluidsRows[] = {row<fluids_stage>("advance_fluids", "advance_workbenches")};

}  // namespace

extern constexpr std::span<const TickRow> fluids_rows = kFluidsRows;

}  // namespace mf::game
