#pragma once
// The fluids stage of the tick: the world's fluid steps around the player, and what they leave
// for the player to hear. (The fire stage that follows is glue in the assembly: `blaze`.)
#include <glm/vec3.hpp>
#include <vector>

#include "game/records/sound_cues.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

// Fixed-rate fluid steps around `focus`; lava that met water hisses at each quenched cell.
void advance_fluids_stage(world::World& world, glm::vec3 focus, std::vector<SoundCue>& sounds);

}  // namespace mf::game
