#include "world/mesh/still_water.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>

#include "mesh_fixtures.h"
#include "world/gen/waters/waves.h"
#include "world/mesh/fluid_mesh.h"
#include "world/mesh/mesh.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

using testing::ChunkFixture;
using testing::quads_of;

std::vector<std::array<MeshVertex, 4>> water_faces(const MeshBuffers& m, float nx, float ny, float nz) {
    std::vector<std::array<MeshVertex, 4>> out;
    for (const auto& q : quads_of(m)) {
        if (q[0].nx == nx && q[0].ny == ny && q[0].nz == nz) out.push_back(q);
    }
    return out;
}

TEST(StillWaterTest, OneBlockPoolInAMeadow) {
    ChunkFixture f;
    f.fill(3, 8, 3, 7, 9, 7, Block::Dirt);
    f.put(5, 9, 5, Block::Water);
    // An Islands world: no island river current, which Biomes worlds carry in these codes.
    constexpr uint64_t meadow = 0x5711'0001;
    register_world_kind(meadow, WorldKind::Islands);
    const auto r = testing::run_sweep(f.chunk, 7, meadow);
    const auto quads = quads_of(r.water);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(r.water.indices.size(), 6u);
    for (const auto& v : quads[0]) {
        EXPECT_EQ(v.tile, kWaterTile);
        EXPECT_EQ(v.ny, 1.0f);
        EXPECT_EQ(v.y, 10.0f);
        EXPECT_EQ(v.value, 0.25f);
        // No current: both codes are 32.
        EXPECT_GE(v.u, 64.0f);
        EXPECT_LT(v.u, 66.0f);
        EXPECT_GE(v.v, 64.0f);
        EXPECT_LT(v.v, 66.0f);
    }
    EXPECT_TRUE(testing::triangles_face_their_normals(r.water));
}

TEST(StillWaterTest, SideFacesTowardsOpenNeighboursOnly) {
    struct Case {
        Block neighbour;
        bool face;
    };
    const Case cases[] = {
        {Block::Air, true},      {Block::Glass, true},    {Block::Ladder, true},
        {Block::Torch, true},    {Block::Lantern, false}, {Block::Stone, false},
        {Block::Furnace, false}, {Block::Lava, false},    {Block::Water, false},
    };
    for (const auto& c : cases) {
        ChunkFixture f;
        f.fill(3, 10, 3, 7, 10, 7, Block::Stone);
        f.put(5, 10, 5, Block::Water);
        f.put(6, 10, 5, c.neighbour);
        f.put(5, 11, 5, Block::Stone);
        const auto r = testing::run_sweep(f.chunk, 9);
        const auto side = water_faces(r.water, 1, 0, 0);
        ASSERT_EQ(side.size(), c.face ? 1u : 0u) << block_name(c.neighbour);
        if (c.face) {
            for (const auto& v : side[0]) {
                EXPECT_EQ(v.u, 65.0f);  // one water cell behind the face
                EXPECT_EQ(v.v, 8.0f);
            }
        }
    }
}

TEST(StillWaterTest, SideCornersCarryTheWaterAboveThem) {
    ChunkFixture f;
    f.fill(5, 10, 5, 5, 12, 5, Block::Water);
    f.put(5, 9, 5, Block::Stone);
    const auto r = testing::run_sweep(f.chunk, 8);
    const auto side = water_faces(r.water, -1, 0, 0);
    ASSERT_EQ(side.size(), 3u);
    for (const auto& q : side) {
        for (const auto& v : q)
            EXPECT_EQ(v.value, 13.0f - v.y) << v.y;
    }
    // The surface on top, no bottom face over the stone.
    EXPECT_EQ(water_faces(r.water, 0, 1, 0).size(), 1u);
    EXPECT_TRUE(water_faces(r.water, 0, -1, 0).empty());
    EXPECT_TRUE(testing::triangles_face_their_normals(r.water));
}

TEST(StillWaterTest, BottomFaceOverAirCountsTheColumn) {
    ChunkFixture f;
    f.fill(5, 10, 5, 5, 11, 5, Block::Water);
    const auto r = testing::run_sweep(f.chunk, 8);
    const auto bottom = water_faces(r.water, 0, -1, 0);
    ASSERT_EQ(bottom.size(), 1u);
    for (const auto& v : bottom[0]) {
        EXPECT_EQ(v.u, 64.0f + 2.0f);  // two water cells above the face
        EXPECT_EQ(v.value, 0.0f);
        EXPECT_EQ(v.y, 10.0f);
    }
}

