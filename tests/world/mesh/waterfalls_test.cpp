#include "world/mesh/waterfalls.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/num.h"
#include "mesh_fixtures.h"
#include "world/core/block.h"
#include "world/mesh/mesh.h"
#include "world/relief/finite_map.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

using testing::quads_of;

Waterfall fall_at(float x, float z, float dx, float dz, float half_width, int32_t top = 40,
                  int32_t bottom = 10) {
    Waterfall f;
    f.top_x = x;
    f.top_z = z;
    f.dir_x = dx;
    f.dir_z = dz;
    f.half_width = half_width;
    f.top_level = top;
    f.bottom_level = bottom;
    f.into = WaterfallInto::Lake;
    return f;
}

std::vector<std::array<MeshVertex, 4>> quads_with_tile(const MeshBuffers& m, uint32_t tile) {
    std::vector<std::array<MeshVertex, 4>> out;
    for (const auto& q : quads_of(m))
        if (q[0].tile == tile) out.push_back(q);
    return out;
}

TEST(WaterfallsTest, ChunkWithoutFallsOrLandmarksAddsNothing) {
    const uint64_t seed = 0x5EED0001;
    register_world_kind(seed, WorldKind::Biomes);
    MeshBuffers water;
    MeshBuffers terrain;
    add_chunk_waterfalls(seed, 3, -2, water);
    add_map_edge_waterfalls(seed, 3, -2, water);
    add_relief_waterfalls(seed, 3, -2, water);
    add_abyss_floor(seed, 3, -2, terrain);
    EXPECT_TRUE(water.vertices.empty());
    EXPECT_TRUE(terrain.vertices.empty());
}

TEST(WaterfallsTest, CrevasseFallsFacingOneWayShareOneWaterBody) {
    const auto bodies = crevasse_water_bodies({fall_at(10, 5, 1, 0, 1), fall_at(10, 9, 1, 0, 1)});
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_FLOAT_EQ(bodies[0].half_width, 3.0f + 0.6f);  // lateral span -3..3
    EXPECT_FLOAT_EQ(bodies[0].merged.top_x, 10.0f);
    EXPECT_FLOAT_EQ(bodies[0].merged.top_z, 7.0f);
    EXPECT_EQ(bodies[0].merged.dir_x, 1.0f);

    // Unequal widths: the lip moves to the middle of the combined span.
    const auto uneven = crevasse_water_bodies({fall_at(0, 0, 0, 1, 1), fall_at(4, 0, 0, 1, 3)});
    ASSERT_EQ(uneven.size(), 1u);
    EXPECT_FLOAT_EQ(uneven[0].half_width, 4.0f + 0.6f);  // from x = -1 to x = 7
    EXPECT_FLOAT_EQ(uneven[0].merged.top_x, 3.0f);
    EXPECT_FLOAT_EQ(uneven[0].merged.top_z, 0.0f);
}

