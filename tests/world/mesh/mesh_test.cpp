#include "world/mesh/mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "mesh_fixtures.h"
#include "world/hell/hell_map.h"

namespace mf::world {
namespace {

using testing::ChunkFixture;
using testing::has_normal;
using testing::quads_of;
using testing::run_sweep;

// Quads of a mesh with the given normal lying on the plane coordinate along the normal's axis.
std::vector<std::array<MeshVertex, 4>> faces(const MeshBuffers& m, int axis, int sign, float plane) {
    std::vector<std::array<MeshVertex, 4>> out;
    for (const auto& q : quads_of(m)) {
        const std::array<float, 3> n = {q[0].nx, q[0].ny, q[0].nz};
        const std::array<float, 3> p = {q[0].x, q[0].y, q[0].z};
        if (n[axis] == static_cast<float>(sign) && p[axis] == plane) out.push_back(q);
    }
    return out;
}

float extent(const std::array<MeshVertex, 4>& q, int axis) {
    float lo = 1e9f, hi = -1e9f;
    for (const auto& v : q) {
        const float c = axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
        lo = std::min(lo, c);
        hi = std::max(hi, c);
    }
    return hi - lo;
}

TEST(MeshVertexTest, PackedLightOfFullShadeUnderOpenSky) {
    EXPECT_EQ(packed_light(1.0f, 1.0f, 0), 65536u);
    EXPECT_EQ(packed_light(0.0f, 0.0f, 0), 1u);
    EXPECT_EQ(packed_light(0.62f, 0.0f, 20), 1u + 158u + 65536u * 20u);
    // The largest value is still exact in f32 and negative once stored.
    EXPECT_EQ(static_cast<uint32_t>(static_cast<float>(packed_light(1.0f, 1.0f, 255))), 16777216u);
}

TEST(BlockMeshTest, SingleBlockGivesSixUnitQuadsInSlicesByDirection) {
    ChunkFixture f;
    f.put(5, 10, 7, Block::Stone);
    const auto r = run_sweep(f.chunk, 9);
    ASSERT_EQ(r.terrain.vertices.size(), 24u);
    ASSERT_EQ(r.terrain.indices.size(), 36u);
    EXPECT_TRUE(r.glass.vertices.empty());
    const std::array<int32_t, 6> planes = {5, 6, 10, 11, 7, 8};
    for (int face = 0; face < 6; ++face) {
        ASSERT_EQ(r.slices[face].size(), 1u) << face;
        EXPECT_EQ(r.slices[face][0].plane, planes[face]) << face;
        EXPECT_EQ(r.slices[face][0].first, r.starts[face]) << face;
        EXPECT_EQ(r.starts[face], static_cast<uint32_t>(6 * face));
    }
    for (const auto& q : quads_of(r.terrain)) {
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_LE(extent(q, axis), 1.0f);
        for (const auto& v : q) {
            EXPECT_EQ(v.value, 1.0f);  // nothing around it occludes
            EXPECT_EQ(v.tile, block_face_tile(Block::Stone, 0, 1));
        }
    }
    EXPECT_TRUE(testing::triangles_face_their_normals(r.terrain));
}

TEST(BlockMeshTest, StackedOpaqueBlocksHideTheFaceBetweenThem) {
    ChunkFixture f;
    f.put(5, 10, 7, Block::Stone);
    f.put(5, 11, 7, Block::Dirt);
    const auto r = run_sweep(f.chunk, 9);
    EXPECT_EQ(quads_of(r.terrain).size(), 10u);
    EXPECT_TRUE(faces(r.terrain, 1, 1, 11.0f).empty());
    EXPECT_TRUE(faces(r.terrain, 1, -1, 11.0f).empty());
}

// Block a at (5, 10, 7) and block b at (6, 10, 7): which faces on the shared plane x = 6 show.
TEST(BlockMeshTest, FacesBetweenLeavesGlassAndOpaqueBlocks) {
    struct Case {
        Block a, b;
        bool a_face;        // a's +x face drawn
        bool b_face;        // b's -x face drawn
        bool a_face_glass;  // a's face lands in the glass mesh
    };
    const Case cases[] = {
        {Block::Leaves, Block::Leaves, false, false, false},
        {Block::Stone, Block::Leaves, true, false, false},
        {Block::Leaves, Block::GoldLeaves, false, false, false},
        {Block::Glass, Block::Glass, false, false, false},
        {Block::Glass, Block::Stone, false, true, false},
        {Block::Glass, Block::Leaves, false, true, false},
        {Block::Stone, Block::Dirt, false, false, false},
        {Block::Stone, Block::Water, true, false, false},
        {Block::Stone, Block::Torch, true, false, false},
    };
    for (const auto& c : cases) {
        ChunkFixture f;
        f.put(5, 10, 7, c.a);
        f.put(6, 10, 7, c.b);
        const auto r = run_sweep(f.chunk, 9);
        const auto a_terrain = faces(r.terrain, 0, 1, 6.0f);
        const auto a_glass = faces(r.glass, 0, 1, 6.0f);
        const auto b_faces = faces(r.terrain, 0, -1, 6.0f).size() + faces(r.glass, 0, -1, 6.0f).size();
        const auto label = ::testing::Message() << block_name(c.a) << " | " << block_name(c.b);
        EXPECT_EQ(a_terrain.size() + a_glass.size(), c.a_face ? 1u : 0u) << label;
        EXPECT_EQ(a_glass.size(), c.a_face_glass ? 1u : 0u) << label;
        EXPECT_EQ(b_faces, c.b_face ? 1u : 0u) << label;
    }
}

TEST(BlockMeshTest, GlassFacesTowardsAirGoToTheGlassMesh) {
    ChunkFixture f;
    f.put(5, 10, 7, Block::Glass);
    f.put(6, 10, 7, Block::Stone);
    const auto r = run_sweep(f.chunk, 9);
    EXPECT_EQ(quads_of(r.glass).size(), 5u);
    EXPECT_EQ(faces(r.terrain, 0, -1, 6.0f).size(), 1u);  // the stone face towards the glass
    for (const auto& v : r.glass.vertices)
        EXPECT_EQ(v.tile, block_face_tile(Block::Glass, 1, 1));
}

TEST(BlockMeshTest, FlatFloorMergesIntoOneQuad) {
    ChunkFixture f;
    f.fill(-1, 0, -1, 24, 0, 24, Block::Stone);
    const auto r = run_sweep(f.chunk, -1);
    const auto top = faces(r.terrain, 1, 1, 1.0f);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(extent(top[0], 0), 24.0f);
    EXPECT_EQ(extent(top[0], 2), 24.0f);
    float max_u = 0.0f, max_v = 0.0f;
    for (const auto& v : top[0]) {
        max_u = std::max(max_u, v.u);
        max_v = std::max(max_v, v.v);
    }
    EXPECT_EQ(max_u, 24.0f);
    EXPECT_EQ(max_v, 24.0f);
    ASSERT_EQ(r.slices[3].size(), 1u);
    EXPECT_EQ(r.slices[3][0].plane, 1);
}

TEST(BlockMeshTest, TallCliffSplitsIntoQuadsAtMost120High) {
    ChunkFixture f;
    f.fill(-1, 0, -1, 5, 199, 24, Block::Stone);
    const auto r = run_sweep(f.chunk, -1);
    const auto cliff = faces(r.terrain, 0, 1, 6.0f);
    ASSERT_EQ(cliff.size(), 2u);
    std::multiset<float> heights;
    for (const auto& q : cliff) {
        heights.insert(extent(q, 1));
        EXPECT_EQ(extent(q, 2), 24.0f);
    }
    EXPECT_EQ(heights, (std::multiset<float>{80.0f, 120.0f}));
}

TEST(BlockMeshTest, OcclusionLevelsOfOneCorner) {
    // Face of a floor block at (4, 0, 5) looking up; n = (4, 1, 5); corner 2 has signs (+, +):
    // A = (5, 1, 5), B = (4, 1, 6), C = (5, 1, 6).
    struct Case {
        std::vector<std::array<int32_t, 3>> blocks;
        Block block;
        uint8_t level;
    };
    const Case cases[] = {
        {{}, Block::Stone, 3},
        {{{5, 1, 5}}, Block::Stone, 2},
        {{{5, 1, 6}}, Block::Stone, 2},
        {{{5, 1, 5}, {5, 1, 6}}, Block::Stone, 1},
        {{{5, 1, 5}, {4, 1, 6}}, Block::Stone, 0},
        {{{5, 1, 5}, {4, 1, 6}, {5, 1, 6}}, Block::Stone, 0},
        {{{5, 1, 5}, {5, 1, 6}}, Block::Leaves, 1},
        {{{5, 1, 5}, {4, 1, 6}}, Block::Glass, 3},
        {{{5, 1, 5}, {4, 1, 6}}, Block::Water, 3},
    };
    for (const auto& c : cases) {
        ChunkFixture f;
        for (const auto& [x, y, z] : c.blocks)
            f.put(x, y, z, c.block);
        EXPECT_EQ(vertex_ao(f.chunk, {4, 1, 5}, 0, 2, 2), c.level)
            << block_name(c.block) << " " << c.blocks.size();
    }
    // Outside the bordered volume nothing occludes.
    ChunkFixture f;
    EXPECT_EQ(vertex_ao(f.chunk, {24, 1, 24}, 0, 2, 2), 3);
}

TEST(BlockMeshTest, FaceWithUnequalOcclusionIsNeverMerged) {
    ChunkFixture f;
    f.fill(-1, 0, -1, 24, 0, 24, Block::Stone);
    f.put(5, 1, 5, Block::Stone);
    const auto r = run_sweep(f.chunk, -1);
    const auto top = faces(r.terrain, 1, 1, 1.0f);
    bool found = false;
    for (const auto& q : top) {
        const bool uniform =
            std::all_of(q.begin(), q.end(), [&](const MeshVertex& v) { return v.value == q[0].value; });
        if (!uniform) {
            EXPECT_EQ(extent(q, 0), 1.0f);
            EXPECT_EQ(extent(q, 2), 1.0f);
        }
        // The face west of the pillar: its two corners against the pillar are level 2.
        if (q[0].x == 4.0f && q[0].z == 5.0f) {
            found = true;
            for (const auto& v : q)
                EXPECT_EQ(v.value, v.x == 5.0f ? 0.88f : 1.0f);
        }
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(testing::triangles_face_their_normals(r.terrain));
}

TEST(BlockMeshTest, DiagonalJoinsTheDarkerCorners) {
    // Only the diagonal cell of corner 1 of the face at (4, 0, 5) occludes: corner 1 is level 2.
    ChunkFixture f;
    f.fill(-1, 0, -1, 24, 0, 24, Block::Stone);
    f.put(5, 1, 4, Block::Stone);
    const auto r = run_sweep(f.chunk, -1);
    for (std::size_t i = 0; i < r.terrain.vertices.size(); i += 4) {
        const auto& v = r.terrain.vertices;
        if (!(v[i].x == 4.0f && v[i].y == 1.0f && v[i].z == 5.0f && v[i].ny == 1.0f)) continue;
        EXPECT_EQ(v[i + 1].value, 0.88f);
        EXPECT_EQ(v[i + 3].value, 1.0f);
        // values 0 + 2 exceed 1 + 3, so the diagonal runs from corner 1 to corner 3
        const auto it =
            std::find(r.terrain.indices.begin(), r.terrain.indices.end(), static_cast<uint32_t>(i));
        ASSERT_NE(it, r.terrain.indices.end());
        const auto at = static_cast<std::size_t>(it - r.terrain.indices.begin());
        const auto b = static_cast<uint32_t>(i);
        EXPECT_EQ(std::vector<uint32_t>(r.terrain.indices.begin() + at, r.terrain.indices.begin() + at + 6),
                  (std::vector<uint32_t>{b, b + 3, b + 1, b + 1, b + 3, b + 2}));
        return;
    }
    FAIL() << "face not found";
}

TEST(BlockMeshTest, LowestMeshedLevelGetsNoDownwardFaces) {
    ChunkFixture f;
    f.put(3, -60, 3, Block::Stone);
    const auto r = run_sweep(f.chunk, -60);
    EXPECT_TRUE(faces(r.terrain, 1, -1, -60.0f).empty());
    EXPECT_TRUE(r.slices[2].empty());
    EXPECT_EQ(quads_of(r.terrain).size(), 5u);
}

TEST(BlockMeshTest, FaceStartsAndSlicesStayOrdered) {
    ChunkFixture f;
    f.fill(0, 0, 0, 10, 3, 10, Block::Stone);
    f.fill(2, 4, 2, 4, 6, 9, Block::Leaves);
    f.put(8, 4, 8, Block::Glass);
    f.put(12, 2, 12, Block::Dirt);
    const auto r = run_sweep(f.chunk, -1);
    for (int face = 0; face < 6; ++face) {
        if (face > 0) {
            EXPECT_LE(r.starts[face - 1], r.starts[face]);
        }
        for (std::size_t k = 0; k < r.slices[face].size(); ++k) {
            EXPECT_GE(r.slices[face][k].first, r.starts[face]);
            if (k > 0) {
                EXPECT_GT(r.slices[face][k].plane, r.slices[face][k - 1].plane);
            }
        }
    }
    for (const uint32_t i : r.terrain.indices)
        EXPECT_LT(i, r.terrain.vertices.size());
    EXPECT_TRUE(testing::triangles_face_their_normals(r.terrain));
    EXPECT_TRUE(testing::triangles_face_their_normals(r.glass));
}

TEST(BlockMeshTest, TerrainLightPacksShadeSkyAndDepth) {
    ChunkFixture f;
    f.chunk.heights[static_cast<std::size_t>((5 - f.chunk.z0) * kChunkSide + (5 - f.chunk.x0))] = 30;
    ChunkLight light = testing::open_sky(f.chunk);
    MeshBuffers m;
    m.vertices.push_back({5.5f, 10.0f, 5.5f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 3, 1.0f});
    pack_terrain_light(m, f.chunk, light, nullptr);
    EXPECT_EQ(m.vertices[0].value, -65536.0f);

    light.ceilings.fill(100);  // roofed everywhere: depth under the column's surface
    m.vertices[0].value = 0.75f;
    pack_terrain_light(m, f.chunk, light, nullptr);
    EXPECT_EQ(m.vertices[0].value, -static_cast<float>(1 + 191 + 65536 * 20));

    HellMapTile tile;
    tile.values.fill(0.5f);
    m.vertices[0].value = 1.0f;
    pack_terrain_light(m, f.chunk, light, &tile);
    EXPECT_EQ(m.vertices[0].value, -static_cast<float>(1 + 255 + 256 * 128));
}

TEST(MeshVertexTest, PushHelpersAppendTheRequestedCorners) {
    std::vector<MeshVertex> out;
    QuadSource q;
    q.corners = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}};
    q.normal = {0, -1, 0};
    q.uv = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    q.tile = 9;
    q.values = {0.1f, 0.2f, 0.3f, 0.4f};
    push_quad_vertices(out, q, 1, 3);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].x, 4.0f);
    EXPECT_EQ(out[1].value, 0.3f);
    EXPECT_EQ(out[1].ny, -1.0f);
    TriangleSource t;
    t.corners = {{{0.5f, 0.25f, 0.0f}, {1, 0, 0}, {0, 1, 0}}};
    t.tile = 4;
    push_triangle_vertices(out, t);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[2].y, 0.25f);
    EXPECT_EQ(out[4].tile, 4u);
}

}  // namespace
}  // namespace mf::world
