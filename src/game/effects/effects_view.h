#pragma once
// What the shell sees of the effects: their state and the boxes the frame draws of them.
#include "game/effects/effect_draw.h"
#include "game/records/effects_state.h"
