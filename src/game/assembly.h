#pragma once
// Glue between the game's systems that more than one top file (or a test) calls: the few lines
// that read one system and call another. Grouped by the system that gave them up.
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/records/effects_state.h"
#include "game/records/sound_cues.h"
#include "game/spacecraft/rocket_cabin.h"

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// Fluids and effects.

// Lava, fire and burning around the player's feet under the published rain; the world's block
// events become sounds and particles, and the fire particles move.
void blaze(world::World& world, glm::vec3 feet, EffectsState& effects, std::vector<SoundCue>& sounds);

// Spacecraft and avatar.

// The rocket the player points at and the point on it in its frame, along the look ray from the
// bobbing eye (first person) or from the camera (the other views).
std::optional<RocketPick> pick_rocket(const Game& game, const world::World& world);

}  // namespace mf::game
