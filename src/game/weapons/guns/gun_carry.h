#pragma once
// What the weapons read of the body and the hands that carry them, as plain values the caller
// gathers from the avatar, the hands and the pack.
#include <glm/vec3.hpp>

#include "game/core/player.h"
#include "game/core/player_pose.h"
#include "game/records/items/slot.h"

namespace mf::game {

struct GunCarry {
    Slot held = kEmptyHand;   // the item in hand
    float aim = 0.0f;         // the hands' aim weight of a gun, 0..1
    float speed = 0.0f;       // the avatar's speed
    float gait_phase = 0.0f;  // the avatar's walk cycle
    float gait_weight = 0.0f;
    float clock = 0.0f;  // the game clock
};

}  // namespace mf::game
