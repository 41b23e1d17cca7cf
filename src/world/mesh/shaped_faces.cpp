#include "world/mesh/shaped_faces.h"

#include <array>

#include "base/panic.h"
#include "world/core/sections.h"
#include "world/mesh/mesh.h"
#include "world/towns/block_shape.h"

namespace mf::world {

namespace {

// In-plane axes (u, v) and winding sign per axis, as the block mesh uses them.
constexpr std::array<std::array<int, 2>, 3> kShapeAxes = {{{2, 1}, {0, 2}, {0, 1}}};
constexpr std::array<int, 3> kShapeWinding = {-1, -1, 1};

// 0 for no family, 1 for 83..146, 2 for 147..210.
int shape_family(uint8_t code) {
    if (code >= 83 && code <= 146) return 1;
    if (code >= 147 && code <= 210) return 2;
    return 0;
}

BlockShape checked_shape(uint8_t code) {
    BlockShape shape = block_shape(code);
    if (shape.count > kMaxShapeBoxes) mf::panic("a block shape has more than 10 boxes");
    return shape;
}

bool hidden_at_boundary(const Chunk& chunk, const BlockPos& p, uint8_t code, int d, int s) {
    BlockPos n = p;
    (d == 0 ? n.x : (d == 1 ? n.y : n.z)) += s;
    const auto index = chunk.cell_index(n);
    const uint8_t n_code = index ? chunk.aux.get(*index) : 0;
    if (index && n_code == 0) {
        const auto block = static_cast<Block>(chunk.blocks.get(*index));
        if (is_solid(block) && block != Block::Glass && block != Block::Lantern) return true;
    }
    const int family = shape_family(code);
    return family != 0 && shape_family(n_code) == family;
}

bool hidden_inside(const BlockShape& shape, std::size_t self, int d, int s, int32_t c, int u, int v) {
    const ShapeBox& b = shape.boxes[self];
    for (std::size_t i = 0; i < shape.count; ++i) {
        if (i == self) continue;
        const ShapeBox& o = shape.boxes[i];
        const bool touches = s > 0 ? o.min(d) == c : o.max(d) == c;
        if (touches && o.min(u) <= b.min(u) && o.max(u) >= b.max(u) && o.min(v) <= b.min(v) &&
            o.max(v) >= b.max(v)) {
            return true;
        }
    }
    return false;
}

void shape_face_quad(MeshBuffers& out, const BlockPos& p, Block block, const ShapeBox& b, int d, int s,
                     int32_t c) {
    const int u = kShapeAxes[static_cast<std::size_t>(d)][0];
    const int v = kShapeAxes[static_cast<std::size_t>(d)][1];
    const float value =
        (d == 1 && s < 0) ? kShapeShadeDown : ((c == 0 || c == 16) ? kShapeShadeBoundary : kShapeShadeInner);
    const uint32_t tile = block_face_tile(block, d, s);
    const std::array<float, 3> origin = {static_cast<float>(p.x), static_cast<float>(p.y),
                                         static_cast<float>(p.z)};
    const std::array<std::array<int32_t, 2>, 4> uv = {
        {{b.min(u), b.min(v)}, {b.max(u), b.min(v)}, {b.max(u), b.max(v)}, {b.min(u), b.max(v)}}};
    std::array<float, 3> normal{0.0f, 0.0f, 0.0f};
    normal[static_cast<std::size_t>(d)] = static_cast<float>(s);
    const auto q = static_cast<uint32_t>(out.vertices.size());
    for (const auto& [cu, cv] : uv) {
        std::array<float, 3> pos{};
        pos[static_cast<std::size_t>(d)] = static_cast<float>(c) / 16.0f;
        pos[static_cast<std::size_t>(u)] = static_cast<float>(cu) / 16.0f;
        pos[static_cast<std::size_t>(v)] = static_cast<float>(cv) / 16.0f;
        out.vertices.push_back({origin[0] + pos[0], origin[1] + pos[1], origin[2] + pos[2], normal[0],
                                normal[1], normal[2], static_cast<float>(cu) / 16.0f,
                                static_cast<float>(cv) / 16.0f, tile, value});
    }
    if (s == kShapeWinding[static_cast<std::size_t>(d)]) {
        out.indices.insert(out.indices.end(), {q, q + 1, q + 2, q, q + 2, q + 3});
    } else {
        out.indices.insert(out.indices.end(), {q, q + 2, q + 1, q, q + 3, q + 2});
    }
}

}  // namespace

bool shape_covers_face(uint8_t code, int32_t plane, int axis, int axis_u, int axis_v) {
    const BlockShape shape = checked_shape(code);
    for (std::size_t i = 0; i < shape.count; ++i) {
        const ShapeBox& b = shape.boxes[i];
        const bool on_plane = plane == 0 ? b.min(axis) == 0 : b.max(axis) == 16;
        if (on_plane && b.min(axis_u) == 0 && b.max(axis_u) == 16 && b.min(axis_v) == 0 &&
            b.max(axis_v) == 16) {
            return true;
        }
    }
    return false;
}

void draw_shaped_cell(const Chunk& chunk, const BlockPos& p, Block b, uint8_t code, MeshBuffers& out) {
    const BlockShape shape = checked_shape(code);
    for (std::size_t i = 0; i < shape.count; ++i) {
        const ShapeBox& box = shape.boxes[i];
        for (int d = 0; d < 3; ++d) {
            const int u = kShapeAxes[static_cast<std::size_t>(d)][0];
            const int v = kShapeAxes[static_cast<std::size_t>(d)][1];
            for (const int s : {-1, 1}) {
                const int32_t c = s < 0 ? box.min(d) : box.max(d);
                const bool boundary = (s > 0 && c == 16) || (s < 0 && c == 0);
                if (boundary && hidden_at_boundary(chunk, p, code, d, s)) continue;
                if (hidden_inside(shape, i, d, s, c, u, v)) continue;
                shape_face_quad(out, p, b, box, d, s, c);
            }
        }
    }
}

}  // namespace mf::world
