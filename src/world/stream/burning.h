#pragma once
// Heat bursts of lava and fire, and the fire services they need from the World.
#include <array>

#include "world/core/pos.h"

namespace mf::world {

class World;

// Burns the plant cover around a point (and, once the World keeps them, flora props and trees).
void heat_burst(World& world, std::array<float, 3> point, float radius);

// Records that no plant grows at the cell when a plant may stand there.
void clear_plant_at(World& world, const BlockPos& cell);

// Starts a fire at the cell; false when refused.
bool ignite_cell(World& world, const BlockPos& cell);

}  // namespace mf::world