TEST(WaterfallsTest, CrevasseFallsThatDoNotMatchStayApart) {
    struct Case {
        const char* name;
        std::vector<Waterfall> falls;
        std::size_t bodies;
    };
    const Case cases[] = {
        {"opposite ways", {fall_at(10, 5, 1, 0, 1), fall_at(10, 9, -1, 0, 1)}, 2},
        {"square to each other", {fall_at(10, 5, 1, 0, 1), fall_at(10, 9, 0, 1, 1)}, 1},
        {"other top", {fall_at(10, 5, 1, 0, 1, 40), fall_at(10, 9, 1, 0, 1, 41)}, 2},
        {"other bottom", {fall_at(10, 5, 1, 0, 1, 40, 10), fall_at(10, 9, 1, 0, 1, 40, 12)}, 2},
        {"joins the first matching group",
         {fall_at(0, 0, 1, 0, 1), fall_at(0, 4, -1, 0, 1), fall_at(0, 8, 1, 0, 1)},
         2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(crevasse_water_bodies(c.falls).size(), c.bodies) << c.name;
    const auto apart = crevasse_water_bodies(cases[0].falls);
    EXPECT_FLOAT_EQ(apart[0].half_width, 1.6f);
    EXPECT_FLOAT_EQ(apart[1].half_width, 1.6f);
}

TEST(WaterfallsTest, CrevasseGroupWithoutWidthStaysFinite) {
    const auto bodies = crevasse_water_bodies({fall_at(10, 5, 1, 0, 0), fall_at(10, 9, 1, 0, 0)});
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_TRUE(std::isfinite(bodies[0].merged.top_x));
    EXPECT_TRUE(std::isfinite(bodies[0].merged.top_z));
    EXPECT_TRUE(std::isfinite(bodies[0].half_width));
    EXPECT_EQ(bodies[0].merged.dir_x, 1.0f);  // no weighted direction: the first fall's
}

TEST(WaterfallsTest, CrevasseFallsSortByLevelsDirectionThenLipBits) {
    std::vector<Waterfall> falls = {
        fall_at(-1.0f, 0, 0, 1, 1, 50),  // higher top: last
        fall_at(-1.0f, 0, 0, 1, 1, 40),  // negative lip x: its bit pattern is larger
        fall_at(1.0f, 0, 0, 1, 1, 40),       fall_at(5.0f, 0, -1, 0, 1, 40),  // direction x -1 sorts first
        fall_at(2.0f, 0, 0.9f, 1, 1, 40, 5),
    };
    sort_crevasse_falls(falls);
    EXPECT_EQ(falls[0].bottom_level, 5);
    EXPECT_EQ(falls[1].top_x, 5.0f);
    EXPECT_EQ(falls[2].top_x, 1.0f);
    EXPECT_EQ(falls[3].top_x, -1.0f);
    EXPECT_EQ(falls[4].top_level, 50);
}

TEST(WaterfallsTest, MapEdgeFallsOnlyWhereTheRimEndsInVoid) {
    const uint64_t seed = 0x5EED0002;
    GeneratorOptions options;
    options.map_limit = 128;
    register_world_settings(seed, options);
    register_world_kind(seed, WorldKind::Biomes);

    // Well inside the map nothing is added.
    MeshBuffers inside;
    add_map_edge_waterfalls(seed, 0, 0, inside);
    EXPECT_TRUE(inside.vertices.empty());

    // Chunks along the +x edge: every sheet stands on a rim column whose outward probe is beyond.
    std::size_t sheets = 0;
    for (int32_t cz = -3; cz <= 3; ++cz) {
        MeshBuffers water;
        add_map_edge_waterfalls(seed, 10, cz, water);
        std::size_t chunk_sheets = 0;
        for (const auto& q : quads_with_tile(water, kWaterfallSheetTile)) {
            if (q[0].y != -4.0f) continue;  // spray and foam of the fall's foot
            ++sheets;
            ++chunk_sheets;
            EXPECT_EQ(q[0].y, -4.0f);
            EXPECT_EQ(q[2].y, 7.0f);
            EXPECT_EQ(q[0].nx, 1.0f);
            // The sheet's middle lies 2 blocks outward of the column centre.
            const float mx = (q[0].x + q[1].x) / 2.0f;
            const float mz = (q[0].z + q[1].z) / 2.0f;
            const int32_t x = base::floor_to<int32_t>(mx - 2.0f);
            const int32_t z = base::floor_to<int32_t>(mz);
            EXPECT_EQ(base::floor_mod(2 * z + x, 3), 0);
            EXPECT_EQ(map_limit_falloff(seed, x, z).zone, MapLimitZone::Rim);
            EXPECT_EQ(map_limit_falloff(seed, base::floor_to<int32_t>(x + 0.5f + 1.2f), z).zone,
                      MapLimitZone::Beyond);
        }
        // Each fall's falling sheet: 4 columns by 42 rows for width 2.3 and drop 103.
        EXPECT_EQ(quads_with_tile(water, kStreamTile).size(), chunk_sheets * 4 * 42);
    }
    EXPECT_GT(sheets, 0u);

    // The same settings on a Hell seed give nothing.
    const uint64_t hell = 0x5EED0003;
    register_world_settings(hell, options);
    register_world_kind(hell, WorldKind::Hell);
    MeshBuffers none;
    for (int32_t cz = -3; cz <= 3; ++cz)
        add_map_edge_waterfalls(hell, 10, cz, none);
    EXPECT_TRUE(none.vertices.empty());
}

TEST(WaterfallsTest, CataractCurtainSpreadsItsSixSheetsOverChunks) {
    for (const uint64_t salt : {uint64_t{0}, uint64_t{0xFFFFFF} << 38}) {
        ExtremeFeature cataract;
        cataract.kind = ExtremeKind::TheCataract;
        cataract.centre_x = 100.0f;
        cataract.centre_z = 100.0f;
        cataract.dir_x = 1.0f;
        cataract.dir_z = 0.0f;
        cataract.radius = 40.0f;
        cataract.hash = salt;
        const float height = salt == 0 ? 150.0f : 170.0f;
        const float a = (height - 9.0f) * 0.6f;
        std::size_t sheets = 0;
        for (int32_t cx = 0; cx <= 8; ++cx) {
            for (int32_t cz = 0; cz <= 8; ++cz) {
                MeshBuffers water;
                add_cataract_curtain(cataract, cx, cz, water);
                for (const auto& q : quads_of(water)) {
                    ++sheets;
                    EXPECT_EQ(q[0].y, 9.0f);
                    EXPECT_FLOAT_EQ(q[2].y, 9.0f + a);
                    EXPECT_FLOAT_EQ(q[2].v, a);
                    const float mx = (q[0].x + q[1].x) / 2.0f;
                    const float mz = (q[0].z + q[1].z) / 2.0f;
                    EXPECT_EQ(chunk_key_of(base::floor_to<int32_t>(mx), base::floor_to<int32_t>(mz)),
                              (ChunkKey{cx, cz}));
                    EXPECT_NEAR(std::hypot(q[1].x - q[0].x, q[1].z - q[0].z), 2.0f * 0.36f * 40.0f, 1e-3f);
                }
            }
        }
        EXPECT_EQ(sheets, 6u);
    }
}

TEST(WaterfallsTest, AbyssFloorWithinReachOnly) {
    ExtremeFeature abyss;
    abyss.kind = ExtremeKind::TheAbyss;
    abyss.radius = 100.0f;  // reach 0.36 * 1.12 * 100 + 28 = 68.32 from the centre
    MeshBuffers near;
    add_abyss_floor_for(abyss, 0, 0, near);
    ASSERT_EQ(near.vertices.size(), 4u);
    EXPECT_EQ(near.indices, (std::vector<uint32_t>{0, 2, 1, 0, 3, 2}));
    for (const auto& v : near.vertices) {
        EXPECT_EQ(v.y, kAbyssFloorY);
        EXPECT_EQ(v.value, -23296.0f);
        EXPECT_EQ(static_cast<uint32_t>(-v.value), packed_light(1.0f, 90.0f / 255.0f, 0));
        EXPECT_EQ(v.tile, block_face_tile(Block::Magma, 1, 1));
    }
    EXPECT_EQ(near.vertices[2].x, 24.0f);
    EXPECT_EQ(near.vertices[2].u, 24.0f);
    EXPECT_TRUE(testing::triangles_face_their_normals(near));

    MeshBuffers far;
    add_abyss_floor_for(abyss, 3, 0, far);  // centre 84.9 away
    add_abyss_floor_for(abyss, 2, 1, far);  // centre 70.0 away
    add_abyss_floor_for(abyss, 2, 0, far);  // centre 61.2 away: within reach
    EXPECT_EQ(far.vertices.size(), 4u);
    abyss.kind = ExtremeKind::TheCataract;
    MeshBuffers cataract;
    add_abyss_floor_for(abyss, 0, 0, cataract);
    EXPECT_TRUE(cataract.vertices.empty());
}

}  // namespace
}  // namespace mf::world
