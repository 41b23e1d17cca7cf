#pragma once
// Keeping the avatar's limbs out of its own trunk: the swimming, jumping, falling and landing
// clips can swing an arm or a leg into the torso; the limb's joints are turned by small steps
// until it is clear.
#include <glm/mat4x4.hpp>
#include <span>

#include "models/animated.h"

namespace mf::game {

// How deep an arm (side 0 right, 1 left: upper arm and forearm) sinks into the torso or the body,
// and a leg (thigh and shin) into the torso, at least 0.
float arm_trunk_depth(std::span<const glm::mat4> world, int side);
float leg_trunk_depth(std::span<const glm::mat4> world, int side);

// Turns the arms (unless `arms_exempt`: a gun held ready, an energy weapon) and then the legs of
// the player's pose until none sinks more than 0.002 into the trunk or their budgets are spent.
void clear_limbs(models::Pose& pose, bool arms_exempt);

}  // namespace mf::game
