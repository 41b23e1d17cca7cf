#pragma once
// A craft's frame: its heading, points of its frame in the world, the flight figures of its class
// and size, a hull instance from a model matrix, and the first clear spot around it.
#include <array>
#include <cstdint>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <utility>

#include "game/records/catalogues/craft_catalog.h"

namespace mf::game {

// The yaw of a craft's nose (its rotation applied to -z): forward is (sin yaw, -cos yaw).
float craft_heading(glm::quat rotation);
// The world point of a point of the craft's frame.
glm::vec3 craft_point_to_world(glm::vec3 position, glm::quat rotation, glm::vec3 local);

// The flight figures of a craft from its class, its size and a second dimension, in order.
struct CraftParameters {
    float top_speed = 0.0f;     // class A
    float thrust = 0.0f;        // class B
    float handling_a = 0.0f;    // 2.2 small, 1.8 other
    float handling_b = 0.0f;    // 6 small, 10 other
    float turn = 0.0f;          // class C
    float turn_rate = 0.0f;     // class D
    float roll_rate = 0.0f;     // 0.8 D
    float yaw_rate = 0.0f;      // 1.6 D
    float size_factor = 0.0f;   // max((size/10)^0.8, 0.6)
    float chase_height = 0.0f;  // 6 small, else 0.3 sqrt(size) + 4
    float chase_back = 0.0f;    // 1.25 size + 9
    float reach = 0.0f;         // 0.6 second + 0.32 size + 3
    float inertia = 0.0f;       // 1 small, else size/200 + 1.6
    uint8_t lands = 0;          // not a carrier, battleship or mothership, and 360 m or less
};
CraftParameters craft_parameters(CraftClass craft_class, float size, float second);

// Twenty floats in five groups of four: the hull shape, and the instance made from it.
using HullShape = std::array<float, 20>;
// The boat's hull shape.
extern const HullShape kBoatHullShape;
// The shape's first sixteen floats, the matrix's rotation (x, y, z, w), its translation, and the
// shape's last four floats.
using HullInstance = std::array<float, 27>;
HullInstance instance_from_matrix(const glm::mat4& matrix, const HullShape& shape);
// The rotation and translation an instance holds.
glm::quat instance_rotation(const HullInstance& instance);
glm::vec3 instance_translation(const HullInstance& instance);

// The first offset (in the craft's frame, in list order) whose world point passes the test, with
// that point.
std::optional<std::pair<glm::vec3, glm::vec3>> first_clear_spot(
    std::span<const glm::vec3> offsets, glm::vec3 position, glm::quat rotation,
    const std::function<bool(glm::vec3)>& spot_test);

}  // namespace mf::game
