#pragma once
// Re-entry: a body falling steeply and fast into the air heats up, more the denser the air, and
// a heated body trails a glowing shock layer ahead of it. Without a suit the heat burns.
#include <glm/vec3.hpp>
#include <vector>

#include "models/posed_part.h"

namespace mf::game {

// The heat the air raises on a body at `position` moving at `velocity`, 0..1: none unless the
// descent is steep (vertical speed below −0.3 of the speed), rising with the air's density
// exp(−y / 1400) and with the speed from 150 m/s to 600 m/s.
float reentry_heat_target(glm::vec3 position, glm::vec3 velocity);

// The heat eases towards its target by this share of the gap each tick.
inline constexpr float kReentryHeatEase = 0.048770607f;
// The weightless blend (`float_level`) eases towards 1 while floating, towards 0 otherwise, by
// this share of the gap each tick.
inline constexpr float kWeightlessEase = 0.040810525f;
// Above this heat the body glows and, in Normal mode, burns.
inline constexpr float kReentryGlowHeat = 0.04f;
inline constexpr float kReentryBurnHeat = 0.1f;

// The health a burning body loses in one tick at `heat` and `speed`.
float reentry_burn_per_tick(float heat, float speed);

// The glowing shock layer around a body of feet `feet` moving at `velocity` with `heat` (nothing
// at or below kReentryGlowHeat): a ring of flames ahead of the body along its motion, a bright cap
// and sparks streaming behind. `t` is the clock in seconds.
void reentry_plasma_parts(glm::vec3 feet, glm::vec3 velocity, float heat, float t,
                          std::vector<models::PosedPart>& out);

}  // namespace mf::game
