#pragma once
// What the weapons read of the body and the hands that carry them, as plain values gathered from
// the avatar, the hands and the pack (game/core/reach/weapon_bearer.h).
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

// What a gun step reads of the avatar besides the carry.
struct GunFooting {
    bool on_deck = false;      // standing on a ship's deck
    float swim_weight = 0.0f;  // how far the avatar swims, 0..1
    float climb_dip = 0.0f;    // how far a climb lowers the eye (`climb_eye_dip`)
};

}  // namespace mf::game
