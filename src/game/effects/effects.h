#pragma once
// The effects' step of the tick.
#include "game/records/effects_state.h"

namespace mf::game {

// Debris pieces fall and expire.
void advance_debris(EffectsState& effects);

struct ShipEffectsThrown;
// What a step of the boats or the ships threw: the debris the step pushed out go from the front,
// its pieces and droplets join the lists and the splash's draws go on from where the step left them.
void take_thrown_effects(EffectsState& effects, const ShipEffectsThrown& thrown);

}  // namespace mf::game
