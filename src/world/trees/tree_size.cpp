#include "world/trees/tree_size.h"

#include <algorithm>
#include <cmath>

namespace mf::world {
namespace {

constexpr std::array<TreeSizeRow, 5> kTreeSizeRows = {{
    {0.82f, 0.84f, {1.05f, 1.07f, 0.93f}},
    {1.03f, 0.92f, {0.98f, 1.02f, 0.97f}},
    {0.92f, 1.0f, {1.0f, 1.0f, 1.0f}},
    {0.97f, 1.10f, {0.93f, 0.97f, 1.02f}},
    {1.04f, 1.16f, {0.92f, 0.89f, 0.84f}},
}};

}  // namespace

uint8_t tree_size_class(uint8_t size) {
    return std::min<uint8_t>(size / 3, 4);
}

uint8_t tree_variant(uint8_t size) {
    return size % 3;
}

const TreeSizeRow& tree_size_row(uint8_t size) {
    return kTreeSizeRows[tree_size_class(size)];
}

TreeScale tree_scale(float scale, uint8_t size) {
    const TreeSizeRow& r = tree_size_row(size);
    return {scale * r.width, scale * r.height};
}

glm::mat4 tree_instance_transform(std::array<float, 3> position, float yaw, TreeScale t) {
    // The half-angle quaternion (0, s, 0, c) written out.
    const float s = std::sin(yaw * 0.5f), c = std::cos(yaw * 0.5f);
    const float diag = t.sx * (1.0f - 2.0f * s * s), cross = 2.0f * s * c * t.sx;
    glm::mat4 m(1.0f);
    m[0] = {diag, 0.0f, -cross, 0.0f};
    m[1] = {0.0f, t.sy, 0.0f, 0.0f};
    m[2] = {cross, 0.0f, diag, 0.0f};
    m[3] = {position[0], position[1], position[2], 1.0f};
    return m;
}

}  // namespace mf::world
