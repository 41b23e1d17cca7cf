#include "game/fluids/fluids_stage.h"

#include "game/records/tick_step.h"
#include "sky/weather.h"
#include "world/stream/world.h"
#include "world/stream/world_sim.h"

namespace mf::game {

void advance_fluids_stage(world::World& world, glm::vec3 focus, std::vector<SoundCue>& sounds) {
    world::advance_fluids(world, {focus.x, focus.y, focus.z});
    for (const world::BlockPos& c : world.drain_quenched())
        queue_sound_at(sounds, "lava_hiss", glm::vec3(c.x + 0.5f, c.y + 0.5f, c.z + 0.5f), 0.6f, 1.0f);
}

void blaze(world::World& world, glm::vec3 focus) {
    world::advance_fire(world, kTick, {focus.x, focus.y, focus.z}, sky::weather_snapshot().rain);
    // Stand-in for the effects that turn fires, quenched and burnt cells into sounds and
    // particles: the events are drained each tick so the list never grows through a session.
    world.drain_block_events();
}

}  // namespace mf::game
