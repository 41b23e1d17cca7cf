#pragma once
// Where a block cell sits in world space: the cell holding a coordinate, and the cell's centre,
// where its sounds and effects play.
#include <cstdint>
#include <glm/vec3.hpp>

#include "base/num.h"
#include "world/core/pos.h"

namespace mf::game {

// The cell along one axis that holds the coordinate `v` (its floor, saturated).
inline int32_t block_cell(float v) {
    return base::floor_to<int32_t>(v);
}

// The cell that holds the point, each axis as `block_cell`.
inline world::BlockPos cell_holding(glm::vec3 p) {
    return {block_cell(p.x), block_cell(p.y), block_cell(p.z)};
}

inline glm::vec3 centre_of(const world::BlockPos& c) {
    return {static_cast<float>(c.x) + 0.5f, static_cast<float>(c.y) + 0.5f, static_cast<float>(c.z) + 0.5f};
}

}  // namespace mf::game
