#pragma once
// Small hand-built chunks and a face-sweep runner shared by the chunk-mesh tests.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "world/core/sections.h"
#include "world/mesh/lighting.h"
#include "world/mesh/mesh.h"

namespace mf::world::testing {

// Chunk (0, 0): bordered columns x, z = -1 .. 24.
struct ChunkFixture {
    Chunk chunk{ChunkKey{0, 0}};

    void put(int32_t x, int32_t y, int32_t z, Block b, uint8_t aux = 0) {
        chunk.set_block({x, y, z}, b);
        if (aux != 0) chunk.aux.set(*chunk.cell_index({x, y, z}), aux);
    }
    void fill(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1, Block b) {
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t z = z0; z <= z1; ++z)
                for (int32_t x = x0; x <= x1; ++x)
                    put(x, y, z, b);
    }
};

// Every column open to the sky from the bottom of the world.
inline ChunkLight open_sky(const Chunk& chunk) {
    ChunkLight light;
    light.x0 = chunk.x0;
    light.y0 = chunk.y0;
    light.z0 = chunk.z0;
    light.ceilings.fill(static_cast<int16_t>(kMinY));
    return light;
}

struct SweepResult {
    MeshBuffers terrain;
    MeshBuffers water;
    MeshBuffers glass;
    MeshBuffers solid;
    FaceSlices slices;
    FaceStarts starts{};
};

inline SweepResult run_sweep(const Chunk& chunk, int32_t start, uint64_t seed = 7) {
    const ChunkLight light = open_sky(chunk);
    SweepResult r;
    FaceSweepInput in;
    in.seed = seed;
    in.chunk = &chunk;
    in.start = start;
    in.h = std::max(chunk.top_y - start + 1, 1);
    in.light = &light;
    FaceSweepOutput out{&r.terrain, &r.water, &r.glass, &r.solid, &r.slices, &r.starts};
    FaceMask mask = make_face_mask(in.h);
    sweep_block_faces(in, mask, out);
    return r;
}

// The quads of a mesh whose vertices come four by four.
inline std::vector<std::array<MeshVertex, 4>> quads_of(const MeshBuffers& m) {
    std::vector<std::array<MeshVertex, 4>> out;
    for (std::size_t i = 0; i + 3 < m.vertices.size(); i += 4)
        out.push_back({m.vertices[i], m.vertices[i + 1], m.vertices[i + 2], m.vertices[i + 3]});
    return out;
}

inline bool has_normal(const MeshVertex& v, float nx, float ny, float nz) {
    return v.nx == nx && v.ny == ny && v.nz == nz;
}

// Every non-degenerate triangle winds counter-clockwise seen from the side its normal faces.
inline bool triangles_face_their_normals(const MeshBuffers& m) {
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const MeshVertex& a = m.vertices[m.indices[i]];
        const MeshVertex& b = m.vertices[m.indices[i + 1]];
        const MeshVertex& c = m.vertices[m.indices[i + 2]];
        const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        const float gx = uy * vz - uz * vy, gy = uz * vx - ux * vz, gz = ux * vy - uy * vx;
        const float len = std::sqrt(gx * gx + gy * gy + gz * gz);
        if (len < 1e-6f) continue;
        if (gx * a.nx + gy * a.ny + gz * a.nz <= 0.0f) return false;
    }
    return true;
}

}  // namespace mf::world::testing
