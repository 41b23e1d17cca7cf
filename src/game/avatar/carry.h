#pragma once
// What the avatar gives the weapons it carries (game/core/gun_carry.h): how the body carries the
// item in hand and how it stands under it, for the weapons' steps and the shell's drawing alike.
#include <cstdint>

#include "game/core/gun_carry.h"
#include "game/records/items/slot.h"

namespace mf::game {

struct AvatarState;

// How the body carries `held`, with the hands' aim weight `gun_aim` at the game clock `clock`:
// the avatar's speed and gait.
GunCarry gun_carry(const AvatarState& avatar, Slot held, float gun_aim, float clock);
// How far a climb lowers the eye: `rise` the climb's height, `kind` and `time` the avatar's.
float climb_eye_dip(float rise, uint8_t kind, float time);
// How the body stands under the gun: on a deck, how far it swims, how far a climb lowers the eye.
GunFooting gun_footing(const AvatarState& avatar);

}  // namespace mf::game
