#pragma once
// Two per-step updates of the player's condition: the cold of icy water, and the four blend
// weights of the body's pose layers.
#include <array>
#include <glm/vec3.hpp>

#include "world/stream/world_fwd.h"

namespace mf::game {

struct AvatarState;

// The cold the body has taken (0..1) and the countdown to the next shiver, seconds.
struct ColdState {
    float& level;
    float& shiver_timer;
};

struct ColdStep {
    bool shiver = false;       // ask for "cold_shiver" now
    float health_loss = 0.0f;  // what the cold takes from the health in this step
};

// One step of the cold: exposed in the cold water of a Biomes world it rises and shivers at
// intervals; otherwise it wears off at 0.11 a second.
ColdStep update_cold_exposure(ColdState cold, const world::World& world, glm::vec3 feet, bool exposed,
                              float dt);

// What the pose weights read of the body in this step.
struct PoseInputs {
    float vertical_speed = 0.0f;
    bool grounded = false;
    bool in_water = false;
    bool softened = false;  // a fall that the body controls (gliding): no landing pose
    bool on_foot = true;    // not riding
    float ride_blend = 0.0f;
    float health = 1.0f;
};

// One step of the four pose weights toward the targets of the landing, the camera turn, the
// riding and the hurt layers; their timers run down by a step.
void update_pose_weights(AvatarState& avatar, const PoseInputs& in);

}  // namespace mf::game
