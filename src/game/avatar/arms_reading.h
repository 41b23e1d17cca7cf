#pragma once
// The game's reading of the player's arms for the figure's pose: the item shown, the swing, the
// guard, the hand actions, the bow, energy weapon, spear and throw under way, and a firearm held
// ready with its grip and support point.
#include "game/avatar/arms_pose.h"

// `arms_pose_input` is declared with the arms' layer (game/avatar/arms_pose.h).
