#pragma once
// What the weapons read of the body and the hands that carry them, as plain values the caller
// gathers from the avatar, the hands and the pack; and the few points of the player's pose that
// the shots start from.
#include <cmath>
#include <glm/vec3.hpp>

#include "game/core/player.h"
#include "game/records/slot.h"

namespace mf::game {

struct GunCarry {
    Slot held = kEmptyHand;   // the item in hand
    float aim = 0.0f;         // the hands' aim weight of a gun, 0..1
    float speed = 0.0f;       // the avatar's speed
    float gait_phase = 0.0f;  // the avatar's walk cycle
    float gait_weight = 0.0f;
    float clock = 0.0f;  // the game clock
};

// The eye before the walk bob: the feet plus the eye height.
inline glm::vec3 steady_eye(const Player& player) {
    return player.position + glm::vec3(0.0f, player.eye_height, 0.0f);
}

// The right hand's point, ahead and to the right of the body, where the hand's sounds start.
inline glm::vec3 right_hand_point(const Player& player) {
    const float s = std::sin(player.body_yaw), c = std::cos(player.body_yaw);
    return player.position + glm::vec3(0.31f * s + 0.23f * c, 1.02f, -0.31f * c + 0.23f * s);
}

// The unit look direction of the player's yaw and pitch.
inline glm::vec3 view_direction(const Player& player) {
    const float cp = std::cos(player.pitch);
    return {std::sin(player.yaw) * cp, std::sin(player.pitch), -std::cos(player.yaw) * cp};
}

}  // namespace mf::game
