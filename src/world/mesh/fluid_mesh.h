#pragma once
// Fluid surfaces of a chunk: water cells with a level (auxiliary byte 0xF1..0xF8) and lava
// cells, drawn with sloped tops from their levels, faces hidden between cells of one fluid and
// against opaque full blocks, and a wobbling twelve-sided column for falling water. Water goes
// to the water mesh with flow and depth coded in its texture coordinates (see mesh.h); lava to
// the solid mesh with ordinary coordinates. Also the per-cell helpers still water shares.
#include <array>
#include <cstdint>

#include "world/core/block.h"
#include "world/core/pos.h"
#include "world/gen/waters/waves.h"

namespace mf::world {

struct Chunk;
struct MeshBuffers;

// 0 water, 1 lava.
enum class FluidKind : uint8_t { Water = 0, Lava = 1 };

struct FluidState {
    bool holds = false;
    uint8_t level = 0;  // 1..8 from the auxiliary byte, else 0 (a full cell)
};

// Whether the cell holds the fluid of `kind`, and its level. Another fluid, another block or a
// cell outside the chunk gives (false, 0).
FluidState fluid_cell_state(const Chunk& chunk, const BlockPos& cell, FluidKind kind);

// Surface height above the cell floor of a level: 1..7 give (8 - level) * 0.125 * 0.9; 0 and 8
// give 1.
float fluid_level_height(uint8_t level);

// The horizontal flow of a fluid cell: a unit vector, or (0, 0).
std::array<float, 2> fluid_flow_at(const BlockPos& cell, const Chunk& chunk, FluidKind kind);

// Water cells from `start` (included) stepping by `step` while Water, at most 16; 8 more when
// the walk leaves the chunk's bordered volume; a cell in an absent section ends it.
float water_run_length(const Chunk& chunk, const BlockPos& start, const std::array<int32_t, 3>& step);

// Surface height at the vertical corner line (x, z) of level y.
float fluid_corner_height(const Chunk& chunk, FluidKind kind, int32_t y, int32_t x, int32_t z);

// An opaque full block inside the chunk: solid, not Glass, auxiliary byte 0.
bool hides_fluid_face(const Chunk& chunk, const BlockPos& cell);

// Share of the four cells around the corner line (x, z) at level y that are not solid.
float corner_openness(const Chunk& chunk, int32_t y, int32_t x, int32_t z);

using Vec3 = std::array<float, 3>;

// The first and third components: the side faces' horizontal texture coordinate, taken along the
// axis the face runs.
constexpr float coord_x(const Vec3& v) {
    return v[0];
}
constexpr float coord_z(const Vec3& v) {
    return v[2];
}

// Appends one quad whose normal comes from its diagonals, turned to face like `reference`.
void push_fluid_quad(MeshBuffers& mesh, const std::array<Vec3, 4>& corners, const Vec3& reference,
                     const std::array<std::array<float, 2>, 4>& uv, uint32_t tile,
                     const std::array<float, 4>& values);

// Centre of the 12 ring points of a stream column at height h.
Vec3 stream_ring_centroid(float x, float z, float h);

// Appends the surfaces of one fluid cell: water to `water`, lava to `solid`. Other blocks add
// nothing.
void mesh_fluid_cell(const Chunk& chunk, const BlockPos& cell, Block block, MeshBuffers& water,
                     MeshBuffers& solid);

// Mean over the four cells of p's level meeting at corner 0..3 (offsets (0,0), (1,0), (1,1),
// (0,1)) of the consecutive Water cells counted downward from each, at most 12.
float water_corner_depth(const Chunk& chunk, const BlockPos& p, int corner);

// The shore mask (land flags) of the columns x0 - 4 .. x0 + 28 by z0 - 4 .. z0 + 28.
ShoreMask wave_context(uint64_t seed, int32_t x0, int32_t z0);

}  // namespace mf::world
