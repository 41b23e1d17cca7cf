#pragma once
// Rays against shaped cells: the boxes of the cell's shape byte (slabs, stairs, posts, panes, thin
// snow and the other forms of the shape table), placed in the cell.
#include <array>
#include <cstdint>
#include <optional>

#include "world/core/block.h"
#include "world/core/pos.h"

namespace mf::world {

struct ShapeBoxHit {
    float distance = 0.0f;
    std::array<int32_t, 3> normal{};
};

// The nearest hit within `max_distance` of the ray on the boxes of shape byte `shape` placed at
// `cell`: its distance and the normal of the face it enters (zero when the ray starts inside).
// None for a byte without boxes.
std::optional<ShapeBoxHit> block_shape_boxes_at(Block block, uint8_t shape, const BlockPos& cell,
                                                std::array<float, 3> origin, std::array<float, 3> direction,
                                                float max_distance);

}  // namespace mf::world