TEST(StillWaterTest, WaterUnderGlassGetsNoSurface) {
    ChunkFixture f;
    f.put(5, 10, 5, Block::Water);
    f.put(5, 11, 5, Block::Glass);
    const auto r = testing::run_sweep(f.chunk, 9);
    EXPECT_TRUE(water_faces(r.water, 0, 1, 0).empty());
}

TEST(StillWaterTest, NeighbourOutsideTheVolumeIsOpen) {
    ChunkFixture f;
    f.put(-1, 10, 5, Block::Water);  // the border column; its -x neighbour lies outside
    StillWater state{7, 0, 0, std::nullopt};
    MeshBuffers water;
    still_water_faces(state, f.chunk, {-1, 10, 5}, 0, -1, water);
    ASSERT_EQ(water.vertices.size(), 4u);
    EXPECT_EQ(water.vertices[0].nx, -1.0f);
    EXPECT_EQ(water.vertices[0].u, 65.0f);
    // A walk that leaves the volume adds 8.
    MeshBuffers more;
    still_water_faces(state, f.chunk, {-1, 10, 5}, 0, 1, more);
    ASSERT_EQ(more.vertices.size(), 4u);
    EXPECT_EQ(more.vertices[0].u, 64.0f + 9.0f);
    EXPECT_FALSE(state.waves.has_value());  // no surface yet, no wave context
}

// Each surface corner carries the depth under it and the wave attributes of its own corner, however
// many faces share it and at whatever level: ponds of uneven depth at two levels of the same
// columns (a lake in a cave under a pond), reaching the chunk's edges.
TEST(StillWaterTest, SurfaceCornersCarryTheirOwnDepthAndWaves) {
    ChunkFixture f;
    f.fill(-1, -20, -1, 24, 14, 24, Block::Stone);
    for (int32_t z = -1; z <= 24; ++z) {
        for (int32_t x = -1; x <= 24; ++x) {
            // The pond: 1 to 14 cells deep, open to the sky.
            const int32_t depth = 1 + (x * 7 + z * 3) % 14;
            f.fill(x, 15 - depth, z, x, 14, z, Block::Water);
            // The cave lake below, under a stone roof, with air over it.
            if ((x + z) % 5 != 0) {
                f.fill(x, -10, z, x, -10 + (x + 2 * z) % 4, z, Block::Water);
                f.fill(x, -9 + (x + 2 * z) % 4, z, x, -5, z, Block::Air);
            }
        }
    }
    constexpr uint64_t coast = 0x5711'0002;
    register_world_kind(coast, WorldKind::Islands);
    const auto r = testing::run_sweep(f.chunk, -25, coast);
    const ShoreMask mask = wave_context(coast, 0, 0);
    std::vector<float> depths, opens;
    std::size_t checked = 0;
    for (const auto& q : water_faces(r.water, 0, 1, 0)) {
        for (const MeshVertex& v : q) {
            const int32_t x = static_cast<int32_t>(v.x);
            const int32_t z = static_cast<int32_t>(v.z);
            const int32_t level = static_cast<int32_t>(v.y) - 1;
            EXPECT_EQ(v.value, water_corner_depth(f.chunk, {x, level, z}, 0))
                << x << ", " << level << ", " << z;
            MeshVertex alone = v;
            wave_vertex_attributes(mask, std::span<MeshVertex>(&alone, 1));
            const auto open = static_cast<int32_t>(v.u * 512.0f) % 1024;
            const auto shore = static_cast<int32_t>(v.v * 512.0f) % 1024;
            EXPECT_EQ(open, std::clamp(static_cast<int32_t>(std::round(512.0f * alone.u)), 0, 1023));
            EXPECT_EQ(shore, std::clamp(static_cast<int32_t>(std::round(128.0f * alone.v)), 0, 1023));
            depths.push_back(v.value);
            opens.push_back(alone.u);
            ++checked;
        }
    }
    // Both levels meshed, and the corners differ, so that a corner answered for another would show.
    std::size_t surfaces = 0;
    for (int32_t z = 0; z < 24; ++z)
        for (int32_t x = 0; x < 24; ++x)
            surfaces += (x + z) % 5 != 0 ? 2 : 1;
    EXPECT_EQ(checked, 4 * surfaces);
    std::sort(depths.begin(), depths.end());
    std::sort(opens.begin(), opens.end());
    EXPECT_GT(std::unique(depths.begin(), depths.end()) - depths.begin(), 10);
    EXPECT_GT(std::unique(opens.begin(), opens.end()) - opens.begin(), 1);
}

}  // namespace
}  // namespace mf::world
