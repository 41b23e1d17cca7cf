#pragma once
// Small rotation helpers of the destruction code; quaternions are stored x, y, z, w.
#include <cmath>
#include <glm/vec3.hpp>

#include "game/destruction/effect_store.h"

namespace mf::game {

// The vector turned by the quaternion.
glm::vec3 rotate_by(const Quat& q, glm::vec3 v);
// The quaternion turned by the angle |spin| × dt about the spin's axis (in world space), normalised.
Quat turn_by_spin(const Quat& q, glm::vec3 spin, float dt);
// Euler angles applied in X, Y, Z order.
Quat quat_from_euler(glm::vec3 angles);
// The pure turn about the vertical axis that keeps the quaternion's heading.
Quat heading_only(const Quat& q);
// Spherical interpolation the shorter way round; a normalised blend when nearly equal.
Quat slerp_quat(const Quat& a, const Quat& b, float t);
bool finite_quat(const Quat& q);
// The turn that takes the local Z axis onto the direction, with its local Y in the plane of the
// direction and `up`; a zero direction counts as (0, 0, -1).
Quat aim_basis(glm::vec3 direction, glm::vec3 up);
// The vector scaled to unit length, or the fallback when it has no length (or is not finite).
inline glm::vec3 unit_or(glm::vec3 v, glm::vec3 fallback) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return len > 0.0f && std::isfinite(len) ? v / len : fallback;
}
inline bool finite_vec(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace mf::game
