#pragma once
// What the world's fire and fluids report each tick, turned into sounds and particles, and the
// fire particles' own motion.
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "game/records/effects_state.h"
#include "game/records/sound_cues.h"
#include "world/stream/world_fwd.h"

namespace mf::world {
struct BlockEvent;
}  // namespace mf::world

namespace mf::game {

// One draw of the fire effects' generator: three values in [-1, 1].
glm::vec3 fire_draw(EffectsState& effects);
// Puffs of steam around a point: trunc(14x + 6) of them for a strength x, each a draw.
void spawn_steam(EffectsState& effects, glm::vec3 point, float strength);
// Turns the drained block events into cues and particles; events 120 or more from the listener
// (the player's head) are consumed silently.
void block_event_effects(EffectsState& effects, std::vector<SoundCue>& sounds, glm::vec3 listener,
                         const std::vector<world::BlockEvent>& events);
// The tick's flames: the fire points near the listener, nearest first and at most 64, replace
// `effects.flames`; the 24 nearest send up smoke and sparks, and the nearest crackles now and then.
void flames_and_crackle(EffectsState& effects, std::vector<SoundCue>& sounds, glm::vec3 listener,
                        std::vector<world::FirePoint> points);
// One tick of the fire particles; rain above 0.3 shortens the flames.
void advance_fire_particles(EffectsState& effects, float rain);

// The tick's fire round the player's feet under the sky's rain: the world's fire spreads and
// burns, its block events and flames become cues heard at the head (1.6 above the feet) and
// particles, the fire clock moves on and so do the particles.
void blaze(world::World& world, glm::vec3 feet, EffectsState& effects, std::vector<SoundCue>& sounds);

}  // namespace mf::game
