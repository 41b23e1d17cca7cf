#pragma once
// The vertex record every chunk mesh uses, shared by the meshers, the water code that writes
// wave attributes and falls into water meshes, and the renderer that packs them for the GPU.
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
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mf::world {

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

}  // namespace mf::world
