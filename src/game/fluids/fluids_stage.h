#pragma once
// The fluids and fire stages of the tick: the world's fluid steps around the player, then lava,
// fire and burning, and what they leave for the player to hear.
#include <glm/vec3.hpp>
#include <vector>

#include "game/records/effects_state.h"
#include "game/records/sound_cues.h"

namespace mf::world {
class World;
}

namespace mf::game {

// Fixed-rate fluid steps around `focus`; lava that met water hisses at each quenched cell.
void advance_fluids_stage(world::World& world, glm::vec3 focus, std::vector<SoundCue>& sounds);

// Lava, fire and burning around the player's feet under the published rain; the world's block
// events become sounds and particles, and the fire particles move.
void blaze(world::World& world, glm::vec3 feet, EffectsState& effects, std::vector<SoundCue>& sounds);

}  // namespace mf::game
