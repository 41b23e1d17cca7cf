#pragma once
// A humanoid posed as a rider: the joint angles of a rider pose, the feet and hands brought to
// their targets by the two-bone solver, and the torso bent toward hands that cannot reach.
#include <cstddef>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <optional>
#include <string_view>

#include "models/animated.h"

namespace mf::models {

// Where a rider's limbs go, in the vehicle's frame (x forward, y up, z right); angles in radians.
// Hand and foot targets carry their weight in w (0 free, 1 on the target).
struct RiderPose {
    glm::vec4 right_hand{0.0f}, left_hand{0.0f};
    glm::vec4 right_foot{0.0f}, left_foot{0.0f};
    float right_thigh = 0.0f, left_thigh = 0.0f;
    float right_shin = 0.0f, left_shin = 0.0f;
    glm::vec3 right_arm{0.0f}, left_arm{0.0f};
    glm::vec3 right_forearm{0.0f}, left_forearm{0.0f};
    glm::vec3 facing{0.0f};
    glm::vec3 seat_point{0.0f};
    float seat_blend = 0.0f;  // 0 standing on the foot targets, 1 seated at `seat_point`
    float lean = 0.0f;
    glm::vec3 torso{0.0f};
    glm::vec2 head{0.0f};
    float door = 0.0f;
};

struct RiderRig {
    size_t right_arm = 0, left_arm = 0, right_forearm = 0, left_forearm = 0;
    size_t right_leg = 0, left_leg = 0, right_shin = 0, left_shin = 0;
    size_t body = 0, torso = 0, head = 0;
    glm::vec3 right_item{0.0f}, left_item{0.0f};
    glm::vec3 right_sole{0.0f}, left_sole{0.0f};
    float hip_height = 0.0f;
};

struct RiderAnimation {
    glm::mat4 root{1.0f};  // model space into the vehicle's frame
    Pose pose;
};

// The rider rig of a humanoid; none when it lacks a limb, the body, the torso or the head.
std::optional<RiderRig> seat_rider_pose(const Model& model);
// Poses the model for one frame; the rig must be the model's own.
RiderAnimation animate_riders(const Model& model, const RiderRig& rig, const RiderPose& rider, float scale);

}  // namespace mf::models
