#pragma once
// The size classes of a standing tree: a tree's size byte picks one of five rows that widen,
// heighten and tint it, and one of its model's three variants. Every code that sizes, poses or
// draws a standing tree reads these, and builds its instance transform here.
#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>

namespace mf::world {

struct TreeSizeRow {
    float width = 1.0f;
    float height = 1.0f;
    std::array<float, 3> tint{1.0f, 1.0f, 1.0f};
};

// min(size / 3, 4).
uint8_t tree_size_class(uint8_t size);
// size mod 3.
uint8_t tree_variant(uint8_t size);
const TreeSizeRow& tree_size_row(uint8_t size);

// The horizontal and vertical scale of a tree: its scale times the row's width and height factors.
struct TreeScale {
    float sx = 1.0f;
    float sy = 1.0f;
};
TreeScale tree_scale(float scale, uint8_t size);

// Translation to `position`, then a turn of `yaw` about +Y, then the scale (sx, sy, sx).
glm::mat4 tree_instance_transform(std::array<float, 3> position, float yaw, TreeScale s);

}  // namespace mf::world
