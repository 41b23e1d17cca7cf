#pragma once
// The player's water: entry and exit splashes and sounds, the dive and surface sounds, ripples
// while wading, drips running down a wet body; the particles' step and their draw.
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <vector>

#include "game/core/events.h"
#include "game/core/sight/world_probes.h"
#include "game/records/effects_state.h"
#include "models/posed_part.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

// One random draw of the record: three values in [-1, 1].
struct WaterDraw {
    float r0 = 0.0f, r1 = 0.0f, r2 = 0.0f;
};
WaterDraw water_draw(WaterEffects& effects);

// Throws up to `count` droplets on a ring around the point, outward and upward by the strength,
// carrying 0.31 of the horizontal velocity; none from a solid cell, none while 80 are live.
void hull_block_contacts(WaterEffects& effects, const world::World& world, glm::vec3 point, float vx,
                         float vz, float strength, uint32_t count);

// The droplets of the creatures' splashes, each burst a ring as `spawn_splash` throws it, in order.
void throw_splashes(SplashState& splash, const world::World& world, const SplashesThrown& thrown);

// One drip on the body at a zone picked by the soak depth and the index.
void spawn_drip(WaterEffects& effects, glm::vec3 feet, float yaw, float horizontal_speed, float walk_phase,
                uint64_t index);

// One step of the entry, exit, dive, surfacing, wading and drips; at most one sound. `movement`
// is this step's change of the feet, `submerged` the head-under-water flag.
std::optional<WaterCue> update_water_entry(WaterEffects& effects, const world::World& world, glm::vec3 feet,
                                           bool submerged, glm::vec3 movement, float yaw, float walk_phase);

// One tick of a particle; false when it goes. `speed_factor` is min(0.24 × the horizontal speed, 1).
bool step_water_drop(glm::vec3 feet, float body_yaw, float walk_phase, float speed_factor, glm::vec3 velocity,
                     const world::World& world, WaterParticle& drop);
// The clocks grow and every particle is stepped, the gone ones removed in order.
void advance_water_effects(WaterEffects& effects, const world::World& world, glm::vec3 feet, float body_yaw,
                           glm::vec3 velocity, float walk_phase);

// One small box per particle, swelling in while a drip clings and shrinking away at its end.
void water_drop_instances(std::span<const WaterParticle> drops, std::vector<models::PosedPart>& parts);

}  // namespace mf::game
