#pragma once
// Small helpers the creature steps share: headings and cells.
#include <cmath>
#include <cstdint>
#include <glm/vec2.hpp>

#include "base/num.h"
#include "game/records/headings.h"

namespace mf::game {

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
