#pragma once
// People drawn as plain boxes, and the player's own model seated in a ride.
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "models/animated.h"
#include "models/avatar/rider_animation.h"
#include "models/posed_part.h"

namespace mf::game {

struct ShipsState;

// A small person of boxes at its hip point, its axes from `orientation` (X forward, Y up, Z
// sideways), in shirt colour `colour` (modulo 5): 4 boxes seated, 6 walking at `walk_phase` cycles.
void draw_box_figure(uint32_t colour, glm::vec3 origin, const glm::quat& orientation, bool seated,
                     float walk_phase, std::vector<models::PosedPart>& out);

// The player's model posed on a seat: the rider's pose, its world matrix and the seat blend.
struct RidePose {
    models::Pose pose;
    glm::mat4 world{1.0f};
    float seat_blend = 0.0f;
};
// Nothing on foot, or when the model has no rider rig; `seat_matrix` takes the ride's frame (x
// forward, y up, z right) into the world.
std::optional<RidePose> player_ride_pose(bool on_foot, const models::Model& rider_model,
                                         const models::RiderPose& seated, const glm::mat4& seat_matrix,
                                         float blend);
// The rower's pose in the boat the player rows, hands on the oars; none when not rowing.
std::optional<RidePose> rower_pose(const ShipsState& ships, const models::Model& rider_model);

// Draws the rower: the model in `rower_pose`, or a seated box figure when the model has no rider rig.
void draw_rower(const ShipsState& ships, const models::Model& rider_model, const glm::vec4& tint,
                std::vector<models::PosedPart>& out);

}  // namespace mf::game
