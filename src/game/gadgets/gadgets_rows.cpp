// The gadgets' row of the tick: their timers, the hook's line, the pads and portals, the shield,
// the drone and the jetpack's fuel. The bodies the hook and the drone reach answer at once through
// the game (game/core/gadget_reach.h); the muzzle and the boots in the pack are the others' views.
#include <span>

#include "game/core/stage.h"
#include "game/gadgets/gadgets_stage.h"
#include "game/gadgets/gadgets_state.h"

namespace mf::game {
namespace {

void gadgets_stage(GadgetsState& gadgets, TickContext& tick) {
    const GadgetsTick in{tick.views.held_item, tick.input.use_held != 0, tick.views.boots_in_pack,
                         tick.views.energy_muzzle, tick.clock};
    advance_gadgets(gadgets, tick.player, tick.events, tick.world, in, tick.gadget_reach);
}

constexpr TickRow kGadgetsRows[] = {
    row<gadgets_stage>("advance_gadgets", "advance_energy"),
};

}  // namespace

extern constexpr std::span<const TickRow> gadgets_rows = kGadgetsRows;

}  // namespace mf::game
