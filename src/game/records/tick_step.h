#pragma once
// The length of one game step.

namespace mf::game {

inline constexpr float kTick = 0.016666668f;  // one step, in seconds

}  // namespace mf::game
