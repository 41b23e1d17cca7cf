#pragma once
// The few points and directions of the player's pose that several systems start from.
#include <glm/vec3.hpp>

#include "game/core/player.h"

namespace mf::game {

// The eye: the feet plus the eye height (the walk bob is the camera's own).
glm::vec3 view_bob_offset(const Player& player);
// The right hand's point, ahead and to the right of the body, where the hand's sounds start.
glm::vec3 hand_point(const Player& player);
// The unit look direction of the player's yaw and pitch.
glm::vec3 look_direction(const Player& player);
// The look direction turned into the body's model space (by the body's yaw).
glm::vec3 model_view_direction(const Player& player);

}  // namespace mf::game
