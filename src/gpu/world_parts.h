#pragma once
// The parts an open world shows around the viewer on its own, without the game tick: planted
// wheat and the gulls of a Biomes world, the fires of Hell. The frame routines (the game's, the
// world tool's) gather them into the scene's part list each frame.
#include <glm/vec3.hpp>
#include <vector>

#include "models/posed_part.h"

namespace mf::world {
class World;
}

namespace mf::gpu {

// Appends the world's own parts around `viewer` at time `t` (seconds of the clock that drives
// the animations).
void gather_world_parts(const world::World& world, const glm::vec3& viewer, float t,
                        std::vector<models::PosedPart>& parts);

}  // namespace mf::gpu
