#pragma once
// The hands' own uses of the held item: a bite of the held food and taking back a thrown item
// under the aim. The use chain that tries them among the other systems' uses is the hands'
// (game/actions/hand_actions.h).
#include <glm/vec3.hpp>

#include "game/core/core_fwd.h"
#include "game/core/reach/walk_reach.h"
#include "game/records/items/pockets.h"

namespace mf::game {

struct HandsState;
struct MagnetForce;

// One bite of `food` from the held stack `held`: health and stamina back, the stack one less in
// the Normal mode, and `reward_flash` (the avatar's) lit. Only the not-hungry line when the
// player is whole.
void eat_held(HandsState& hands, Player& player, Events& events, Stack& held, float& reward_flash, Slot food,
              float value);

// The nearest stuck or lying thrown item under the look from `eye` goes back into `pockets` (the
// pack in use) whole, or stays when they cannot take all of it. False when none is aimed.
bool pick_up_aimed_thrown_item(HandsState& hands, const Player& player, Pockets& pockets, Events& events,
                               glm::vec3 eye);

// The hands' transient actions back to idle beside the body's (the fall and the respawn).
void idle_hands(HandsState& hands);
// The guard of one on-foot tick: raised while the use is held with a melee item in hand, no swing
// under way and `stamina` above 0.015, with its time and weight; then the swing cooldown, the
// parry flash and the combo time count down.
void guard_step(HandsState& hands, bool use_held, bool melee_in_hand, float stamina);
// What the body's movement reads of the hands: the guard and the melee swing.
HandsReading hands_reading(const HandsState& hands);
// The magnet's force on the hands' loose blocks in its cone from `eye` along `aim` or within 4 of
// the player's feet `me`, and on the flying thrown things in its cone: each moves 7 m/s toward the
// player (away for a push).
void magnet_moves_loose(HandsState& hands, MagnetForce force, glm::vec3 eye, glm::vec3 aim, glm::vec3 me);

}  // namespace mf::game
