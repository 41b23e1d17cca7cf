#pragma once
// What the shell sees of the gadgets: their state, what their HUD panels show and their pieces
// drawn in the world (the game steps them itself).
#include "game/gadgets/gadget_panel.h"
#include "game/gadgets/gadgets_draw.h"
#include "game/gadgets/gadgets_state.h"
