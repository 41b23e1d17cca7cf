#pragma once
// Chunk meshes: the vertex record every chunk mesh uses, the face sweep that turns full blocks
// into merged, occlusion-shaded quads, and the packed light written into terrain vertices.
//
// The renderer reads these layouts in its shaders; every bit below is part of that contract.
//
// MeshVertex (40 bytes, no padding):
//   offset  0  x, y, z    f32  world block coordinates (not chunk-relative)
//   offset 12  nx, ny, nz f32  face normal (a unit axis vector for block faces)
//   offset 24  u, v       f32  texture coordinates in block units (repeat once per block),
//                              or data codes on water faces (below)
//   offset 32  tile       u32  material-atlas tile (block_face_tile)
//   offset 36  value      f32  per-vertex value (below)
//
// Terrain value, packed light (after pack_terrain_light): value = -V with
//   V = 1 + round(255 * shade) + 256 * round(255 * sky) + 65536 * depth
//   shade: ambient-occlusion or flat shading factor 0..1 (bits 0-7 of V - 1)
//   sky:   sky exposure 0..1, or the Hell light level in the Hell dimension (bits 8-15)
//   depth: levels between the vertex and the surface above it when unlit by the sky, 0..255
//          (bits 16-23; always 0 in Hell and wherever sky > 0)
// V is 1..2^24, so the value is always negative and exact in f32. Decode with
// W = uint(-value) - 1; shade = W & 255, sky = (W >> 8) & 255, depth = W >> 16.
//
// Water mesh codes (tile 20 water faces, tile 27 stream columns and falls):
//   still-water surface (top of a level-0 Water cell under Air):
//     u = (D * 1024 + O) / 512, v = (S * 1024 + R) / 512 with D = clamp(round(10 * sea depth) + 32,
//     0, 63), S = clamp(round(10 * shelf) + 32, 0, 63), O = openness * 512 (0..1023),
//     R = shore distance in 1/128 columns (0..1023). So D = floor(u / 2), S = floor(v / 2).
//     value = water depth under the corner (mean of consecutive Water cells, at most 12).
//   still-water side / bottom: (u, v) = (64 + clamp(water behind, 0.1, 24), 8);
//     value = water above the vertex (sides), 0 (bottom).
//   flowing-water top: u = 2 * qx, v = 2 * qz + 1 with qx, qz = clamp(round(12 * flow) + 32,
//     0, 63); value 0.25.
//   flowing-water side: (64 + clamp(depth behind, 0.1, 24), 24 + clamp(flow along face, -4, 4));
//     value = hA, hB, 0, 0 in corner order (the surface heights at the face's two ends,
//     carried by its two bottom corners).
//   flowing-water bottom: (64 + clamp(depth, 0.1, 24), 24); value 0.
//   Stream columns (tile 27): wall u = k / 12 around, v 1 at the bottom ring and 0 at the top;
//   caps (0.5, 0.5) at the centre. Stream values are 0.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/pos.h"

namespace mf::world {

struct Chunk;
struct ChunkLight;
struct HellMapTile;

struct MeshVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float nx = 0.0f;
    float ny = 0.0f;
    float nz = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    uint32_t tile = 0;
    float value = 0.0f;
};
static_assert(sizeof(MeshVertex) == 40);
static_assert(offsetof(MeshVertex, x) == 0);
static_assert(offsetof(MeshVertex, y) == 4);
static_assert(offsetof(MeshVertex, z) == 8);
static_assert(offsetof(MeshVertex, nx) == 12);
static_assert(offsetof(MeshVertex, ny) == 16);
static_assert(offsetof(MeshVertex, nz) == 20);
static_assert(offsetof(MeshVertex, u) == 24);
static_assert(offsetof(MeshVertex, v) == 28);
static_assert(offsetof(MeshVertex, tile) == 32);
static_assert(offsetof(MeshVertex, value) == 36);

// Vertices and u32 indices, three per triangle, relative to the first vertex of this buffer.
struct MeshBuffers {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
};

inline constexpr uint32_t kWaterTile = 20;
inline constexpr uint32_t kStreamTile = 27;
inline constexpr uint32_t kWaterfallSheetTile = 28;

