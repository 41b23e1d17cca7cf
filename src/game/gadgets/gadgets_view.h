#pragma once
// What the shell sees of the gadgets: their state and what their HUD panels show (the game draws
// and steps them itself).
#include "game/gadgets/gadget_panel.h"
#include "game/gadgets/gadgets_state.h"
