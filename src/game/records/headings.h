#pragma once
// Headings brought into one turn, as every moving or lying thing of the game keeps them, and
// directions on the ground plane.
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "base/num.h"

namespace mf::game {

// The remainder of a turn, in [0, 2π) (a negative angle smaller than the float step of 2π comes
// back as 2π).
inline float wrap_turn(float a) {
    a = std::fmod(a, base::kTwoPi);
    return a < 0.0f ? a + base::kTwoPi : a;
}

// The angle wrapped into [−π, π).
inline float wrap_pi(float a) {
    float r = std::fmod(a + base::kPi, base::kTwoPi);
    if (r < 0.0f) r += base::kTwoPi;
    return r - base::kPi;
}

// The turn a piece dropped at a place lies at, from the place alone.
inline float drop_spin(glm::vec3 at) {
    return wrap_turn(3.3f * at.z + 7.1f * at.x);
}

// The unit of a horizontal offset, zero when its inverse length is not a normal number.
inline glm::vec2 flat_unit(float dx, float dz) {
    const float inv = 1.0f / std::sqrt(dx * dx + dz * dz);
    return std::isnormal(inv) ? glm::vec2(dx * inv, dz * inv) : glm::vec2(0.0f);
}

// The unit of the horizontal offset from `from` to `to`, or `otherwise` where they stand on one
// vertical.
inline glm::vec2 flat_unit_toward(glm::vec3 from, glm::vec3 to, glm::vec2 otherwise) {
    const glm::vec2 d{to.x - from.x, to.z - from.z};
    const float len = std::hypot(d.x, d.y);
    return len > 0.0f ? d / len : otherwise;
}

}  // namespace mf::game
