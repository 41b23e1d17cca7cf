#pragma once
// Shapes of shaped cells: the axis-aligned boxes, in sixteenths of a block, that a non-zero
// auxiliary byte stands for (slabs, stairs, posts, panes, rails, ladders, thin-block forms,
// snow layers).
//
// Stand-in until the settlement code lands: the table only, without the overlap and ray tests.
#include <array>
#include <cstdint>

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

}  // namespace mf::world
