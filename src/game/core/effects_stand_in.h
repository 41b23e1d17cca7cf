#pragma once
// The effects' lists for a step of another system to throw into as into the effects' own: a debris
// piece's spin and the splash's room go by the lists' lengths, which the views tell, and what the
// step threw reaches the effects in one notice (`ShipEffectsThrown`) as the stage ends.
#include "game/core/core_fwd.h"
#include "game/records/effects_state.h"

namespace mf::game {

struct Views;

// Lists as long as the effects hold them, of stand-ins no real piece matches, and the splash's draws
// so far.
EffectsState effects_stand_in(const Views& views);
// What the step threw into `fx` since `effects_stand_in`, posted as one notice; none when it
// threw nothing.
void post_thrown_effects(Events& events, const EffectsState& fx, const Views& views);

}  // namespace mf::game