// Face directions: number = 2 * axis + (sign > 0), so 0 -x, 1 +x, 2 -y, 3 +y, 4 -z, 5 +z.
inline constexpr int kFaceDirections = 6;

// Faces of one slice: plane is the world coordinate along the direction's axis of the plane the
// faces lie on; first is the slice's first index in the terrain index list. A slice runs up to
// the next entry's first (the last one up to the next face_starts entry).
struct FaceSlice {
    int32_t plane = 0;
    uint32_t first = 0;
};
using FaceSlices = std::array<std::vector<FaceSlice>, kFaceDirections>;
// First terrain index of each direction; the seventh is where the appended solid mesh begins.
using FaceStarts = std::array<uint32_t, kFaceDirections + 1>;

// One cell of the face mask of a slice.
struct FaceMaskCell {
    bool present = false;
    uint32_t tile = 0;
    uint32_t ao = 0;    // corner i's occlusion level 0..3 in bits 8i..8i+7
    uint8_t light = 0;  // clamp(round(7 * light), 0, 255)
};
using FaceMask = std::vector<FaceMaskCell>;

// The mask for a build meshing h levels: max(h, 24) x 24 cells.
FaceMask make_face_mask(int32_t h);

// Shading factor of an occlusion level 0..3; a level above 3 is a broken invariant.
float ao_shade(uint32_t level);

// Occlusion level 0..3 of corner 0..3 (in-plane signs (-,-), (+,-), (+,+), (-,+)) of a face
// whose neighbour cell is n and whose in-plane axes are axis_u and axis_v (0 x, 1 y, 2 z).
uint8_t vertex_ao(const Chunk& chunk, const BlockPos& n, int axis_u, int axis_v, int corner);

// A quad with integer corners; the corners and normal become f32 as they are appended.
struct QuadSource {
    std::array<std::array<int32_t, 3>, 4> corners{};
    std::array<int32_t, 3> normal{};
    std::array<std::array<float, 2>, 4> uv{};
    uint32_t tile = 0;
    std::array<float, 4> values{};
};
// Appends corners first..last-1 (normally 0..4), one vertex each.
void push_quad_vertices(std::vector<MeshVertex>& out, const QuadSource& quad, int first = 0, int last = 4);

struct TriangleSource {
    std::array<std::array<float, 3>, 3> corners{};
    std::array<float, 3> normal{};
    std::array<std::array<float, 2>, 3> uv{};
    uint32_t tile = 0;
    std::array<float, 3> values{};
};
// Appends corners first..last-1 (normally 0..3) unchanged.
void push_triangle_vertices(std::vector<MeshVertex>& out, const TriangleSource& tri, int first = 0,
                            int last = 3);

// What the face sweep reads. hell_tile is set in the Hell dimension only.
struct FaceSweepInput {
    uint64_t seed = 0;
    int32_t cx = 0;
    int32_t cz = 0;
    const Chunk* chunk = nullptr;
    int32_t start = kMinY;  // lowest level meshed
    int32_t h = 1;          // number of levels meshed
    const ChunkLight* light = nullptr;
    const HellMapTile* hell_tile = nullptr;
};

// What the face sweep writes. terrain gets the directed faces of full blocks; solid the shaped
// cells (other than Glass) and lava; water still and flowing water; glass the faces with
// Glass's tile and shaped Glass.
struct FaceSweepOutput {
    MeshBuffers* terrain = nullptr;
    MeshBuffers* water = nullptr;
    MeshBuffers* glass = nullptr;
    MeshBuffers* solid = nullptr;
    FaceSlices* face_slices = nullptr;
    FaceStarts* face_starts = nullptr;  // fills entries 0..5
};

// The six passes over the chunk's cells from `start` up (x, y, z; negative direction first).
void sweep_block_faces(const FaceSweepInput& in, FaceMask& mask, const FaceSweepOutput& out);

// Replaces each terrain vertex's shading factor with its packed light value (header comment).
void pack_terrain_light(MeshBuffers& terrain, const Chunk& chunk, const ChunkLight& light,
                        const HellMapTile* hell_tile);

// Packed light value V (before negation) of a shading factor, a sky value and a depth.
uint32_t packed_light(float shade, float sky, int32_t depth);

}  // namespace mf::world
