#pragma once
// Small helpers the creature steps share: angle wrapping and headings.
#include <cmath>
#include <cstdint>
#include <glm/vec2.hpp>

#include "base/num.h"

namespace mf::game {

// The angle wrapped into [−π, π).
inline float wrap_pi(float a) {
    float r = std::fmod(a + base::kPi, base::kTwoPi);
    if (r < 0.0f) r += base::kTwoPi;
    return r - base::kPi;
}

// The horizontal direction a yaw faces: (sin yaw, −cos yaw) as (x, z).
inline glm::vec2 heading_of(float yaw) {
    return {std::sin(yaw), -std::cos(yaw)};
}

// Turns a horizontal direction about the vertical axis the way a growing yaw turns.
inline glm::vec2 turn_flat(glm::vec2 v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

inline int32_t cell_of(float v) {
    return int32_t(std::floor(v));
}

}  // namespace mf::game
