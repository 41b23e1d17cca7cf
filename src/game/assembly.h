#pragma once
// Glue between the game's systems that more than one top file (or a test) calls: the few lines
// that read one system and call another. Grouped by the system that gave them up.
#include <glm/vec3.hpp>
#include <vector>

#include "game/records/effects_state.h"
#include "game/records/sound_cues.h"

namespace mf::world {
class World;
}

namespace mf::game {

// Fluids and effects.

// Lava, fire and burning around the player's feet under the published rain; the world's block
// events become sounds and particles, and the fire particles move.
void blaze(world::World& world, glm::vec3 feet, EffectsState& effects, std::vector<SoundCue>& sounds);

}  // namespace mf::game
