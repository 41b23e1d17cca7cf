#pragma once
// The hurt and the fall of the player's body, with what they reach beyond the avatar: a hit meets
// the shield in hand and a rowed boat, and a fall stops the hands and clears the aim.
#include <glm/vec3.hpp>

#include "game/core/core_fwd.h"
#include "game/core/reach/harm_reach.h"

namespace mf::game {

struct AvatarState;

// Takes damage (a shield absorbs it first; scaled by the difficulty) in Normal mode while no
// finish runs and the hurt cooldown is 0; a rowed boat takes half the blow; a hit that empties
// health makes the player fall towards `direction`.
void hurt_player(Player& player, AvatarState& avatar, Events& events, float clock, HarmReach& reach,
                 float damage, glm::vec3 direction);
// The player's fall towards (dir_x, dir_z), none during a paired finish: health 0, the fall state
// with the pose the figure stands in, the hands and gadgets idle, the aim cleared.
void begin_player_fall(Player& player, AvatarState& avatar, Events& events, float clock, HarmReach& reach,
                       float dir_x, float dir_z);

}  // namespace mf::game
