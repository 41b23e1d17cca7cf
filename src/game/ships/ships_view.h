#pragma once
// What the shell sees of the ships: their state, the ships' frame and panel, the boats and ships
// drawn with the people aboard, and their sounds.
#include "game/ships/draw/box_figures.h"
#include "game/ships/draw/ship_sounds.h"
#include "game/ships/draw/ships_draw.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
