#include "game/fluids/fluids_stage.h"

#include "world/stream/sim/world_sim.h"
#include "world/stream/world.h"

namespace mf::game {

void advance_fluids_stage(world::World& world, glm::vec3 focus, std::vector<SoundCue>& sounds) {
    world::advance_fluids(world, {focus.x, focus.y, focus.z});
    for (const world::BlockPos& c : world.drain_quenched())
        queue_sound_at(sounds, "lava_hiss", glm::vec3(c.x + 0.5f, c.y + 0.5f, c.z + 0.5f), 0.6f, 1.0f);
}

}  // namespace mf::game
