#include "world/mesh/fluid_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "mesh_fixtures.h"
#include "world/mesh/mesh.h"

namespace mf::world {
namespace {

using testing::ChunkFixture;
using testing::quads_of;

constexpr uint8_t level_byte(int level) {
    return static_cast<uint8_t>(0xF0 + level);
}

struct FluidMeshes {
    MeshBuffers water;
    MeshBuffers solid;
};

FluidMeshes mesh_cell(const ChunkFixture& f, const BlockPos& p) {
    FluidMeshes m;
    mesh_fluid_cell(f.chunk, p, f.chunk.block_at(p), m.water, m.solid);
    return m;
}

std::size_t tile_count(const MeshBuffers& m, uint32_t tile) {
    return static_cast<std::size_t>(std::count_if(m.vertices.begin(), m.vertices.end(),
                                                  [&](const MeshVertex& v) { return v.tile == tile; }));
}

// Quads whose normal points mostly along the given direction.
std::vector<std::array<MeshVertex, 4>> facing(const MeshBuffers& m, float nx, float ny, float nz) {
    std::vector<std::array<MeshVertex, 4>> out;
    for (const auto& q : quads_of(m)) {
        if (q[0].nx * nx + q[0].ny * ny + q[0].nz * nz > 0.7f) out.push_back(q);
    }
    return out;
}

TEST(FluidMeshTest, LevelEightWaterEnclosedByWaterIsAnOrdinaryCell) {
    ChunkFixture f;
    f.fill(4, 10, 4, 6, 10, 6, Block::Water);
    f.put(5, 10, 5, Block::Water, level_byte(8));
    const auto m = mesh_cell(f, {5, 10, 5});
    EXPECT_EQ(tile_count(m.water, kStreamTile), 0u);
    // Full-height top (corner heights 1) and a bottom face over Air; sides face water.
    ASSERT_EQ(quads_of(m.water).size(), 2u);
    const auto top = facing(m.water, 0, 1, 0);
    ASSERT_EQ(top.size(), 1u);
    for (const auto& v : top[0])
        EXPECT_EQ(v.y, 11.0f);
}

TEST(FluidMeshTest, LevelEightWaterNotEnclosedIsAStreamColumn) {
    struct Case {
        BlockPos cell;
        Block above;
        Block below;
        bool top_cap;
        bool bottom_cap;
    };
    const Case cases[] = {
        {{24, 10, 5}, Block::Air, Block::Air, true, true},       // a neighbour outside the volume
        {{5, 10, 5}, Block::Water, Block::Air, false, true},     // water above: no top cap
        {{5, 10, 5}, Block::Air, Block::Stone, true, false},     // stone below: no bottom cap
        {{5, 10, 5}, Block::Stone, Block::Water, false, false},  // both closed
    };
    for (const auto& c : cases) {
        ChunkFixture f;
        f.put(c.cell.x, c.cell.y, c.cell.z, Block::Water, level_byte(8));
        if (c.cell.x < 24) f.fill(c.cell.x - 1, 10, c.cell.z - 1, c.cell.x + 1, 10, c.cell.z, Block::Water);
        f.put(c.cell.x, c.cell.y, c.cell.z, Block::Water, level_byte(8));
        f.put(c.cell.x, c.cell.y + 1, c.cell.z, c.above);
        f.put(c.cell.x, c.cell.y - 1, c.cell.z, c.below);
        const auto m = mesh_cell(f, c.cell);
        const std::size_t expected = 48 + (c.top_cap ? 48 : 0) + (c.bottom_cap ? 48 : 0);
        EXPECT_EQ(m.water.vertices.size(), expected) << c.cell.x << " " << block_name(c.above);
        EXPECT_EQ(tile_count(m.water, kStreamTile), expected);
        // The wall's normals are horizontal and point away from the column's axis.
        for (std::size_t i = 0; i < 48; ++i) {
            const auto& v = m.water.vertices[i];
            EXPECT_EQ(v.ny, 0.0f);
            EXPECT_GT((v.x - (c.cell.x + 0.5f)) * v.nx + (v.z - (c.cell.z + 0.5f)) * v.nz, 0.0f);
        }
        EXPECT_TRUE(testing::triangles_face_their_normals(m.water));
    }
}

TEST(FluidMeshTest, FluidUnderTheSameFluidHasNoTopAndFullHeightSides) {
    ChunkFixture f;
    f.put(5, 10, 5, Block::Water, level_byte(5));
    f.put(5, 11, 5, Block::Water);
    const auto m = mesh_cell(f, {5, 10, 5});
    EXPECT_TRUE(facing(m.water, 0, 1, 0).empty());
    const auto sides = facing(m.water, 1, 0, 0);
    ASSERT_EQ(sides.size(), 1u);
    EXPECT_EQ(std::max({sides[0][0].y, sides[0][1].y, sides[0][2].y, sides[0][3].y}), 11.0f);
}

TEST(FluidMeshTest, CornerHeights) {
    ChunkFixture f;
    // A source cell beside a level-3 cell: the corners they share are full height.
    f.put(5, 10, 5, Block::Water);
    f.put(6, 10, 5, Block::Water, level_byte(3));
    EXPECT_EQ(fluid_corner_height(f.chunk, FluidKind::Water, 10, 6, 5), 1.0f);
    EXPECT_EQ(fluid_corner_height(f.chunk, FluidKind::Water, 10, 6, 6), 1.0f);
    // The far corners average the level-3 cell with the open cells around them.
    EXPECT_FLOAT_EQ(fluid_corner_height(f.chunk, FluidKind::Water, 10, 7, 5), 0.5625f / 4.0f);

    // A level-7 cell between Stone and Air: the corner averages the cell and the open cells only.
    ChunkFixture g;
    g.put(5, 10, 5, Block::Water, level_byte(7));
    g.put(4, 10, 5, Block::Stone);
    EXPECT_FLOAT_EQ(fluid_corner_height(g.chunk, FluidKind::Water, 10, 5, 5), 0.1125f / 3.0f);
    EXPECT_FLOAT_EQ(fluid_corner_height(g.chunk, FluidKind::Water, 10, 6, 5), 0.1125f / 4.0f);
    // Fluid above any of the four cells makes the corner full.
    g.put(6, 11, 4, Block::Water);
    EXPECT_EQ(fluid_corner_height(g.chunk, FluidKind::Water, 10, 6, 5), 1.0f);
    // Lava is not water.
    EXPECT_EQ(fluid_corner_height(g.chunk, FluidKind::Lava, 10, 5, 5), 0.0f);
}

TEST(FluidMeshTest, LevelHeights) {
    const float expected[] = {1.0f, 0.7875f, 0.675f, 0.5625f, 0.45f, 0.3375f, 0.225f, 0.1125f, 1.0f};
    for (int level = 0; level <= 8; ++level) {
        EXPECT_FLOAT_EQ(fluid_level_height(static_cast<uint8_t>(level)), expected[level]) << level;
    }
}

TEST(FluidMeshTest, FlowOfFluidCells) {
    struct Case {
        const char* name;
        void (*build)(ChunkFixture&);
        FluidKind kind;
        std::array<float, 2> flow;
    };
    const Case cases[] = {
        {"not a fluid", [](ChunkFixture& f) { f.put(5, 10, 5, Block::Stone); }, FluidKind::Water, {0, 0}},
        {"other fluid",
         [](ChunkFixture& f) { f.put(5, 10, 5, Block::Lava, level_byte(3)); },
         FluidKind::Water,
         {0, 0}},
        {"still source",
         [](ChunkFixture& f) {
             f.put(5, 10, 5, Block::Water);
             f.put(6, 10, 5, Block::Water);
         },
         FluidKind::Water,
         {0, 0}},
        {"walled in",
         [](ChunkFixture& f) {
             f.fill(4, 10, 4, 6, 10, 6, Block::Stone);
             f.put(5, 10, 5, Block::Water, level_byte(4));
         },
         FluidKind::Water,
         {0, 0}},
        {"towards a lower level",
         [](ChunkFixture& f) {
             f.put(5, 10, 5, Block::Water, level_byte(2));
             f.put(5, 10, 6, Block::Water, level_byte(5));
         },
         FluidKind::Water,
         {0, 1}},
        {"source feeding a lower neighbour",
         [](ChunkFixture& f) {
             f.put(5, 10, 5, Block::Water);
             f.put(4, 10, 5, Block::Water, level_byte(3));
         },
         FluidKind::Water,
         {-1, 0}},
        {"over a drop into water",
         [](ChunkFixture& f) {
             f.fill(4, 10, 4, 6, 10, 6, Block::Stone);
             f.put(5, 10, 5, Block::Lava, level_byte(4));
             f.put(6, 10, 5, Block::Air);
             f.put(6, 9, 5, Block::Lava);
         },
         FluidKind::Lava,
         {1, 0}},
    };
    for (const auto& c : cases) {
        ChunkFixture f;
        c.build(f);
        const auto flow = fluid_flow_at({5, 10, 5}, f.chunk, c.kind);
        EXPECT_FLOAT_EQ(flow[0], c.flow[0]) << c.name;
        EXPECT_FLOAT_EQ(flow[1], c.flow[1]) << c.name;
    }
}

TEST(FluidMeshTest, WaterTopCodesFlow) {
    ChunkFixture f;
    f.fill(4, 10, 4, 6, 10, 6, Block::Stone);
    f.put(5, 10, 5, Block::Water, level_byte(4));
    auto m = mesh_cell(f, {5, 10, 5});
    auto top = facing(m.water, 0, 1, 0);
    ASSERT_EQ(top.size(), 1u);
    for (const auto& v : top[0]) {
        EXPECT_EQ(v.u, 64.0f);
        EXPECT_EQ(v.v, 65.0f);
        EXPECT_EQ(v.value, 0.25f);
        EXPECT_EQ(v.tile, kWaterTile);
    }
    // A drop beside it over a source cell: flow (1, 0).
    f.put(6, 10, 5, Block::Air);
    f.put(6, 9, 5, Block::Water);
    m = mesh_cell(f, {5, 10, 5});
    top = facing(m.water, 0, 1, 0);
    ASSERT_EQ(top.size(), 1u);
    for (const auto& v : top[0]) {
        EXPECT_EQ(v.u, 88.0f);
        EXPECT_EQ(v.v, 65.0f);
    }
}

TEST(FluidMeshTest, WaterSideCodesDepthBehind) {
    ChunkFixture f;
    f.put(5, 10, 5, Block::Water, level_byte(5));
    f.put(4, 10, 5, Block::Stone);
    f.put(5, 9, 5, Block::Stone);
    auto m = mesh_cell(f, {5, 10, 5});
    auto side = facing(m.water, 1, 0, 0);
    ASSERT_EQ(side.size(), 1u);
    for (const auto& v : side[0])
        EXPECT_EQ(v.u, 65.0f);
    // Water behind the face deepens it.
    f.put(4, 10, 5, Block::Water);
    f.put(3, 10, 5, Block::Water);
    m = mesh_cell(f, {5, 10, 5});
    side = facing(m.water, 1, 0, 0);
    ASSERT_EQ(side.size(), 1u);
    for (const auto& v : side[0])
        EXPECT_EQ(v.u, 67.0f);
    EXPECT_TRUE(facing(m.water, 0, -1, 0).empty());  // the stone below hides the bottom
    EXPECT_TRUE(facing(m.water, -1, 0, 0).empty());  // water towards water
}

TEST(FluidMeshTest, WaterAndLavaDrawTheirFacesTowardsEachOther) {
    ChunkFixture f;
    f.put(5, 10, 5, Block::Water, level_byte(2));
    f.put(6, 10, 5, Block::Lava, level_byte(2));
    const auto w = mesh_cell(f, {5, 10, 5});
    const auto l = mesh_cell(f, {6, 10, 5});
    EXPECT_EQ(facing(w.water, 1, 0, 0).size(), 1u);
    EXPECT_TRUE(w.solid.vertices.empty());
    EXPECT_EQ(facing(l.solid, -1, 0, 0).size(), 1u);
    EXPECT_TRUE(l.water.vertices.empty());
    for (const auto& v : l.solid.vertices)
        EXPECT_EQ(v.tile, block_face_tile(Block::Lava, 1, 1));
}

TEST(FluidMeshTest, LavaTopCornersCarryTheirOpenness) {
    ChunkFixture f;
    f.put(5, 10, 5, Block::Lava, level_byte(2));
    f.put(4, 10, 4, Block::Stone);
    f.put(5, 10, 4, Block::Stone);
    f.put(4, 10, 5, Block::Stone);
    const auto m = mesh_cell(f, {5, 10, 5});
    const auto top = facing(m.solid, 0, 1, 0);
    ASSERT_EQ(top.size(), 1u);
    for (const auto& v : top[0]) {
        // Three stone cells around corner (5, 5); one around (6, 5) and (5, 6); none around (6, 6).
        const float expected =
            v.x == 5.0f && v.z == 5.0f ? 0.25f : (v.x == 6.0f && v.z == 6.0f ? 1.0f : 0.75f);
        EXPECT_EQ(v.value, expected) << v.x << " " << v.z;
        EXPECT_GT(v.ny, 0.0f);
    }
}

// A lava side face takes its u from the corner's coordinate along the face (z on the faces
// towards ±x, x on those towards ±z) and its v from the corner's height below the top.
TEST(FluidMeshTest, LavaSideFacesRunTheirTextureAlongTheFace) {
    ChunkFixture f;
    f.put(5, 10, 5, Block::Lava, level_byte(2));
    const auto m = mesh_cell(f, {5, 10, 5});
    const struct { float nx, nz; } sides[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& side : sides) {
        const auto quads = facing(m.solid, side.nx, 0, side.nz);
        ASSERT_EQ(quads.size(), 1u) << side.nx << " " << side.nz;
        float low = 1.0f, high = 0.0f;
        for (const auto& v : quads[0]) {
            const float along = side.nx != 0 ? v.z - 5.0f : v.x - 5.0f;
            EXPECT_EQ(v.u, along) << side.nx << " " << side.nz;
            EXPECT_NEAR(v.v, 1.0f - (v.y - 10.0f), 1e-5f) << side.nx << " " << side.nz;
            low = std::min(low, v.u);
            high = std::max(high, v.u);
        }
        EXPECT_EQ(low, 0.0f);
        EXPECT_EQ(high, 1.0f);
    }
}

TEST(FluidMeshTest, HiddenFacesAgainstOpaqueFullBlocksOnly) {
    ChunkFixture f;
    f.put(5, 10, 5, Block::Water, level_byte(1));
    f.put(6, 10, 5, Block::Stone);      // opaque full block: hidden
    f.put(4, 10, 5, Block::Glass);      // glass: face drawn
    f.put(5, 10, 6, Block::Planks, 1);  // a slab hides nothing
    f.put(5, 10, 4, Block::Water);      // same fluid: hidden
    const auto m = mesh_cell(f, {5, 10, 5});
    EXPECT_TRUE(facing(m.water, 1, 0, 0).empty());
    EXPECT_EQ(facing(m.water, -1, 0, 0).size(), 1u);
    EXPECT_EQ(facing(m.water, 0, 0, 1).size(), 1u);
    EXPECT_TRUE(facing(m.water, 0, 0, -1).empty());
}

TEST(FluidMeshTest, PushFluidQuadTurnsToFaceTheReference) {
    MeshBuffers m;
    // Wound clockwise seen from above: the quad is turned round.
    push_fluid_quad(m, {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}}, {0, 1, 0},
                    {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, 5, {1, 2, 3, 4});
    ASSERT_EQ(m.vertices.size(), 4u);
    EXPECT_EQ(m.vertices[0].ny, 1.0f);
    EXPECT_EQ(m.vertices[1].z, 1.0f);
    EXPECT_EQ(m.vertices[1].u, 0.0f);
    EXPECT_EQ(m.vertices[1].value, 4.0f);
    EXPECT_EQ(m.vertices[3].value, 2.0f);
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_TRUE(testing::triangles_face_their_normals(m));
    // A degenerate quad takes the reference normal.
    push_fluid_quad(m, {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, {0, -1, 0}, {}, 5, {});
    EXPECT_EQ(m.vertices[4].ny, -1.0f);
}

TEST(FluidMeshTest, WaterRunLengthAndCornerDepth) {
    ChunkFixture f;
    f.fill(5, -60, 5, 5, -50, 5, Block::Water);
    EXPECT_EQ(water_run_length(f.chunk, {5, -50, 5}, {0, -1, 0}), 19.0f);  // 11 cells, then off the bottom
    EXPECT_EQ(water_run_length(f.chunk, {5, -55, 5}, {0, 1, 0}), 6.0f);
    EXPECT_EQ(water_run_length(f.chunk, {5, 0, 5}, {0, 1, 0}), 0.0f);
    f.fill(8, 0, 8, 8, 30, 8, Block::Water);
    EXPECT_EQ(water_run_length(f.chunk, {8, 0, 8}, {0, 1, 0}), 16.0f);
    // Corner depth: the mean of four columns, each at most 12.
    EXPECT_EQ(water_corner_depth(f.chunk, {8, 30, 8}, 0), 3.0f);
    EXPECT_EQ(water_corner_depth(f.chunk, {8, 30, 8}, 2), 3.0f);
    EXPECT_EQ(water_corner_depth(f.chunk, {5, -50, 5}, 1), 11.0f / 4.0f);
}

}  // namespace
}  // namespace mf::world
