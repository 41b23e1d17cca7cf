#pragma once
// The seated rider: the frame of a vehicle seat (its style, the body's low point, the grip of the
// controls), the riding pose built on it, and that pose placed in the world for the avatar.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "models/animated.h"
#include "models/avatar/rider_animation.h"

namespace mf::game {

struct VehicleEntry;
struct VehiclesState;

// How a seat is sat in: 0 beside a side door, 1 high in a cab, 2 astride, 3 open, 4 a cockpit,
// 5 under a hatch (the same order as the boarding classes).
uint8_t seat_style_from_keywords(std::string_view name, std::string_view locomotion, std::string_view domain,
                                 std::optional<std::string_view> anchor, float seat_height);

struct SeatAnchor {
    std::string name;  // "none", "left", "right", "top", or another spot
    glm::vec3 point{0.0f};
    glm::vec3 second{0.0f};
    float value = 0.0f;
};

struct SeatFrame {
    glm::vec3 seat{0.0f};
    float low = 0.0f;
    float ground = 0.0f;
    float rest = 0.0f;
    float side = 1.0f;
    float clearance = 0.0f;
    glm::vec3 anchor{0.0f};
    float anchor_value = 0.0f;
    glm::vec3 reach{0.0f};
    glm::vec3 grip{0.0f};
    float lift = 0.0f;  // half the distance between the hands on the controls
    uint8_t style = 0;
    uint8_t anchored = 0;
};

// E is the vehicle's (length, height, width).
SeatFrame seat_frame(uint8_t style, glm::vec3 E, glm::vec3 seat, const std::optional<SeatAnchor>& anchor,
                     float ground);
// The frame of seat `seat` of an entry; `plain` leaves the seat's door unnamed.
SeatFrame seat_anchor_frame(const VehicleEntry& entry, uint32_t seat, bool plain);

// Where the right and left hands hold the controls with the steering at `steer` (−1…1).
std::pair<glm::vec3, glm::vec3> control_hand_points(const SeatFrame& q, float steer);
// How far ahead of a seat at `seat` a seated rider's feet reach the floor at height `low`.
float seated_leg_reach(glm::vec3 seat, float low);
// A rider settled in the seat at `seat`: hands where `hands` (right, left) hold the controls, feet
// on the floor at `low` (in a saddle's stirrups, else the leg reach ahead), the body answering
// steering, speed (m/s, signed), jolts (0…1) and, by `seated_time`, breathing.
models::RiderPose settled_rider_pose(glm::vec3 seat, float low, bool saddle,
                                     std::pair<glm::vec3, glm::vec3> hands, float steer, float speed,
                                     float jolt, float seated_time);
// Riding: the settled pose in the seat of `q`.
models::RiderPose seated_pose(const SeatFrame& q, float steer, float speed, float jolt, float seated_time);

// The player's riding pose and the model's world transform, while the player sits in a vehicle.
struct PlacedRider {
    models::Pose pose;
    glm::mat4 world{1.0f};
};
std::optional<PlacedRider> vehicle_rider_pose(const VehiclesState& s, const models::Model& model);

}  // namespace mf::game
