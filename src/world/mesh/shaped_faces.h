#pragma once
// Faces of shaped cells (a non-zero auxiliary byte on a block that is not a fluid): each box of
// the cell's shape drawn with flat shading, dropping faces hidden by the cell's own boxes, by
// opaque full neighbours and by neighbouring thin-block forms of the same family.
#include <cstdint>

#include "world/core/block.h"
#include "world/core/pos.h"

namespace mf::world {

struct Chunk;
struct MeshBuffers;

// Flat shading values of shaped faces.
inline constexpr float kShapeShadeDown = 0.76f;
inline constexpr float kShapeShadeBoundary = 0.96f;
inline constexpr float kShapeShadeInner = 0.88f;

// Whether some box of the shape lies on `plane` (0 or 16) across `axis` and spans 0..16 along
// both in-plane axes.
bool shape_covers_face(uint8_t code, int32_t plane, int axis, int axis_u, int axis_v);

// Draws the shaped cell at p (block b, auxiliary byte code) into `out`.
void draw_shaped_cell(const Chunk& chunk, const BlockPos& p, Block b, uint8_t code, MeshBuffers& out);

}  // namespace mf::world
