#pragma once
// What the shell sees of the hands: their state, the prompts the HUD shows, the held item, the
// thrown items and loose blocks drawn, the falling trees and the axe help, and the worked rocks a
// world's record carries.
#include "game/actions/actions_state.h"
#include "game/actions/blows/swings.h"
#include "game/actions/blows/thrown_items.h"
#include "game/actions/hands_arms.h"
#include "game/actions/hands_draw.h"
#include "game/actions/hands_state.h"
#include "game/actions/hud_prompts.h"
#include "game/actions/mining/block_items.h"
#include "game/actions/mining/mined_rocks.h"
#include "game/actions/pack_access.h"
#include "game/actions/trees/axe_help.h"
#include "game/actions/trees/felling.h"
