#pragma once
// The game's reading of the player's arms for the figure's pose: the item shown, the swing, the
// guard, the hand actions, the bow, energy weapon, spear and throw under way, and a firearm held
// ready with its grip and support point.
#include "game/avatar/arms_pose.h"

namespace mf::game {

struct Game;

ArmsPoseInput arms_pose_input(const Game& game);

}  // namespace mf::game
