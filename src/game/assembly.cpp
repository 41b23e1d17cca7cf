#include "game/assembly.h"

#include "game/effects/fire_effects.h"
#include "game/records/tick_step.h"
#include "sky/weather.h"
#include "world/sim/sim_world.h"
#include "world/stream/world.h"
#include "world/stream/world_sim.h"

namespace mf::game {

// Fluids and effects.

void blaze(world::World& world, glm::vec3 feet, EffectsState& effects, std::vector<SoundCue>& sounds) {
    const float rain = sky::weather_snapshot().rain;
    world::advance_fire(world, kTick, {feet.x, feet.y, feet.z}, rain);
    const glm::vec3 listener = feet + glm::vec3(0.0f, 1.6f, 0.0f);
    block_event_effects(effects, sounds, listener, world.drain_block_events());
    flames_and_crackle(effects, sounds, listener, world::fire_points_near(world, {feet.x, feet.y, feet.z}));
    effects.fire_clock += kTick;
    advance_fire_particles(effects, rain);
}

}  // namespace mf::game
