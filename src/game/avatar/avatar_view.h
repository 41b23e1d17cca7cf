#pragma once
// What the shell sees of the avatar: its state, the body's hits, fall and respawn, how it carries
// the weapon in hand, the camera and the view it gives, the figure and the fallen body drawn, the
// emote, the player's own input steps, the placing of the player and the trips between worlds.
#include "game/avatar/avatar.h"
#include "game/avatar/avatar_state.h"
#include "game/avatar/carry.h"
#include "game/avatar/fall/fallen.h"
#include "game/avatar/fall/fallen_body.h"
#include "game/avatar/fall/reentry.h"
#include "game/avatar/figure/arms_pose.h"
#include "game/avatar/figure/emote.h"
#include "game/avatar/figure/figure.h"
#include "game/avatar/travel/placement.h"
#include "game/avatar/travel/travel.h"
#include "game/avatar/view/input_steps.h"
#include "game/avatar/view/view.h"
