#pragma once
// Headings brought into one turn, as every moving or lying thing of the game keeps them.
#include <cmath>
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

}  // namespace mf::game
