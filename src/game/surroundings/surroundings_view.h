#pragma once
// What the shell sees of the surroundings: their state, the motes round the viewer and the
// player's climate the flight card reads.
#include "game/surroundings/biome_motes.h"
#include "game/surroundings/player_climate.h"
#include "game/surroundings/surroundings_state.h"
