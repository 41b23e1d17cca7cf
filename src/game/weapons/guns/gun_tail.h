#pragma once
// How a gunshot rings in its surroundings: cave, forest, town or open field, from the blocks
// around the shooter's eye.
#include <cstdint>
#include <glm/vec3.hpp>

#include "world/stream/world_fwd.h"

namespace mf::game {

enum class TailClass : uint8_t { Cave = 0, Forest = 1, Town = 2, Field = 3 };

TailClass classify_gun_tail(const world::World& world, glm::vec3 point);

}  // namespace mf::game
