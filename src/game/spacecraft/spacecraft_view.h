#pragma once
// What the shell sees of the spacecraft: their state, the panel and the sounds of the crafts and
// rockets, and the crafts and rockets drawn.
#include "game/spacecraft/draw/craft_draw.h"
#include "game/spacecraft/draw/craft_hud.h"
#include "game/spacecraft/draw/rocket_sounds.h"
#include "game/spacecraft/draw/spacecraft_draw.h"
#include "game/spacecraft/spacecraft_state.h"
