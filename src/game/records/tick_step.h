#pragma once
// The length of one game step.
#include <algorithm>

namespace mf::game {

inline constexpr float kTick = 0.016666668f;  // one step, in seconds

// A timer running down by one step, stopping at zero.
inline void count_down(float& timer) {
    timer = std::max(0.0f, timer - kTick);
}

}  // namespace mf::game
