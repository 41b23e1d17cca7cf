#pragma once
// What the shell sees of the fluids: the system keeps no state of its own, and its one step is
// the tick's.
#include "game/fluids/fluids_stage.h"
