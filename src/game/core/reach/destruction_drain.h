#pragma once
// What the destruction of blocks queues for the rest of the game: the cells it cleared, the rubble
// that settles as loose blocks, and the zones where falling chunks crush.
#include <cstdint>
#include <glm/vec3.hpp>

#include "world/core/block.h"

namespace mf::game {

struct RubbleDrop {
    world::Block block = world::Block::Air;
    glm::vec3 position{0.0f};
};

struct CrushZone {
    glm::vec3 centre{0.0f};
    float radius = 0.0f;
    float energy = 0.0f;
};

struct ClearedCell {
    int32_t x = 0, y = 0, z = 0;
    world::Block block = world::Block::Air;
};

}  // namespace mf::game
