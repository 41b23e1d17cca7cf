#pragma once
// The body holding a firearm: the torso settles into its idle pose turned by the hold's twist,
// both arms reach the gun, and a small search over extra torso turns keeps the arms clear of the
// body; the turn found is kept in the figure's pose memory so the torso does not jitter between
// frames.
#include <cstddef>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <span>

#include "game/avatar/figure/pose_memory.h"
#include "models/animated.h"

namespace mf::game {

// What the gun layer reads: the gun's hold and the support hand's point in model space.
struct GunHoldInput {
    glm::mat4 hand{1.0f};  // the gun's transform (`hand_pose`)
    glm::vec3 support{0.0f};
    float twist = 0.32f;  // the hold's torso twist
    float clock = 0.0f;
};

// How deep bone a's mesh box reaches into bone b's (shrunk by 0.025), sampled at 27 points of a's
// box away from its joint; 0 when apart or either bone has no mesh.
float bone_overlap(std::span<const glm::mat4> world, size_t a, size_t b);
// How far the posed arms reach into the body: 0 when they are clear.
float clearance_cost(const models::Pose& pose);
// The gun layer over `pose`: the arm chain replaced by the clearest hold, searched from the turn
// `memory` kept from the last gun pose; `memory` takes the turn chosen.
void gun_body_layer(const GunHoldInput& in, models::Pose& pose, ClearanceMemory& memory);

}  // namespace mf::game
