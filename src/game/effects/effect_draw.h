#pragma once
// The world's short-lived effects as boxes for the frame's object drawing: the fire's flames and
// puffs, and the splash droplets. The boxes themselves and the effect particles of blasts, shots
// and collapses are drawn by the destruction's effect boxes.
#include <glm/vec3.hpp>
#include <span>
#include <vector>

#include "game/destruction/effect_boxes.h"
#include "game/records/effects_state.h"
#include "models/posed_part.h"

namespace mf::game {

// Every flame: an upright glowing box on its point, taller and yellower the more it burns.
void flame_parts(std::span<const world::FirePoint> flames, std::vector<models::PosedPart>& parts);
// The fire's puffs within 120 blocks of the eye: embers glow and shrink, smoke darkens and thins,
// steam swells and vanishes, hot droplets glow and then go dark.
void fire_puff_parts(std::span<const FireParticle> puffs, glm::vec3 eye,
                     std::vector<models::PosedPart>& parts);
// The splash droplets, shrinking as they age.
void splash_parts(std::span<const SplashDroplet> droplets, std::vector<models::PosedPart>& parts);

// The fire's flames and puffs and the splash droplets of the game's effects.
void fire_and_water_parts(const EffectsState& effects, glm::vec3 eye, std::vector<models::PosedPart>& parts);

}  // namespace mf::game
