#pragma once
// The effects' step of the tick.
#include "game/records/effects_state.h"

namespace mf::game {

// Debris pieces fall and expire.
void advance_debris(EffectsState& effects);

}  // namespace mf::game
