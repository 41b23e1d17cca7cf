#pragma once
// Chunk meshes: the face sweep that turns full blocks into merged, occlusion-shaded quads, and
// the packed light written into terrain vertices.
//
// The vertex record and the water codes are described in world/core/vertex.h.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/core/pos.h"
#include "world/core/vertex.h"

namespace mf::world {

struct Chunk;
struct ChunkLight;
struct HellMapTile;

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
// Appends one triangle with its three indices; returns the index of its last vertex.
uint32_t push_triangle(MeshBuffers& mesh, const TriangleSource& tri);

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
