#pragma once
// Where a block cell sits in world space: its sounds and effects play at its centre.
#include <glm/vec3.hpp>

#include "world/core/pos.h"

namespace mf::game {

inline glm::vec3 centre_of(const world::BlockPos& c) {
    return {static_cast<float>(c.x) + 0.5f, static_cast<float>(c.y) + 0.5f, static_cast<float>(c.z) + 0.5f};
}

}  // namespace mf::game
