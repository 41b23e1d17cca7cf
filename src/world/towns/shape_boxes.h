#pragma once
// Stand-in for the shape boxes of shaped building blocks until the settlements' shape tables
// land: slabs, stairs and thin snow as boxes in the cell.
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

// The nearest hit of the ray on the boxes of `block` with shape byte `shape` placed at `cell`.
std::optional<ShapeBoxHit> block_shape_boxes_at(Block block, uint8_t shape, const BlockPos& cell,
                                                std::array<float, 3> origin, std::array<float, 3> direction,
                                                float max_distance);

}  // namespace mf::world
