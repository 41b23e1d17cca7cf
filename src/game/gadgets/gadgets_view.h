#pragma once
// What the shell sees of the gadgets: their state (the game draws and steps them itself).
#include "game/gadgets/gadgets_state.h"
