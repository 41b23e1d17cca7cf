#pragma once
// Shapes of shaped cells: the axis-aligned boxes, in sixteenths of a block, that a non-zero
// auxiliary byte stands for (slabs, stairs, posts, panes, rails, ladders, thin-block forms,
// snow layers).
#include <array>
#include <cstdint>
#include <glm/fwd.hpp>
#include <utility>
#include <vector>

#include "world/core/block.h"

namespace mf::models {
struct PosedPart;
}

namespace mf::world {

// Six coordinates in sixteenths of a block, 0..16, relative to the cell's lower corner.
struct ShapeBox {
    int32_t x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;

    int32_t min(int axis) const { return axis == 0 ? x0 : (axis == 1 ? y0 : z0); }
    int32_t max(int axis) const { return axis == 0 ? x1 : (axis == 1 ? y1 : z1); }
    bool operator==(const ShapeBox&) const = default;
};

inline constexpr std::size_t kMaxShapeBoxes = 10;

struct BlockShape {
    std::array<ShapeBox, kMaxShapeBoxes> boxes{};
    std::size_t count = 0;
};

// The boxes of an auxiliary byte; none for 0, 222..255 and bytes without a shape.
BlockShape block_shape(uint8_t code);

// ORs into `hit` whether any box of the shape, placed at the cell origin, overlaps the query box
// (touching faces do not overlap). The caller clears `hit`.
void block_shape_overlaps(uint8_t code, const std::array<float, 3>& origin,
                          const std::array<float, 3>& query_min, const std::array<float, 3>& query_max,
                          bool& hit);

struct ShapeRayHit {
    uint32_t hit = 0;  // 1 once a box was hit
    float t = 0.0f;    // ray parameter of the hit
    std::array<int32_t, 3> normal{};
};

// Updates the record with the nearest box hit, keeping an earlier hit at an equal or nearer t.
// A start inside a box hits it at t = 0 with a zero normal.
void block_shape_ray_hit(uint8_t code, const std::array<float, 3>& origin, const std::array<float, 3>& start,
                         const std::array<float, 3>& direction, ShapeRayHit& record);

// (bottom, top) in blocks of the boxes that reach the cell's centre line; (0, 1) without any.
std::pair<float, float> shape_centre_span(uint8_t code);

// The shape code a block shows when it is drawn as an item (a ladder, a shutter …), or 0.
uint8_t block_item_shape(Block block);

// Appends the draw parts of a block shown as an item: one unit-cube part per box of its item
// shape, kept in place about the centre of the shape's bounds (at the transform's origin), or one
// part with the transform itself for a plain block. Every part carries `tint` and `value`.
void block_item_instances(Block block, std::vector<models::PosedPart>& out, const glm::mat4& transform,
                          const glm::vec4& tint, uint32_t value);

}  // namespace mf::world
