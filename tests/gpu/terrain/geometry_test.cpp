#include "gpu/terrain/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <glm/glm.hpp>
#include <limits>
#include <map>
#include <numeric>
#include <set>

#include "base/heap_trim.h"
#include "gpu/frame/surface_codes.h"
#include "rendu/contexte.h"
#include "rendu/lavapipe.h"
#include "rendu/memoire.h"
#include "world/core/sections.h"
#include "world/gen/column/chunk_gen.h"
#include "world/gen/decor/plant_spot.h"
#include "world/mesh/chunk_build.h"
#include "world/mesh/lighting.h"
#include "world/stream/world.h"

namespace mf::gpu {
namespace {

using world::MeshVertex;

MeshVertex vertex(float x, uint32_t tile = 1) {
    MeshVertex v;
    v.x = x;
    v.y = 2 * x;
    v.z = -x;
    v.tile = tile;
    return v;
}

template <class T>
T read_at(const std::vector<uint8_t>& bytes, uint64_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// --- Vertex packing ---

TEST(TerrainVertexPacking, EveryFieldQuantisedAsTheShadersReadIt) {
    struct Case {
        const char* what;
        MeshVertex in;
        std::array<int8_t, 4> normal;
        std::array<uint16_t, 2> uv;
    };
    // Still-water surface codes: u = (D * 1024 + O) / 512, v = (S * 1024 + R) / 512.
    const float still_u = (63.0f * 1024 + 1023) / 512;
    const float still_v = (40.0f * 1024 + 700) / 512;
    const Case cases[] = {
        {"unit normal, block uv", {1, 2, 3, 0, 1, 0, 0, 1, 5, 0.5f}, {0, 127, 0, 5}, {0, 512}},
        {"normal clamped", {0, 0, 0, 1.5f, -1.5f, -1, 0, 0, 5, 0}, {127, -127, -127, 5}, {0, 0}},
        {"halves away from zero", {0, 0, 0, 0.5f, -0.5f, 0.25f, 0, 0, 5, 0}, {64, -64, 32, 5}, {0, 0}},
        {"uv clamped", {0, 0, 0, 0, 0, 0, -0.1f, 200.0f, 5, 0}, {0, 0, 0, 5}, {0, 65535}},
        {"uv rounded", {0, 0, 0, 0, 0, 0, 0.3f, 127.999f, 5, 0}, {0, 0, 0, 5}, {154, 65535}},
        {"still water codes", {0, 0, 0, 0, 1, 0, still_u, still_v, 20, 3}, {0, 127, 0, 20}, {65535, 41660}},
        {"flowing water top",
         {0, 0, 0, 0, 1, 0, 2 * 63.0f, 2 * 5.0f + 1, 20, 0.25f},
         {0, 127, 0, 20},
         {64512, 5632}},
        {"flowing water side",
         {0, 0, 0, 1, 0, 0, 64 + 0.1f, 24 - 4.0f, 20, 1},
         {127, 0, 0, 20},
         {32819, 10240}},
        {"material is the tile's low byte", {0, 0, 0, 0, 0, 0, 0, 0, 300, 0}, {0, 0, 0, 44}, {0, 0}},
        {"material above 127 kept raw", {0, 0, 0, 0, 0, 0, 0, 0, 200, 0}, {0, 0, 0, -56}, {0, 0}},
        {"NaN normal is 0", {0, 0, 0, std::nanf(""), 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TerrainVertex t = pack_terrain_vertex(c.in);
        EXPECT_EQ(t.position, (std::array<float, 3>{c.in.x, c.in.y, c.in.z}));
        EXPECT_EQ(t.normal, c.normal);
        EXPECT_EQ(t.uv, c.uv);
        EXPECT_EQ(std::memcmp(&t.ao, &c.in.value, 4), 0);
    }
    // The shader turns uv back into the water codes exactly: D = floor(u / 2) etc.
    const TerrainVertex w = pack_terrain_vertex({0, 0, 0, 0, 1, 0, still_u, still_v, 20, 0});
    EXPECT_EQ(w.uv[0] >> 10, 63);
    EXPECT_EQ(w.uv[0] & 1023, 1023);
    EXPECT_EQ(w.uv[1] >> 10, 40);
    EXPECT_EQ(w.uv[1] & 1023, 700);
}

TEST(TerrainVertexPacking, SwayingBladesGiveAShadeAndASwayingTop) {
    world::MeshBuffers blade;
    world::add_plant_blade(blade, {4.5f, 20.0f, 4.5f}, {0.0f, 0.0f, 1.0f}, 0.6f, 0.08f, 0.2f, 23);
    world::add_plant_blade(blade, {4.5f, 20.0f, 4.5f}, {0.0f, 0.0f, 1.0f}, 0.6f, 0.08f, 0.2f, 30);
    ASSERT_EQ(blade.vertices.size(), 14u);
    // Rows of 0.51, 0.7035, 0.843 and 1: the foot darkest, the two upper rows swaying.
    const float shades[] = {0.6f + 0.4f * 261 / 511, 0.6f + 0.4f * 359 / 511, 0.6f + 0.4f * 431 / 511, 1.0f};
    const bool sways[] = {false, false, true, true};
    for (std::size_t i = 0; i < 7; ++i) {
        const TerrainVertex t = pack_terrain_vertex(blade.vertices[i]);
        const std::size_t row = i / 2;
        EXPECT_NEAR(t.ao, shades[row], 1e-5f) << i;
        // The shader sways a vertex when fract(v) < 0.5.
        const float v = static_cast<float>(t.uv[1]) / 512.0f;
        EXPECT_EQ(v - std::floor(v) < 0.5f, sways[row]) << i;
        EXPECT_EQ(t.position[1], blade.vertices[i].y);
    }
    // A material that does not sway keeps its weight and its v as they are.
    const TerrainVertex still = pack_terrain_vertex(blade.vertices[7]);
    EXPECT_FLOAT_EQ(still.ao, 0.51f);
    EXPECT_EQ(still.uv[1], 0);
}

TEST(TerrainVertexPacking, PackedLightPassesBitExact) {
    // value = -V with V = 1 + shade + 256 sky + 65536 depth: all three fields survive.
    for (const auto& [shade, sky, depth] :
         {std::tuple{0.62f, 1.0f, 0}, {1.0f, 0.0f, 255}, {0.0f, 0.5f, 17}}) {
        const uint32_t v = world::packed_light(shade, sky, depth);
        MeshVertex m;
        m.value = -static_cast<float>(v);
        std::vector<uint8_t> bytes;
        Box3 box = empty_box();
        pack_vertex_range(std::span(&m, 1), {}, 0, bytes, box);
        const float ao = read_at<float>(bytes, 20);
        const uint32_t w = static_cast<uint32_t>(-ao) - 1;
        EXPECT_EQ(w & 255, static_cast<uint32_t>(std::lround(255 * shade)));
        EXPECT_EQ((w >> 8) & 255, static_cast<uint32_t>(std::lround(255 * sky)));
        EXPECT_EQ(w >> 16, static_cast<uint32_t>(depth));
    }
}

// --- Index width and image layout ---

TEST(SubMeshPacking, IndexWidthFollowsTheVertexCount) {
    struct Case {
        std::size_t vertices;
        std::vector<uint32_t> indices;
        uint32_t type;
        uint64_t index_bytes;
    };
    const Case cases[] = {
        {3, {0, 1, 2}, 0, 8},             // 6 bytes and 2 of padding
        {4, {0, 1, 2, 2, 3, 0}, 0, 12},   // already a multiple of 4
        {65'536, {0, 65'535, 1}, 0, 8},   // the boundary is inclusive
        {65'537, {0, 65'536, 1}, 1, 12},  // one more: 32-bit
        {0, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertices);
        std::vector<MeshVertex> verts(c.vertices);
        std::vector<uint8_t> bytes = {9, 9, 9, 9};  // packing appends after what is there
        Box3 box = empty_box();
        const DrawRange r = pack_vertex_range(verts, c.indices, 7, bytes, box);
        EXPECT_EQ(r.vertex_offset, 4u);
        EXPECT_EQ(r.index_offset, 4 + 24 * c.vertices);
        EXPECT_EQ(r.index_type, c.type);
        EXPECT_EQ(r.index_count, c.indices.size());
        EXPECT_EQ(r.split_count, 7u);
        EXPECT_EQ(bytes.size(), r.index_offset + c.index_bytes);
        EXPECT_EQ(sub_mesh_image_size(c.vertices, c.indices.size()), 24 * c.vertices + c.index_bytes);
        for (std::size_t i = 0; i < c.indices.size(); ++i) {
            const uint32_t got = c.type == 0 ? read_at<uint16_t>(bytes, r.index_offset + 2 * i)
                                             : read_at<uint32_t>(bytes, r.index_offset + 4 * i);
            EXPECT_EQ(got, c.indices[i]);
        }
        for (uint64_t b = r.index_offset + (c.type == 0 ? 2 : 4) * c.indices.size(); b < bytes.size(); ++b)
            EXPECT_EQ(bytes[b], 0) << "padding byte " << b;
    }
}

QueuedChunkMesh sample_mesh() {
    QueuedChunkMesh q;
    q.key = {1, -2};
    auto& m = q.mesh;
    m.terrain.vertices = {vertex(1), vertex(2), vertex(3), vertex(-4)};
    m.terrain.indices = {0, 1, 2, 2, 3, 0};
    // Alternating waterfall sheets (28) and still water (20), plus a trailing incomplete triple.
    for (int t = 0; t < 4; ++t) {
        const uint32_t tile = t % 2 == 0 ? 28 : 20;
        for (int c = 0; c < 3; ++c)
            m.water.vertices.push_back(vertex(10.0f + t, tile));
    }
    for (uint32_t i = 0; i < 12; ++i)
        m.water.indices.push_back(i);
    m.water.indices.push_back(0);
    m.glass.vertices = {vertex(5), vertex(6), vertex(7)};
    m.glass.indices = {0, 1, 2};
    // Stand heights of tufts of size 1, 0.5, 1 and 2.
    m.meadow = {{1.5f, 64, 2.5f, 1.36f},
                {-0.5f, 70, 17.0f, 0.68f},
                {-0.25f, 71, 17.5f, 1.36f},
                {47.9f, 60, -24.1f, 2.72f}};
    return q;
}

TEST(ChunkPacking, ImageLayoutOffsetsAndBox) {
    const QueuedChunkMesh q = sample_mesh();
    std::vector<uint8_t> bytes(12, 0xEE);  // an earlier chunk's image
    const PackedChunkMesh p = pack_chunk_mesh(q, bytes);
    ASSERT_EQ(bytes.size(), 12 + chunk_image_size(q));

    // Offsets are relative to the image; sub-meshes follow each other.
    EXPECT_EQ(p.ranges[0].vertex_offset, 0u);
    EXPECT_EQ(p.ranges[0].index_offset, 96u);
    EXPECT_EQ(p.ranges[1].vertex_offset, 96u + 12);
    EXPECT_EQ(p.ranges[1].index_offset, 108u + 12 * 24);
    // The water's trailing incomplete triple is dropped by the split; 12 indices remain.
    EXPECT_EQ(p.ranges[1].index_count, 12u);
    EXPECT_EQ(p.ranges[1].split_count, 6u);
    EXPECT_EQ(p.ranges[2].vertex_offset, 396u + 24);
    EXPECT_EQ(p.ranges[3].index_count, 0u);
    // The shadow casters follow the plants, and the meadow patches them.
    EXPECT_EQ(p.caster.vertex_offset, p.ranges[3].index_offset);
    EXPECT_EQ(p.patch_offset, p.caster.index_offset + (2 * p.caster.index_count + 3) / 4 * 4);
    EXPECT_EQ(bytes.size() - 12, p.patch_offset + 4 * 16);

    // Ordinary triangles first, then the material-28 ones, each in their order.
    const std::vector<uint32_t> want = {3, 4, 5, 9, 10, 11, 0, 1, 2, 6, 7, 8};
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(read_at<uint16_t>(bytes, 12 + p.ranges[1].index_offset + 2 * i), want[i]) << i;

    // Grass patches are copied as they are.
    EXPECT_EQ(std::memcmp(bytes.data() + 12 + p.patch_offset, q.mesh.meadow.data(), 64), 0);

    // Cells: patch 0 -> (col 0, row 0); 1, 2 -> x -1 mod 24 = 23 (col 2), z 17 (row 2);
    // 3 -> x 47 mod 24 = 23 (col 2), z -25 mod 24 = 23 (row 2).
    EXPECT_EQ(p.grass_cells[0].first, 0u);
    EXPECT_EQ(p.grass_cells[0].count, 1u);
    EXPECT_EQ(p.grass_cells[8].first, 1u);
    EXPECT_EQ(p.grass_cells[8].count, 3u);
    EXPECT_EQ(p.grass_cells[4].count, 0u);
    const float r0 = 2.02f * 1 + 0.54f;
    EXPECT_EQ(p.grass_cells[0].min, (std::array<float, 3>{1.5f - r0, 64, 2.5f - r0}));
    EXPECT_EQ(p.grass_cells[0].max, (std::array<float, 3>{1.5f + r0, 64 + 1.36f, 2.5f + r0}));
    const float r3 = 2.02f * 2 + 0.54f;
    EXPECT_EQ(p.grass_cells[8].max[0], 47.9f + r3);
    EXPECT_EQ(p.grass_cells[8].min[1], 60.0f);

    // The chunk box holds every vertex and every patch box.
    EXPECT_EQ(p.box.min[0], -4.0f);
    EXPECT_EQ(p.box.max[0], 47.9f + r3);
    EXPECT_EQ(p.box.min[1], -8.0f);
    EXPECT_EQ(p.box.max[1], 71 + 1.36f);
    EXPECT_EQ(p.box.min[2], -24.1f - r3);
}

TEST(ChunkPacking, WaterWithoutSheetsKeepsItsOrder) {
    QueuedChunkMesh q;
    q.mesh.water.vertices = {vertex(0, 20), vertex(1, 20), vertex(2, 28)};
    q.mesh.water.indices = {0, 1, 2, 2, 1};  // triangle names vertex 0 first: ordinary
    std::vector<uint8_t> bytes;
    const PackedChunkMesh p = pack_chunk_mesh(q, bytes);
    EXPECT_EQ(p.ranges[1].index_count, 5u);
    EXPECT_EQ(p.ranges[1].split_count, 0u);
    EXPECT_EQ(bytes.size(), chunk_image_size(q));
    EXPECT_EQ(p.patch_offset, bytes.size());
}

// Still-water triangles lie together by the 8 x 8 cell of the chunk their middle stands over, each
// cell's in the order they were built and its box their vertices' own; the waterfall sheets
// (material 28) stay after them in their order, and the packed water range takes that order.
TEST(ChunkPacking, StillWaterLiesTogetherByItsCellBeforeTheSheets) {
    struct Tri {
        float x, z;  // the middle, in chunk (-1, 1): x from -24, z from 24
        uint32_t tile;
        uint32_t cell;  // 9: a sheet, in the tail
    };
    const Tri tris[] = {{-12.5f, 36.5f, 20, 4}, {-3.0f, 30.0f, 28, 9}, {-23.5f, 24.5f, 20, 0},
                        {-9.5f, 39.5f, 20, 4},  {-0.5f, 47.5f, 20, 8}, {-20.0f, 44.0f, 28, 9},
                        {-15.5f, 25.0f, 20, 1}, {-11.0f, 33.0f, 20, 4}};
    QueuedChunkMesh q;
    world::MeshBuffers& water = q.mesh.water;
    for (const Tri& t : tris) {
        // Three corners around the middle, a little apart in height.
        const std::array<std::array<float, 3>, 3> at{
            {{-0.4f, 3.0f, -0.3f}, {0.4f, 3.2f, -0.3f}, {0.0f, 2.9f, 0.6f}}};
        for (const auto& d : at) {
            MeshVertex v;
            v.x = t.x + d[0];
            v.y = d[1];
            v.z = t.z + d[2];
            v.tile = t.tile;
            water.indices.push_back(uint32_t(water.vertices.size()));
            water.vertices.push_back(v);
        }
    }
    std::vector<uint8_t> bytes;
    const PackedChunkMesh p = pack_chunk_mesh(q, bytes);
    ASSERT_EQ(p.ranges[1].index_count, 3u * std::size(tris));
    EXPECT_EQ(p.ranges[1].split_count, 6u);
    std::vector<uint32_t> packed(p.ranges[1].index_count);
    for (std::size_t i = 0; i < packed.size(); ++i)
        packed[i] = read_at<uint16_t>(bytes, p.ranges[1].index_offset + 2 * i);
    uint32_t first = 0;
    for (std::size_t c = 0; c < 9; ++c) {
        std::vector<uint32_t> want;
        Box3 box = empty_box();
        for (std::size_t t = 0; t < std::size(tris); ++t)
            if (tris[t].cell == c)
                for (uint32_t k = 0; k < 3; ++k) {
                    want.push_back(uint32_t(3 * t + k));
                    const MeshVertex& v = water.vertices[3 * t + k];
                    widen(box, v.x, v.y, v.z);
                }
        const GrassCell& cell = p.water_cells[c];
        EXPECT_EQ(cell.first, first) << c;
        ASSERT_EQ(cell.count, want.size()) << c;
        EXPECT_EQ(
            std::vector<uint32_t>(packed.begin() + cell.first, packed.begin() + cell.first + cell.count),
            want)
            << c;
        EXPECT_EQ(cell.min, box.min) << c;
        EXPECT_EQ(cell.max, box.max) << c;
        first += cell.count;
    }
    // The sheets, after every cell, in their order.
    EXPECT_EQ(first, p.ranges[1].index_count - p.ranges[1].split_count);
    EXPECT_EQ(std::vector<uint32_t>(packed.begin() + first, packed.end()),
              (std::vector<uint32_t>{3, 4, 5, 15, 16, 17}));
}

// A water vertex rides the waves as the water pipeline's vertices judge it: code 20 (the tile's low
// byte) and a packed normal byte above 63, which a rise of a half rounds to.
TEST(ChunkPacking, OnlyStillWaterRisingMoreThanHalfRidesTheWaves) {
    struct Case {
        const char* what;
        uint32_t tile;
        float nx, ny;
        bool rides;
    };
    const Case cases[] = {
        {"a top", world::kWaterTile, 0.0f, 1.0f, true},
        {"a rise of a half: byte 64", world::kWaterTile, 0.866f, 0.5f, true},
        {"a rise just under: byte 63", world::kWaterTile, 0.868f, 0.496f, false},
        {"a side", world::kWaterTile, 1.0f, 0.0f, false},
        {"an underside", world::kWaterTile, 0.0f, -1.0f, false},
        {"a stream's cap", world::kStreamTile, 0.0f, 1.0f, false},
        {"a fall's sheet", world::kWaterfallSheetTile, 0.0f, 1.0f, false},
        {"a tile of low byte 20", 256 + world::kWaterTile, 0.0f, 1.0f, true},
        {"a block tile", 1, 0.0f, 1.0f, false},
    };
    for (const Case& c : cases) {
        MeshVertex v;
        v.nx = c.nx;
        v.ny = c.ny;
        v.tile = c.tile;
        EXPECT_EQ(water_rides_waves(v), c.rides) << c.what;
    }
}

// Within each water cell the triangles with a corner that can ride the waves come first and the
// others last, each in their order; the cell keeps its span and box, its still count is the
// others' indices, and the sheets stay in the tail.
TEST(ChunkPacking, EachWaterCellEndsWithTheTrianglesThatCannotRideTheWaves) {
    enum Kind { Top, Side, Mixed, Stream, Sheet };
    struct Tri {
        float x, z;  // the middle, in chunk (0, 0)
        Kind kind;
        uint32_t cell;  // 9: in the tail
    };
    const Tri tris[] = {{9.5f, 10.5f, Mixed, 4}, {12.5f, 13.5f, Top, 4},   {12.5f, 12.5f, Side, 4},
                        {2.5f, 2.5f, Side, 0},   {10.5f, 9.5f, Stream, 4}, {3.5f, 4.5f, Sheet, 9},
                        {14.5f, 14.5f, Top, 4},  {1.5f, 1.5f, Top, 0},     {11.5f, 2.5f, Side, 1},
                        {13.5f, 11.5f, Side, 4}, {20.5f, 20.5f, Mixed, 8}};
    QueuedChunkMesh q;
    world::MeshBuffers& water = q.mesh.water;
    for (const Tri& t : tris) {
        const std::array<std::array<float, 2>, 3> at{{{-0.4f, -0.3f}, {0.4f, -0.3f}, {0.0f, 0.6f}}};
        for (size_t k = 0; k < 3; ++k) {
            MeshVertex v;
            v.x = t.x + at[k][0];
            v.y = 3.0f + 0.1f * float(k);
            v.z = t.z + at[k][1];
            // A mixed triangle rises at its first corner alone.
            const bool up =
                t.kind == Top || (t.kind == Mixed && k == 0) || t.kind == Stream || t.kind == Sheet;
            v.nx = up ? 0.0f : 1.0f;
            v.ny = up ? 1.0f : 0.0f;
            v.tile = t.kind == Stream  ? world::kStreamTile
                     : t.kind == Sheet ? world::kWaterfallSheetTile
                                       : world::kWaterTile;
            water.indices.push_back(uint32_t(water.vertices.size()));
            water.vertices.push_back(v);
        }
    }
    std::vector<uint8_t> bytes;
    const PackedChunkMesh p = pack_chunk_mesh(q, bytes);
    ASSERT_EQ(p.ranges[1].index_count, 3u * std::size(tris));
    EXPECT_EQ(p.ranges[1].split_count, 3u);
    std::vector<uint32_t> packed(p.ranges[1].index_count);
    for (size_t i = 0; i < packed.size(); ++i)
        packed[i] = read_at<uint16_t>(bytes, p.ranges[1].index_offset + 2 * i);
    uint32_t first = 0;
    for (uint32_t c = 0; c < 9; ++c) {
        SCOPED_TRACE(c);
        std::vector<uint32_t> riding, still;
        Box3 box = empty_box();
        for (size_t t = 0; t < std::size(tris); ++t) {
            if (tris[t].cell != c) continue;
            auto& to = tris[t].kind == Top || tris[t].kind == Mixed ? riding : still;
            for (uint32_t k = 0; k < 3; ++k) {
                to.push_back(uint32_t(3 * t + k));
                widen(box, water.vertices[3 * t + k].x, water.vertices[3 * t + k].y,
                      water.vertices[3 * t + k].z);
            }
        }
        const GrassCell& cell = p.water_cells[c];
        EXPECT_EQ(cell.first, first);
        ASSERT_EQ(cell.count, riding.size() + still.size());
        EXPECT_EQ(p.water_still_counts[c], still.size());
        std::vector<uint32_t> want = riding;
        want.insert(want.end(), still.begin(), still.end());
        EXPECT_EQ(
            std::vector<uint32_t>(packed.begin() + cell.first, packed.begin() + cell.first + cell.count),
            want);
        EXPECT_EQ(cell.min, box.min);
        EXPECT_EQ(cell.max, box.max);
        first += cell.count;
    }
    EXPECT_EQ(std::vector<uint32_t>(packed.begin() + first, packed.end()),
              (std::vector<uint32_t>{15, 16, 17}));
    // Every triangle of a cell's riding part has a corner that rides the waves, none of its still
    // part has one.
    for (uint32_t c = 0; c < 9; ++c) {
        const GrassCell& cell = p.water_cells[c];
        for (uint32_t i = cell.first; i < cell.first + cell.count; i += 3) {
            const bool rides = std::any_of(packed.begin() + i, packed.begin() + i + 3,
                                           [&](uint32_t v) { return water_rides_waves(water.vertices[v]); });
            EXPECT_EQ(rides, i < cell.first + cell.count - p.water_still_counts[c]) << c << " " << i;
        }
    }
}

// A head's incomplete triple, and a triangle naming a vertex past the list, keep out of the cells'
// boxes; the incomplete triple stays after the cells.
TEST(ChunkPacking, WaterCellsKeepOddIndicesOutOfTheirBoxes) {
    world::MeshBuffers water;
    water.vertices = {vertex(1, 20), vertex(2, 20), vertex(3, 20)};
    const std::vector<uint32_t> indices = {0, 1, 2, 0, 1, 7, 2, 1};
    std::array<GrassCell, 9> cells{};
    const std::vector<uint32_t> grouped = group_water_by_cell(water, indices, 0, cells);
    EXPECT_EQ(grouped.size(), indices.size());
    // vertex(x) stands at (x, 2x, -x): the whole triangle's middle (2, -2) lies in cell 6.
    EXPECT_EQ(cells[0].count, 3u);
    EXPECT_EQ(cells[6].count, 3u);
    EXPECT_EQ(cells[0].first, 0u);
    EXPECT_EQ(cells[6].first, 3u);
    EXPECT_EQ(std::vector<uint32_t>(grouped.begin(), grouped.begin() + 3), (std::vector<uint32_t>{0, 1, 7}));
    EXPECT_EQ(std::vector<uint32_t>(grouped.begin() + 3, grouped.end()),
              (std::vector<uint32_t>{0, 1, 2, 2, 1}));
    EXPECT_EQ(cells[0].min, (std::array<float, 3>{1, 2, -2}));
    EXPECT_EQ(cells[0].max, (std::array<float, 3>{2, 4, -1}));
    EXPECT_EQ(cells[6].min, (std::array<float, 3>{1, 2, -3}));
    EXPECT_EQ(cells[6].max, (std::array<float, 3>{3, 6, -1}));
}

// A still-water top as the still water lays it: the unit square at (x, y, z) facing up, corner
// depth `depth`, wave codes growing along x as the openness does.
void add_still_top(world::MeshBuffers& water, int32_t x, float y, int32_t z, float depth) {
    const auto b = uint32_t(water.vertices.size());
    const std::array<std::array<int32_t, 2>, 4> corners{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    for (const auto& c : corners) {
        MeshVertex v;
        v.x = float(x + c[0]);
        v.y = y;
        v.z = float(z + c[1]);
        v.ny = 1.0f;
        v.u = 64.0f + 0.002f * v.x;
        v.v = 65.0f - 0.001f * v.z;
        v.tile = world::kWaterTile;
        v.value = depth;
        water.vertices.push_back(v);
    }
    water.indices.insert(water.indices.end(), {b, b + 2, b + 1, b, b + 3, b + 2});
}

// The triangles a list of water pieces takes, as (first, count) spans, and whether each piece's box
// is exactly the box of its triangles' vertices (`index` reads the list's index i, `at` a vertex).
template <class Index>
std::vector<std::pair<uint32_t, uint32_t>> water_piece_spans(const std::vector<WaterPiece>& pieces,
                                                             const world::MeshBuffers& water, Index index) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const WaterPiece& piece : pieces) {
        out.emplace_back(piece.span.first, piece.span.count);
        Box3 box = empty_box();
        for (uint32_t i = piece.span.first; i < piece.span.first + piece.span.count; ++i) {
            const MeshVertex& v = water.vertices[index(i)];
            widen(box, v.x, v.y, v.z);
        }
        EXPECT_EQ(piece.box.min, box.min) << piece.span.first;
        EXPECT_EQ(piece.box.max, box.max) << piece.span.first;
    }
    return out;
}

// Each water cell comes in pieces of one triangle, in the head's order (its triangles that ride the
// waves before its still ones); each piece's box is its vertices' box. The calm spans come in pieces
// alike. An image cut short of a list gives that list no pieces.
TEST(ChunkPacking, WaterCellsComeInPiecesThatHoldTheirTriangles) {
    static_assert(kWaterPieceTriangles == 1);
    QueuedChunkMesh q;
    world::MeshBuffers& water = q.mesh.water;
    // Cell 4: five tops in a row (ten triangles riding the waves) along x from y 3, each a level
    // above the one before, so that none joins another, then three side triangles, which cannot
    // ride. Cell 0: two tops side by side, which join.
    for (int32_t x = 8; x < 13; ++x)
        add_still_top(water, x, 3.0f + float(x - 8), 9, 5.0f);
    for (int t = 0; t < 3; ++t) {
        const auto b = uint32_t(water.vertices.size());
        for (int c = 0; c < 3; ++c) {
            MeshVertex v = vertex(13.0f + 0.5f * float(t) + 0.3f * float(c), world::kWaterTile);
            v.y = 2.0f + float(c);
            v.z = 13.0f;
            v.nx = 1.0f;
            water.vertices.push_back(v);
        }
        water.indices.insert(water.indices.end(), {b, b + 1, b + 2});
    }
    add_still_top(water, 1, 3.0f, 1, 5.0f);
    add_still_top(water, 2, 3.0f, 1, 5.0f);
    std::vector<uint8_t> bytes;
    const PackedChunkMesh p = pack_chunk_mesh(q, bytes);
    ASSERT_EQ(p.water_cells[0].count, 12u);
    ASSERT_EQ(p.water_cells[4].count, 39u);
    ASSERT_EQ(p.water_still_counts[4], 9u);
    const WaterPieces pieces = water_pieces(bytes, p);
    using Spans = std::vector<std::pair<uint32_t, uint32_t>>;
    const auto head_index = [&](uint32_t i) {
        return p.ranges[1].index_type == VK_INDEX_TYPE_UINT16
                   ? uint32_t(read_at<uint16_t>(bytes, p.ranges[1].index_offset + 2 * i))
                   : read_at<uint32_t>(bytes, p.ranges[1].index_offset + 4 * i);
    };
    // Cell 0's four triangles, then cell 4's ten riding ones and its three still ones.
    Spans triangles;
    for (uint32_t t = 0; t < 4 + 10 + 3; ++t)
        triangles.emplace_back(3 * t, 3);
    EXPECT_EQ(water_piece_spans(pieces.head, water, head_index), triangles);
    ASSERT_GT(p.calm_water.index_count, 0u);
    const auto calm_index = [&](uint32_t i) {
        return uint32_t(read_at<uint16_t>(bytes, p.calm_water.index_offset + 2 * i));
    };
    // Every calm span whole, a triangle a piece.
    Spans want;
    for (const IndexSpan& span : p.calm_spans)
        for (uint32_t first = span.first; first < span.first + span.count; first += 3)
            want.emplace_back(first, 3);
    EXPECT_EQ(water_piece_spans(pieces.calm, water, calm_index), want);
    EXPECT_GT(want.size(), 2u);
    // An image cut before the calm indices keeps the head's pieces; one cut before the head's, none.
    const WaterPieces short_calm = water_pieces(std::span(bytes).first(p.calm_water.index_offset), p);
    EXPECT_EQ(short_calm.head.size(), pieces.head.size());
    EXPECT_TRUE(short_calm.calm.empty());
    const WaterPieces none = water_pieces(std::span(bytes).first(p.ranges[1].index_offset), p);
    EXPECT_TRUE(none.head.empty());
    EXPECT_TRUE(none.calm.empty());
}

// A flat sea's tops of one level and a depth even over them join into rectangles within their
// cell, whatever their wave codes. A rectangle's rim keeps its corners and the points where another
// top, or a face of the terrain at its height, has a corner, and is cut into triangles meeting them
// all; a top of another depth or level, and a side face, stay as they are. Each cell's calm span
// holds its rectangles and lone tops, then its other triangles in their order.
TEST(ChunkPacking, CalmWaterJoinsTheTopsOfOneLevelAndDepthWithinACell) {
    QueuedChunkMesh q;
    world::MeshBuffers& water = q.mesh.water;
    // Cell 4 of chunk (0, 0) holds x and z 8..15: a 3 x 2 patch at y 3 and depth 5 (quads 0-5),
    // a top of depth 4 beside it (6), a top a level up (7) and a side face (8).
    for (int32_t z = 9; z < 11; ++z)
        for (int32_t x = 8; x < 11; ++x)
            add_still_top(water, x, 3.0f, z, 5.0f);
    add_still_top(water, 11, 3.0f, 9, 4.0f);
    add_still_top(water, 8, 4.0f, 12, 5.0f);
    {
        const auto b = uint32_t(water.vertices.size());
        for (int c = 0; c < 4; ++c) {
            MeshVertex v = vertex(12.0f + 0.1f * float(c), world::kWaterTile);
            v.y = 3.0f;
            v.z = 12.0f;
            v.nx = 1.0f;
            water.vertices.push_back(v);
        }
        water.indices.insert(water.indices.end(), {b, b + 1, b + 2, b + 2, b + 3, b});
    }
    // Cell 0: two tops side by side, a strip.
    add_still_top(water, 1, 3.0f, 1, 5.0f);
    add_still_top(water, 2, 3.0f, 1, 5.0f);
    // The terrain: a top at the water's height beyond the patch's far side, one a level lower
    // under its near side.
    add_still_top(q.mesh.terrain, 9, 3.0f, 11, 0.0f);
    add_still_top(q.mesh.terrain, 9, 2.0f, 8, 0.0f);
    for (MeshVertex& v : q.mesh.terrain.vertices)
        v.tile = 1;

    std::vector<uint8_t> bytes;
    const PackedChunkMesh p = pack_chunk_mesh(q, bytes);
    EXPECT_EQ(bytes.size(), chunk_image_size(q));
    ASSERT_GT(p.calm_water.index_count, 0u);
    EXPECT_EQ(p.calm_water.vertex_offset, p.ranges[1].vertex_offset);
    EXPECT_EQ(p.calm_water.index_type, p.ranges[1].index_type);
    std::vector<uint32_t> calm(p.calm_water.index_count);
    for (size_t i = 0; i < calm.size(); ++i)
        calm[i] = read_at<uint16_t>(bytes, p.calm_water.index_offset + 2 * i);
    const auto span = [&](size_t c) {
        return std::vector<uint32_t>(calm.begin() + p.calm_spans[c].first,
                                     calm.begin() + p.calm_spans[c].first + p.calm_spans[c].count);
    };
    // Cell 0: the strip as two triangles from its first corner (quad 9's first, quad 10's second and
    // third, quad 9's fourth), turned as the tops are.
    EXPECT_EQ(p.calm_spans[0].first, 0u);
    EXPECT_EQ(span(0), (std::vector<uint32_t>{42, 41, 36, 39, 42, 36}));
    // Cell 4: the 3 x 2 rectangle keeps, besides its corners, the depth-4 top's corner (11, 10) on its
    // right side and the terrain top's (10, 11) and (9, 11) on its far one, not the lower terrain's
    // on its near side; a fan from its first corner (8, 9), whose sides keep none: quad 0's first,
    // 2's and 5's second, 5's third and fourth, 4's and 3's fourth. Then quads 6 and 7 alone and the
    // side face.
    const std::vector<uint32_t> rim{0, 9, 21, 22, 23, 19, 15};
    std::vector<uint32_t> want;
    for (size_t r = 1; r + 1 < rim.size(); ++r)
        want.insert(want.end(), {rim[r + 1], rim[r], rim[0]});
    want.insert(want.end(), {24, 26, 25, 24, 27, 26, 28, 30, 29, 28, 31, 30, 32, 33, 34, 34, 35, 32});
    EXPECT_EQ(p.calm_spans[4].first, 6u);
    EXPECT_EQ(span(4), want);
    for (size_t c : {1, 2, 3, 5, 6, 7, 8})
        EXPECT_EQ(p.calm_spans[c].count, 0u) << c;
    EXPECT_EQ(calm.size(), 6u + want.size());
    // The fine head is kept whole beside it.
    EXPECT_EQ(p.ranges[1].index_count, water.indices.size());

    // Nothing to join: no calm water.
    QueuedChunkMesh lone;
    add_still_top(lone.mesh.water, 1, 3.0f, 1, 5.0f);
    add_still_top(lone.mesh.water, 2, 3.0f, 1, 4.0f);
    std::vector<uint8_t> lone_bytes;
    const PackedChunkMesh l = pack_chunk_mesh(lone, lone_bytes);
    EXPECT_EQ(l.calm_water.index_count, 0u);
    EXPECT_EQ(lone_bytes.size(), chunk_image_size(lone));
    for (const IndexSpan& s : l.calm_spans)
        EXPECT_EQ(s.count, 0u);
}

// The calm indices of tops laid by add_still_top: `at(x, z)` gives the depth of each corner.
template <class Depth>
world::MeshBuffers tops_of(const std::vector<std::array<int32_t, 2>>& squares, float y, const Depth& at) {
    world::MeshBuffers water;
    for (const auto& [x, z] : squares) {
        add_still_top(water, x, y, z, 0.0f);
        for (size_t c = water.vertices.size() - 4; c < water.vertices.size(); ++c)
            water.vertices[c].value = at(water.vertices[c].x, water.vertices[c].z);
    }
    return water;
}

std::vector<uint32_t> calm_of(const world::MeshBuffers& water, std::array<IndexSpan, 9>& spans,
                              std::span<const std::span<const MeshVertex>> others = {}) {
    std::array<GrassCell, 9> cells{};
    const std::vector<uint32_t> grouped = group_water_by_cell(water, water.indices, 0, cells);
    return calm_water_indices(water, grouped, cells, spans, others);
}

// Two neighbouring chunks' flat seas meet on their shared border without a crack: no corner of
// one's calm water stands inside an edge of the other's at its height, whatever rectangles, bent
// shallows and islands either side has along the border (each knows only its own water).
TEST(ChunkPacking, NeighboursCalmWaterMeetsOnTheirBorderWithoutACrack) {
    // A sea at y 3 over the chunk at (x0, z0), deep, with bent squares and islands where told.
    struct Sea {
        int32_t x0, z0;
        std::vector<std::array<int32_t, 2>> bent, islands;
    };
    const auto build = [](const Sea& sea) {
        world::MeshBuffers water;
        const auto has = [](const std::vector<std::array<int32_t, 2>>& list, int32_t x, int32_t z) {
            return std::find(list.begin(), list.end(), std::array<int32_t, 2>{x, z}) != list.end();
        };
        for (int32_t z = sea.z0; z < sea.z0 + 24; ++z)
            for (int32_t x = sea.x0; x < sea.x0 + 24; ++x) {
                if (has(sea.islands, x, z)) continue;
                add_still_top(water, x, 3.0f, z, 12.0f);
                if (has(sea.bent, x, z)) water.vertices.back().value = 11.0f;
            }
        return water;
    };
    // Corners of `calm` on the line (x = line when `along_z`, else z = line).
    struct Line {
        std::vector<std::array<float, 2>> edges;  // along the line, from and to
        std::vector<float> corners;
    };
    const auto on_line = [](const world::MeshBuffers& water, const std::vector<uint32_t>& calm, float line,
                            bool along_z) {
        Line out;
        const auto across = [&](const MeshVertex& v) { return along_z ? v.x : v.z; };
        const auto along = [&](const MeshVertex& v) { return along_z ? v.z : v.x; };
        for (size_t t = 0; t < calm.size(); t += 3)
            for (size_t e = 0; e < 3; ++e) {
                const MeshVertex& a = water.vertices[calm[t + e]];
                const MeshVertex& b = water.vertices[calm[t + (e + 1) % 3]];
                if (across(a) == line) out.corners.push_back(along(a));
                if (across(a) == line && across(b) == line)
                    out.edges.push_back({std::min(along(a), along(b)), std::max(along(a), along(b))});
            }
        return out;
    };
    struct Pair {
        const char* what;
        Sea a, b;
        float line;
        bool along_z;
    };
    const Pair pairs[] = {
        {"east of a sea with an island, bent shallows across",
         {0, 0, {}, {{20, 13}}},
         {24, 0, {{24, 3}, {25, 17}}, {{26, 9}}},
         24.0f,
         true},
        {"north of a sea, bent shallows and an island on the border row",
         {0, 0, {{5, 23}}, {{12, 22}}},
         {0, 24, {{17, 24}}, {{2, 24}, {9, 26}}},
         24.0f,
         false},
    };
    for (const Pair& p : pairs) {
        const world::MeshBuffers wa = build(p.a), wb = build(p.b);
        std::array<IndexSpan, 9> spans{};
        const std::vector<uint32_t> ca = calm_of(wa, spans), cb = calm_of(wb, spans);
        ASSERT_LT(ca.size(), wa.indices.size()) << p.what;
        ASSERT_LT(cb.size(), wb.indices.size()) << p.what;
        const Line la = on_line(wa, ca, p.line, p.along_z), lb = on_line(wb, cb, p.line, p.along_z);
        ASSERT_FALSE(la.edges.empty() || lb.edges.empty()) << p.what;
        for (const auto& [edges, corners, which] : {std::tuple{&la.edges, &lb.corners, "first's edge"},
                                                    std::tuple{&lb.edges, &la.corners, "second's edge"}})
            for (const auto& e : *edges)
                for (const float c : *corners)
                    EXPECT_FALSE(c > e[0] && c < e[1]) << p.what << ": " << which << " " << e[0] << ".."
                                                       << e[1] << " passes the other's corner " << c;
    }
}

// How a rectangle is cut: without points kept on its sides in two triangles; with points on one side
// or two sides beside one corner in a fan from a corner whose sides keep none; on two opposite sides in
// a zigzag between them; on three in a fan from a corner inside. Every triangle has area, and the sides
// on the chunk's border keep every point.
TEST(ChunkPacking, CalmWaterRectanglesAreCutIntoAsFewTrianglesAsMeetTheirRimPoints) {
    // A 4 x 2 rectangle at x 9..12, z 9..10 (cell 4), lone tops of depth 4 against some of its sides:
    // their corners stand on its sides' midpoints.
    const std::array<int32_t, 2> below{10, 8}, left{8, 9}, right{13, 9}, above{10, 11};
    struct Case {
        const char* what;
        std::vector<std::array<int32_t, 2>> lone;
        size_t triangles;
        size_t rim;  // points its triangles meet on its rim
        bool hub;    // a corner inside is in every triangle
    };
    const Case cases[] = {
        {"alone", {}, 2, 4, false},
        {"one side", {below}, 4, 6, false},
        {"two sides by a corner", {below, right}, 5, 7, false},
        {"two opposite sides", {below, above}, 6, 8, false},
        {"left and right", {left, right}, 4, 6, false},
        {"three sides", {below, left, right}, 8, 8, true},
    };
    for (const Case& c : cases) {
        std::vector<std::array<int32_t, 2>> squares;
        for (int32_t z = 9; z < 11; ++z)
            for (int32_t x = 9; x < 13; ++x)
                squares.push_back({x, z});
        world::MeshBuffers water = tops_of(squares, 3.0f, [](float, float) { return 5.0f; });
        const world::MeshBuffers others = tops_of(c.lone, 3.0f, [](float, float) { return 4.0f; });
        for (const MeshVertex& v : others.vertices)
            water.vertices.push_back(v);
        for (const uint32_t i : others.indices)
            water.indices.push_back(i + 32);
        std::array<IndexSpan, 9> spans{};
        const std::vector<uint32_t> calm = calm_of(water, spans);
        ASSERT_EQ(calm.size(), 3 * (c.triangles + 2 * c.lone.size())) << c.what;
        EXPECT_EQ(spans[4], (IndexSpan{0, uint32_t(calm.size())})) << c.what;
        std::set<std::array<float, 2>> rim;
        size_t triangles = 0;
        for (size_t t = 0; t < calm.size(); t += 3) {
            if (calm[t] >= 32) continue;  // a lone top's
            ++triangles;
            const MeshVertex &a = water.vertices[calm[t]], &b = water.vertices[calm[t + 1]],
                             &d = water.vertices[calm[t + 2]];
            // Turned as the tops are, and never flat.
            EXPECT_LT((b.x - a.x) * (d.z - a.z) - (b.z - a.z) * (d.x - a.x), 0.0f) << c.what << " " << t;
            const bool hub = a.x == 11.0f && a.z == 10.0f;
            EXPECT_EQ(hub, c.hub) << c.what << " " << t;
            for (const MeshVertex* v : {&a, &b, &d})
                if (v->x != 11.0f || v->z != 10.0f) rim.insert({v->x, v->z});
        }
        EXPECT_EQ(triangles, c.triangles) << c.what;
        EXPECT_EQ(rim.size(), c.rim) << c.what;
    }
    // On the chunk's border every point of the side stays: a 4 x 2 rectangle at x 0..3, z 9..10 keeps
    // (0, 10) on its left side, and nothing else: a fan from its corner (4, 9).
    std::vector<std::array<int32_t, 2>> squares;
    for (int32_t z = 9; z < 11; ++z)
        for (int32_t x = 0; x < 4; ++x)
            squares.push_back({x, z});
    const world::MeshBuffers water = tops_of(squares, 3.0f, [](float, float) { return 5.0f; });
    std::array<IndexSpan, 9> spans{};
    const std::vector<uint32_t> calm = calm_of(water, spans);
    ASSERT_EQ(calm.size(), 9u);
    EXPECT_EQ(spans[3], (IndexSpan{0, 9}));
    bool border_point = false;
    for (const uint32_t i : calm)
        border_point = border_point || (water.vertices[i].x == 0.0f && water.vertices[i].z == 10.0f);
    EXPECT_TRUE(border_point);
}

// Tops whose depth changes evenly join as long as the depth stays in one plane: a ramp along x or z
// joins, a ramp that bends does not, and a top whose own two triangles bend stays alone.
TEST(ChunkPacking, CalmWaterJoinsTopsWhoseDepthLiesInOnePlane) {
    struct Case {
        const char* what;
        float (*depth)(float, float);
        size_t triangles;
    };
    const Case cases[] = {
        {"even", [](float, float) { return 12.0f; }, 2},
        {"ramp along x", [](float x, float) { return 2.0f + 0.25f * x; }, 2},
        {"ramp along both", [](float x, float z) { return 1.0f + 0.5f * x + 0.25f * z; }, 2},
        // Two planes meeting at x = 11: two rectangles.
        {"bent ramp", [](float x, float) { return x < 11.0f ? x : 22.0f - x; }, 4},
        // No square's own triangles lie in a plane: eight tops alone.
        {"bent squares", [](float x, float z) { return x * z; }, 16},
    };
    for (const Case& c : cases) {
        std::vector<std::array<int32_t, 2>> squares;
        for (int32_t z = 9; z < 11; ++z)
            for (int32_t x = 9; x < 13; ++x)
                squares.push_back({x, z});
        const world::MeshBuffers water = tops_of(squares, 3.0f, c.depth);
        std::array<IndexSpan, 9> spans{};
        const std::vector<uint32_t> calm = calm_of(water, spans);
        EXPECT_EQ(calm.size(), c.triangles == 16 ? 0u : 3 * c.triangles) << c.what;
    }
}

// A chunk of sea, shallows, bent depths, a second level, gaps and beach tops joined: every point of
// the water is drawn once, at its height and with the depth the tops give it; no triangle is flat or
// turned the other way; no corner of another triangle, of the beach or (on the chunk's border) of
// the next chunk's grid stands inside an edge; each cell's span draws its own squares; and there are
// fewer triangles.
TEST(ChunkPacking, CalmWaterDrawsTheSameSurfaceWithoutCornersOnItsEdges) {
    const auto open = [](int32_t x, int32_t z) { return (x * 7 + z * 3) % 11 != 0; };
    const auto level = [](int32_t x, int32_t z) { return x >= 20 && z < 8 ? 4.0f : 3.0f; };
    // The corner depth by the square's band of z: deep, a ramp, bent.
    const auto depth = [](int32_t z, float cx, float cz) {
        if (z < 8) return 12.0f;
        if (z < 16) return 2.0f + 0.25f * cx;
        return float((int32_t(cx) * int32_t(cz)) % 3) * 0.5f;
    };
    world::MeshBuffers water, beach;
    for (int32_t z = 0; z < 24; ++z)
        for (int32_t x = 0; x < 24; ++x) {
            if (!open(x, z)) {
                add_still_top(beach, x, (x + z) % 2 == 0 ? 3.0f : 4.0f, z, 0.0f);
                continue;
            }
            add_still_top(water, x, level(x, z), z, 0.0f);
            for (size_t c = water.vertices.size() - 4; c < water.vertices.size(); ++c)
                water.vertices[c].value = depth(z, water.vertices[c].x, water.vertices[c].z);
        }
    const std::array<std::span<const MeshVertex>, 1> others{beach.vertices};
    std::array<IndexSpan, 9> spans{};
    const std::vector<uint32_t> calm = calm_of(water, spans, others);
    ASSERT_FALSE(calm.empty());
    EXPECT_LT(calm.size(), water.indices.size());
    const auto cross = [](const MeshVertex& a, const MeshVertex& b, const MeshVertex& c) {
        return double(b.x - a.x) * (c.z - a.z) - double(b.z - a.z) * (c.x - a.x);
    };
    // Each triangle in the cell of its span, turned as the tops are.
    for (size_t c = 0; c < 9; ++c)
        for (uint32_t t = spans[c].first; t < spans[c].first + spans[c].count; t += 3) {
            const MeshVertex &a = water.vertices[calm[t]], &b = water.vertices[calm[t + 1]],
                             &d = water.vertices[calm[t + 2]];
            EXPECT_LT(cross(a, b, d), 0.0) << t;
            const float mx = (a.x + b.x + d.x) / 3.0f, mz = (a.z + b.z + d.z) / 3.0f;
            EXPECT_EQ(size_t(int32_t(mz) / 8 * 3 + int32_t(mx) / 8), c) << t;
        }
    // Every point where the tops stand is drawn once, with their height and depth.
    for (int32_t z = 0; z < 24; ++z)
        for (int32_t x = 0; x < 24; ++x)
            for (const auto& [fx, fz] :
                 {std::pair{0.3f, 0.55f}, std::pair{0.8f, 0.1f}, std::pair{0.5f, 0.9f}}) {
                const double px = x + fx, pz = z + fz;
                int covered = 0;
                for (size_t t = 0; t < calm.size(); t += 3) {
                    const MeshVertex &a = water.vertices[calm[t]], &b = water.vertices[calm[t + 1]],
                                     &d = water.vertices[calm[t + 2]];
                    const double area = cross(a, b, d);
                    const auto part = [&](const MeshVertex& p, const MeshVertex& q) {
                        return (double(q.x) - p.x) * (pz - p.z) - (double(q.z) - p.z) * (px - p.x);
                    };
                    const double wa = part(b, d) / area, wb = part(d, a) / area, wd = part(a, b) / area;
                    if (wa <= 0.0 || wb <= 0.0 || wd <= 0.0) continue;
                    ++covered;
                    EXPECT_EQ(a.y, level(x, z)) << x << " " << z;
                    EXPECT_EQ(b.y, a.y);
                    EXPECT_EQ(d.y, a.y);
                    // The top's own depth there: of its triangle (0,0)-(1,1)-(1,0) or (0,0)-(0,1)-(1,1).
                    const double d00 = depth(z, x, z), d10 = depth(z, x + 1, z), d11 = depth(z, x + 1, z + 1),
                                 d01 = depth(z, x, z + 1);
                    const double want = fx >= fz ? d00 + (d10 - d00) * fx + (d11 - d10) * fz
                                                 : d00 + (d11 - d01) * fx + (d01 - d00) * fz;
                    EXPECT_NEAR(wa * a.value + wb * b.value + wd * d.value, want, 1e-5) << x << " " << z;
                }
                EXPECT_EQ(covered, open(x, z) ? 1 : 0) << x << " " << z << " " << fx;
            }
    // No corner inside an edge: of the calm triangles, of the beach at the edge's height, or any whole
    // point of a side on the chunk's border.
    std::vector<std::array<float, 3>> corners;
    for (const uint32_t i : calm)
        corners.push_back({water.vertices[i].x, water.vertices[i].y, water.vertices[i].z});
    for (const MeshVertex& v : beach.vertices)
        corners.push_back({v.x, v.y, v.z});
    std::sort(corners.begin(), corners.end());
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    for (size_t t = 0; t < calm.size(); t += 3)
        for (size_t e = 0; e < 3; ++e) {
            const MeshVertex& a = water.vertices[calm[t + e]];
            const MeshVertex& b = water.vertices[calm[t + (e + 1) % 3]];
            const auto inside = [&](float x, float z) {
                const double along = (double(x) - a.x) * (b.x - a.x) + (double(z) - a.z) * (b.z - a.z);
                const double length = (double(b.x) - a.x) * (b.x - a.x) + (double(b.z) - a.z) * (b.z - a.z);
                const double off = (double(x) - a.x) * (b.z - a.z) - (double(z) - a.z) * (b.x - a.x);
                return off == 0.0 && along > 0.0 && along < length;
            };
            for (const auto& p : corners)
                if (p[1] == a.y) EXPECT_FALSE(inside(p[0], p[2])) << p[0] << " " << p[2] << " on " << t;
            for (const float line : {0.0f, 24.0f})
                for (int32_t k = 1; k < 24; ++k) {
                    if (a.x == line && b.x == line) EXPECT_FALSE(inside(line, float(k))) << line << " " << k;
                    if (a.z == line && b.z == line) EXPECT_FALSE(inside(float(k), line)) << k << " " << line;
                }
        }
}

// Plant triangles lie together by the 8 x 8 cell of the chunk their blade stands in, each cell's
// in the order they were built, and each cell's box holds its vertices as far as the wind moves
// them; the packed plant range takes that order.
TEST(ChunkPacking, PlantsLieTogetherByTheirCell) {
    struct Blade {
        float x, z;  // the foot, in chunk (-1, 1): x from -24, z from 24
        uint32_t cell;
    };
    const Blade blades[] = {{-12.5f, 34.5f, 4}, {-0.5f, 47.5f, 8},  {-23.5f, 24.5f, 0},
                            {-9.2f, 39.9f, 4},  {-15.9f, 24.1f, 1}, {-0.1f, 32.5f, 5}};
    QueuedChunkMesh q;
    world::MeshBuffers& plants = q.mesh.decoration;
    for (const Blade& b : blades)  // upright, so that every triangle stays over its foot's column
        world::add_plant_blade(plants, {b.x, 70.0f, b.z}, {1.0f, 0.0f, 0.0f}, 0.6f, 0.1f, 0.0f, 22);
    constexpr uint32_t kBladeIndices = 15;
    std::array<GrassCell, 9> cells{};
    const std::vector<uint32_t> grouped = group_plants_by_cell(plants, cells);
    ASSERT_EQ(grouped.size(), plants.indices.size());
    std::array<uint32_t, 9> want_count{};
    for (const Blade& b : blades)
        want_count[b.cell] += kBladeIndices;
    uint32_t first = 0;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        EXPECT_EQ(cells[c].first, first) << c;
        ASSERT_EQ(cells[c].count, want_count[c]) << c;
        first += cells[c].count;
        // The cell's indices are its blades', blade after blade in the order they were built.
        std::vector<uint32_t> want;
        for (std::size_t i = 0; i < std::size(blades); ++i)
            if (blades[i].cell == c)
                want.insert(want.end(), plants.indices.begin() + i * kBladeIndices,
                            plants.indices.begin() + (i + 1) * kBladeIndices);
        EXPECT_EQ(std::vector<uint32_t>(grouped.begin() + cells[c].first,
                                        grouped.begin() + cells[c].first + cells[c].count),
                  want)
            << c;
        if (cells[c].count == 0) continue;
        for (uint32_t i = cells[c].first; i < cells[c].first + cells[c].count; ++i) {
            const world::MeshVertex& v = plants.vertices[grouped[i]];
            EXPECT_LE(cells[c].min[0], v.x - 0.06f) << c;
            EXPECT_GE(cells[c].max[0], v.x + 0.06f) << c;
            EXPECT_LE(cells[c].min[2], v.z - 0.06f) << c;
            EXPECT_GE(cells[c].max[2], v.z + 0.06f) << c;
            EXPECT_LE(cells[c].min[1], v.y) << c;
            EXPECT_GE(cells[c].max[1], v.y) << c;
        }
        // No wider than its blades and their sway.
        EXPECT_LT(cells[c].max[0] - cells[c].min[0], 8.3f) << c;
        EXPECT_EQ(cells[c].min[1], 70.0f) << c;
    }

    std::vector<uint8_t> bytes;
    const PackedChunkMesh p = pack_chunk_mesh(q, bytes);
    EXPECT_EQ(p.plant_cells[4].count, 2 * kBladeIndices);
    EXPECT_EQ(std::memcmp(&p.plant_cells, &cells, sizeof(cells)), 0);
    ASSERT_EQ(p.ranges[3].index_count, grouped.size());
    ASSERT_EQ(p.ranges[3].index_type, 0u);
    for (std::size_t i = 0; i < grouped.size(); ++i)
        EXPECT_EQ(read_at<uint16_t>(bytes, p.ranges[3].index_offset + 2 * i), grouped[i]) << i;
}

// Each plant cell comes in pieces of up to 25 triangles (five blades), in its order, each piece's box holding
// its triangles as they sway and no more: a piece of the blades at one end of a cell stays clear of
// the other end. Pieces outside the image are none.
TEST(ChunkPacking, PlantCellsComeInPiecesThatHoldTheirTriangles) {
    QueuedChunkMesh q;
    world::MeshBuffers& plants = q.mesh.decoration;
    // Seven blades of five triangles along x in cell 4 (x 8 to 16), two in cell 0.
    for (int i = 0; i < 7; ++i)
        world::add_plant_blade(plants, {8.5f + float(i), 70.0f, 12.5f}, {1.0f, 0.0f, 0.0f}, 0.6f, 0.1f, 0.0f,
                               22);
    for (int i = 0; i < 2; ++i)
        world::add_plant_blade(plants, {1.5f + float(i), 70.0f, 2.5f}, {1.0f, 0.0f, 0.0f}, 0.6f, 0.1f, 0.0f,
                               22);
    std::vector<uint8_t> bytes;
    const PackedChunkMesh p = pack_chunk_mesh(q, bytes);
    const std::vector<PlantPiece> pieces = plant_pieces(bytes, p);
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    for (const PlantPiece& piece : pieces)
        spans.emplace_back(piece.span.first, piece.span.count);
    EXPECT_EQ(spans, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 30}, {30, 75}, {105, 30}}));
    std::array<GrassCell, 9> cells{};
    const std::vector<uint32_t> grouped = group_plants_by_cell(plants, cells);
    for (const PlantPiece& piece : pieces)
        for (uint32_t i = piece.span.first; i < piece.span.first + piece.span.count; ++i) {
            const world::MeshVertex& v = plants.vertices[grouped[i]];
            EXPECT_LE(piece.box.min[0], v.x - 0.06f) << i;
            EXPECT_GE(piece.box.max[0], v.x + 0.06f) << i;
            EXPECT_LE(piece.box.min[2], v.z - 0.06f) << i;
            EXPECT_GE(piece.box.max[2], v.z + 0.06f) << i;
            EXPECT_LE(piece.box.min[1], v.y) << i;
            EXPECT_GE(piece.box.max[1], v.y) << i;
        }
    // The first piece of cell 4 holds blades 0 to 4, the second blades 5 and 6.
    EXPECT_LT(pieces[1].box.max[0], 13.0f);
    EXPECT_GT(pieces[2].box.min[0], 13.0f);
    // Taken from the blades' boxes, the pieces are the same to the bit.
    const std::vector<Box3> blades = plant_blade_boxes(bytes, p);
    ASSERT_EQ(blades.size(), 9u);
    const std::vector<PlantPiece> by_blades = plant_pieces(bytes, p, blades);
    ASSERT_EQ(by_blades.size(), pieces.size());
    for (size_t k = 0; k < pieces.size(); ++k) {
        EXPECT_EQ(by_blades[k].span.first, pieces[k].span.first) << k;
        EXPECT_EQ(by_blades[k].span.count, pieces[k].span.count) << k;
        EXPECT_EQ(by_blades[k].box.min, pieces[k].box.min) << k;
        EXPECT_EQ(by_blades[k].box.max, pieces[k].box.max) << k;
    }
    // An image cut short of the plant range gives no pieces.
    EXPECT_TRUE(plant_pieces(std::span(bytes).first(p.ranges[3].index_offset), p).empty());
}

// Each blade of a packed chunk's plants has the box that holds it as it sways and no more, in the
// plant range's order (blade b on indices 15 b to 15 b + 14), whatever the cells' order; plants that
// are not blades alone, and an image cut short of the plant range, give none.
TEST(ChunkPacking, EachBladeHasItsOwnBox) {
    QueuedChunkMesh q;
    world::MeshBuffers& plants = q.mesh.decoration;
    // Three blades in cell 4 along x, two in cell 0 leaning along z: cell 0's come first.
    for (int i = 0; i < 3; ++i)
        world::add_plant_blade(plants, {8.5f + float(i), 70.0f, 12.5f}, {1.0f, 0.0f, 0.0f}, 0.6f, 0.1f, 0.0f,
                               22);
    for (int i = 0; i < 2; ++i)
        world::add_plant_blade(plants, {1.5f + float(i), 70.0f, 2.5f}, {0.0f, 0.0f, 1.0f}, 0.6f, 0.1f, 0.3f,
                               22);
    std::vector<uint8_t> bytes;
    const PackedChunkMesh p = pack_chunk_mesh(q, bytes);
    const std::vector<Box3> boxes = plant_blade_boxes(bytes, p);
    ASSERT_EQ(boxes.size(), 5u);
    std::array<GrassCell, 9> cells{};
    const std::vector<uint32_t> grouped = group_plants_by_cell(plants, cells);
    for (uint32_t b = 0; b < 5; ++b) {
        Box3 want = empty_box();
        for (uint32_t i = 15 * b; i < 15 * b + 15; ++i) {
            const world::MeshVertex& v = plants.vertices[grouped[i]];
            widen(want, v.x - 0.07f, v.y, v.z - 0.07f);
            widen(want, v.x + 0.07f, v.y, v.z + 0.07f);
        }
        EXPECT_EQ(boxes[b].min, want.min) << b;
        EXPECT_EQ(boxes[b].max, want.max) << b;
    }
    // In the range's order: cell 0's blades (x 1.5 and 2.5), then cell 4's (x 8.5 to 10.5).
    for (uint32_t b = 0; b < 5; ++b) {
        const float foot = b < 2 ? 1.5f + float(b) : 8.5f + float(b - 2);
        EXPECT_LT(boxes[b].min[0], foot) << b;
        EXPECT_GT(boxes[b].max[0], foot) << b;
        EXPECT_GT(boxes[b].min[0], foot - 0.5f) << b;
        EXPECT_LT(boxes[b].max[0], foot + 0.5f) << b;
    }
    EXPECT_TRUE(plant_blade_boxes(std::span(bytes).first(p.ranges[3].index_offset), p).empty());
    // Five triangles more, a blade's worth of indices but no blade's: no levels, no blade boxes.
    QueuedChunkMesh odd = q;
    world::MeshBuffers& more = odd.mesh.decoration;
    for (int t = 0; t < 5; ++t) {
        const auto first = uint32_t(more.vertices.size());
        for (int k = 0; k < 3; ++k)
            more.vertices.push_back(more.vertices[size_t(k)]);
        more.indices.insert(more.indices.end(), {first, first + 1, first + 2});
    }
    ASSERT_EQ(more.indices.size() % kBladeIndices, 0u);
    std::vector<uint8_t> odd_bytes;
    const PackedChunkMesh o = pack_chunk_mesh(odd, odd_bytes);
    EXPECT_EQ(o.plant_levels.index_count, 0u);
    EXPECT_TRUE(plant_blade_boxes(odd_bytes, o).empty());
}

// The plants' coarser levels: each blade, in the plant range's order, as three triangles without
// its top row and as one triangle from its foot to its tip, over the plant range's vertices; each
// cell's errors hold every point of its blades, swaying as the plant pipeline sways them, within
// that far of the coarser shape, and a still upright blade's are exactly its outline's.
TEST(ChunkPacking, PlantLevelsStayWithinTheirCellsErrorsOfTheWholeBlades) {
    struct Blade {
        world::PlantPoint foot, direction;
        float height, width, lean;
        uint32_t material;
        uint32_t cell;
    };
    const Blade blades[] = {
        {{12.5f, 70.0f, 4.5f}, {1.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 0.0f, 45, 1},  // a still, upright stem
        {{3.5f, 70.0f, 4.5f}, {0.0f, 0.0f, 1.0f}, 0.7f, 0.1f, 0.3f, 22, 0},   // a leaning tuft blade
        {{7.5f, 70.0f, 2.5f}, {1.0f, 0.0f, 0.0f}, 0.8f, 0.12f, 0.9f, 23, 0},  // its tip over cell 1
        {{4.5f, 70.6f, 20.5f}, {0.707f, 0.0f, 0.707f}, 0.025f, 0.05f, 0.12f, world::kPetalMaterial, 6},
        {{5.5f, 70.0f, 21.5f}, {-1.0f, 0.0f, 0.0f}, 0.5f, 0.08f, 0.1f, 24, 6},
    };
    QueuedChunkMesh q;
    world::MeshBuffers& plants = q.mesh.decoration;
    for (const Blade& b : blades)
        world::add_plant_blade(plants, b.foot, b.direction, b.height, b.width, b.lean, b.material);
    std::vector<uint8_t> bytes;
    const PackedChunkMesh p = pack_chunk_mesh(q, bytes);
    EXPECT_EQ(bytes.size(), chunk_image_size(q));
    // Whole blades by their foot's cell, the one leaning over cell 1 too.
    EXPECT_EQ(p.plant_cells[0].count, 2 * kBladeIndices);
    EXPECT_EQ(p.plant_cells[1].count, kBladeIndices);
    EXPECT_EQ(p.plant_cells[6].count, 2 * kBladeIndices);
    const uint32_t n = uint32_t(std::size(blades));
    ASSERT_EQ(p.plant_levels.index_count, 12 * n);
    ASSERT_EQ(p.plant_levels.index_type, 0u);
    EXPECT_EQ(p.plant_levels.vertex_offset, p.ranges[3].vertex_offset);
    const auto index = [&](const DrawRange& r, uint32_t i) {
        return read_at<uint16_t>(bytes, r.index_offset + 2 * i);
    };
    for (uint32_t b = 0; b < n; ++b) {
        const uint32_t first = index(p.ranges[3], b * kBladeIndices);
        const std::vector<uint32_t> one{0, 1, 2, 1, 3, 2, 2, 3, 6}, two{0, 1, 6};
        for (uint32_t k = 0; k < 9; ++k)
            EXPECT_EQ(index(p.plant_levels, 9 * b + k), first + one[k]) << b << " " << k;
        for (uint32_t k = 0; k < 3; ++k)
            EXPECT_EQ(index(p.plant_levels, 9 * n + 3 * b + k), first + two[k]) << b << " " << k;
    }
    // The still stem's errors: its top row (0.46 of its width to a side at 0.74 of its height)
    // against 0.77 (1 - 0.31 / 0.57) at level 1, its middle row (0.77 at 0.43) against 0.88 x 0.57
    // at level 2.
    EXPECT_NEAR(p.plant_errors[1][0], 0.46 - 0.77 * (1.0 - 0.31 / 0.57), 1e-5);
    EXPECT_NEAR(p.plant_errors[1][1], 0.77 - 0.88 * 0.57, 1e-5);
    // Each blade swaying as the plant pipeline sways its vertices (those whose v lies in the upper
    // half of a page): every left-out vertex within its cell's errors of the coarser edge's point
    // at its height, swaying too, at every moment.
    const auto sway = [](const world::MeshVertex& v, float t) {
        const TerrainVertex packed = pack_terrain_vertex(v);
        const auto code = uint8_t(packed.normal[3]);
        const bool stalk = std::any_of(std::begin(kPlantRuns), std::end(kPlantRuns), [&](const PlantRun& r) {
            return r.stalk && code >= r.first && code <= r.last;
        });
        if (!stalk || packed.uv[1] >= 256) return glm::vec3(v.x, v.y, v.z);
        const float phase = v.x * 0.37f + v.z * 0.29f;
        return glm::vec3(v.x + 0.06f * std::sin(t * 1.7f + phase), v.y,
                         v.z + 0.06f * std::cos(t * 1.3f + phase * 1.1f));
    };
    for (uint32_t b = 0; b < n; ++b) {
        const world::MeshVertex* v = &plants.vertices[b * kBladeVertices];
        const std::array<float, 2>& e = p.plant_errors[blades[b].cell];
        float most[2] = {0.0f, 0.0f};
        for (float t = 0.0f; t < 400.0f; t += 0.05f) {
            const auto off = [&](uint32_t k, uint32_t a, float u, int level) {
                const glm::vec3 edge = glm::mix(sway(v[a], t), sway(v[6], t), u);
                most[level] = std::max(most[level], glm::distance(sway(v[k], t), edge));
            };
            for (uint32_t side = 0; side < 2; ++side) {
                off(4 + side, 2 + side, (v[4].v - v[2].v) / (1.0f - v[2].v), 0);
                off(2 + side, side, v[2].v, 1);
                off(4 + side, side, v[4].v, 1);
            }
        }
        // (Within float rounding: the stem's bound is met exactly.)
        EXPECT_LE(most[0], e[0] + 1e-6f) << b;
        EXPECT_LE(most[1], e[1] + 1e-6f) << b;
        if (blades[b].material == 45) {
            EXPECT_NEAR(most[0], e[0], 1e-5);
            EXPECT_NEAR(most[1], e[1], 1e-5);
        }
    }
}

// A span of the plant range's whole blades maps onto the same blades' indices at each level; a span
// that cuts a blade, one past the range, a level that does not exist, and plants that are not all
// blades (none then) have none.
TEST(ChunkPacking, PlantLevelSpansHoldTheSameBlades) {
    QueuedChunkMesh q;
    for (int i = 0; i < 4; ++i)
        world::add_plant_blade(q.mesh.decoration, {1.5f + float(i), 70.0f, 2.5f}, {1.0f, 0.0f, 0.0f}, 0.6f,
                               0.1f, 0.1f, 22);
    std::vector<uint8_t> bytes;
    const PackedChunkMesh p = pack_chunk_mesh(q, bytes);
    ASSERT_EQ(p.plant_levels.index_count, 48u);
    struct Case {
        IndexSpan whole;
        uint8_t level;
        std::optional<IndexSpan> want;
    };
    const Case cases[] = {
        {{0, 15}, 1, IndexSpan{0, 9}},   {{15, 45}, 1, IndexSpan{9, 27}}, {{0, 60}, 2, IndexSpan{36, 12}},
        {{30, 15}, 2, IndexSpan{42, 3}}, {{0, 60}, 0, std::nullopt},      {{0, 60}, 3, std::nullopt},
        {{5, 15}, 1, std::nullopt},      {{0, 20}, 2, std::nullopt},      {{45, 30}, 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plant_level_span(p, c.whole, c.level), c.want)
            << c.whole.first << "+" << c.whole.count << " at " << int(c.level);
    // Plants that are not all blades: a triangle short, or the first blade's first triangle turned.
    // No levels, and the image still as large as reserved.
    QueuedChunkMesh short_one = q, turned = q;
    short_one.mesh.decoration.indices.resize(q.mesh.decoration.indices.size() - 3);
    std::swap(turned.mesh.decoration.indices[0], turned.mesh.decoration.indices[1]);
    for (const QueuedChunkMesh* odd : {&short_one, &turned}) {
        std::vector<uint8_t> odd_bytes;
        const PackedChunkMesh o = pack_chunk_mesh(*odd, odd_bytes);
        EXPECT_EQ(o.plant_levels.index_count, 0u);
        EXPECT_EQ(o.plant_errors, (std::array<std::array<float, 2>, 9>{}));
        EXPECT_EQ(plant_level_span(o, {0, 15}, 1), std::nullopt);
        EXPECT_EQ(odd_bytes.size(), chunk_image_size(*odd));
    }
}

// The worker's packer leaves the same image the render thread would have packed, behind its
// record, and drops the mesh lists; the upload path copies that image unchanged.
TEST(ChunkPacking, WorkerPackedChunkUploadsTheSameImage) {
    const QueuedChunkMesh q = sample_mesh();
    QueuedChunkMesh plain;
    plain.key = q.key;
    plain.mesh = q.mesh;  // without grass: the worker has none to give
    std::vector<uint8_t> expected;
    const PackedChunkMesh want = pack_chunk_mesh(plain, expected);

    world::BuiltChunk built = q.mesh;
    EXPECT_FALSE(prepacked_chunk(built));
    pack_built_chunk(built);
    EXPECT_TRUE(built.terrain.vertices.empty());
    EXPECT_TRUE(built.water.indices.empty());
    EXPECT_TRUE(built.decoration.vertices.empty());
    EXPECT_EQ(built.face_starts, q.mesh.face_starts);
    const auto pre = prepacked_chunk(built);
    ASSERT_TRUE(pre);
    EXPECT_TRUE(std::equal(pre->image.begin(), pre->image.end(), expected.begin(), expected.end()));
    EXPECT_EQ(std::memcmp(&pre->packed, &want, sizeof(want)), 0);

    QueuedChunkMesh stored;
    stored.mesh = std::move(built);
    std::vector<uint8_t> out = {42};
    const PackedChunkMesh again = pack_chunk_mesh(stored, out);
    EXPECT_EQ(chunk_image_size(stored), expected.size());
    ASSERT_EQ(out.size(), 1 + expected.size());
    EXPECT_TRUE(std::equal(out.begin() + 1, out.end(), expected.begin()));
    EXPECT_EQ(std::memcmp(&again, &want, sizeof(want)), 0);
}

// A worker's packer keeps its buffers from one chunk to the next and hands them back when the
// worker idles: the image of a chunk is the same whatever the thread packed before it, and after
// the buffers went.
TEST(ChunkPacking, ImagesAreTheSameWhateverTheBuffersHeldBefore) {
    constexpr uint64_t kSeed = 31'337;
    const std::array<world::ChunkKey, 3> keys = {world::ChunkKey{2, -1}, world::ChunkKey{0, 0},
                                                 world::ChunkKey{-3, 5}};
    std::vector<world::BuiltChunk> built;
    for (const world::ChunkKey key : keys) {
        const world::Chunk chunk =
            world::generate_chunk(kSeed, world::ForestGenerator::Models, key.cx, key.cz);
        built.push_back(world::build_chunk(kSeed, key.cx, key.cz, chunk));
    }
    const auto image = [&](std::size_t i) {
        world::BuiltChunk b = built[i];
        pack_built_chunk(b);
        return b.packed;
    };
    std::vector<std::vector<uint8_t>> first;
    for (std::size_t i = 0; i < keys.size(); ++i)
        first.push_back(image(i));
    for (const std::vector<uint8_t>& bytes : first)
        EXPECT_FALSE(bytes.empty());
    base::release_thread_scratch();
    for (std::size_t i = keys.size(); i-- > 0;) {
        EXPECT_EQ(image(i), first[i]) << "chunk " << i << " packed after the buffers went";
        base::release_thread_scratch();
    }
    // Each chunk after each other one, on buffers the other left.
    for (std::size_t a = 0; a < keys.size(); ++a)
        for (std::size_t b = 0; b < keys.size(); ++b) {
            (void)image(a);
            EXPECT_EQ(image(b), first[b]) << "chunk " << b << " packed after chunk " << a;
        }
}

// --- Upload budget ---

bool same_boxes(const SliceBoxes& a, const SliceBoxes& b) {
    for (size_t j = 0; j < a.size(); ++j) {
        if (a[j].size() != b[j].size()) return false;
        for (size_t k = 0; k < a[j].size(); ++k)
            if (a[j][k].min != b[j][k].min || a[j][k].max != b[j][k].max) return false;
    }
    return true;
}

bool same_slices(const world::FaceSlices& a, const world::FaceSlices& b) {
    for (size_t j = 0; j < a.size(); ++j) {
        if (a[j].size() != b[j].size()) return false;
        for (size_t k = 0; k < a[j].size(); ++k)
            if (a[j][k].plane != b[j][k].plane || a[j][k].first != b[j][k].first) return false;
    }
    return true;
}

// Expects each face slice's box as read from a packed image to be the box of the corners of the
// mesher's faces of that slice, flat on the slice's plane; answers how many slices there are.
size_t expect_boxes_of_the_mesher_slices(const SliceBoxes& boxes, const world::BuiltChunk& m) {
    const world::MeshBuffers& t = m.terrain;
    size_t slices = 0;
    for (size_t j = 0; j < 6; ++j) {
        const auto& list = m.face_slices[j];
        EXPECT_EQ(boxes[j].size(), list.size()) << j;
        if (boxes[j].size() != list.size()) continue;
        for (size_t k = 0; k < list.size(); ++k) {
            const uint32_t end = k + 1 < list.size() ? list[k + 1].first : m.face_starts[j + 1];
            Box3 want = empty_box();
            for (uint32_t i = list[k].first; i < end; ++i) {
                const world::MeshVertex& v = t.vertices[t.indices[i]];
                widen(want, v.x, v.y, v.z);
            }
            const Box3& got = boxes[j][k];
            EXPECT_EQ(got.min, want.min) << j << " " << k;
            EXPECT_EQ(got.max, want.max) << j << " " << k;
            EXPECT_EQ(got.min[j / 2], float(list[k].plane)) << j << " " << k;
            EXPECT_EQ(got.max[j / 2], float(list[k].plane)) << j << " " << k;
            ++slices;
        }
    }
    return slices;
}

// Each face slice's box, read from the packed image by the packed terrain's slices, is the box of
// the mesher's faces of that slice, flat on the slice's plane; an image too short for the indices
// gives no boxes, one that ends with them all of them.
TEST(ChunkPacking, EachFaceSliceBoxHoldsItsFacesOnItsPlane) {
    constexpr uint64_t kSeed = 31'337;
    const world::Chunk chunk = world::generate_chunk(kSeed, world::ForestGenerator::Models, 2, -1);
    QueuedChunkMesh q;
    q.key = {2, -1};
    q.mesh = world::build_chunk(kSeed, 2, -1, chunk);
    std::vector<uint8_t> image;
    TerrainFaces faces;
    const PackedChunkMesh p = pack_chunk_mesh(q, image, &faces);
    const SliceBoxes boxes = face_slice_boxes(image, p.ranges[0], faces.starts, faces.slices);
    EXPECT_GT(expect_boxes_of_the_mesher_slices(boxes, q.mesh), 20u);
    // An image ending with the terrain's last index still gives them.
    const size_t index_size = p.ranges[0].index_type == 1 ? 4 : 2;
    const std::vector<uint8_t> whole(
        image.begin(),
        image.begin() + std::ptrdiff_t(p.ranges[0].index_offset + index_size * p.ranges[0].index_count));
    EXPECT_TRUE(same_boxes(face_slice_boxes(whole, p.ranges[0], faces.starts, faces.slices), boxes));
    const std::vector<uint8_t> cut(image.begin(),
                                   image.begin() + std::ptrdiff_t(p.ranges[0].index_offset + 2));
    for (const auto& list : face_slice_boxes(cut, p.ranges[0], faces.starts, faces.slices))
        for (const Box3& b : list)
            EXPECT_GT(b.min[0], b.max[0]);
}

// A chunk of more vertices than 16-bit indices reach packs its terrain and plants with 32-bit
// indices, and its face slices' boxes and plant pieces are read from them: faces in two planes
// (a block apart, so none join or share a corner) and a plant mesh of as many vertices.
TEST(ChunkPacking, ThirtyTwoBitIndicesGiveTheSameSliceBoxesAndPlantPieces) {
    QueuedChunkMesh q;
    q.key = {0, 0};
    world::BuiltChunk& m = q.mesh;
    const int32_t side = 131;  // 2 planes x 131 x 66 faces: 69,168 vertices
    for (const int32_t y : {10, 12}) {
        const int32_t slice = y == 10 ? 0 : 1;
        m.face_slices[3].push_back({y, uint32_t(m.terrain.indices.size())});
        for (int32_t z = 0; z < side / 2; ++z)
            for (int32_t x = 0; x < side; ++x) {
                const auto b = uint32_t(m.terrain.vertices.size());
                for (const auto& [dx, dz] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
                    MeshVertex v;
                    v.x = float(2 * x + dx + slice), v.y = float(y), v.z = float(2 * z + dz);
                    v.ny = 1.0f;
                    v.u = float(dx), v.v = float(dz);
                    v.tile = 3;
                    v.value = -1'000.0f;
                    m.terrain.vertices.push_back(v);
                }
                for (const uint32_t k : {0u, 2u, 1u, 0u, 3u, 2u})
                    m.terrain.indices.push_back(b + k);
            }
    }
    const auto n = uint32_t(m.terrain.indices.size());
    m.face_starts = {0, 0, 0, 0, n, n, n};
    for (uint32_t i = 0; i < 22'000; ++i) {
        const float x = float(i % 24) + 0.5f, z = float(i / 24 % 24) + 0.25f;
        for (const auto& [dx, dy] : {std::pair{0.0f, 0.0f}, {0.2f, 0.0f}, {0.1f, 0.8f}}) {
            MeshVertex v;
            v.x = x + dx, v.y = 40.0f + dy + float(i / 576), v.z = z;
            v.tile = 1;
            m.decoration.vertices.push_back(v);
        }
        for (uint32_t k = 0; k < 3; ++k)
            m.decoration.indices.push_back(3 * i + k);
    }
    ASSERT_GT(m.terrain.vertices.size(), kMaxShortIndexVertices);
    ASSERT_GT(m.decoration.vertices.size(), kMaxShortIndexVertices);
    std::vector<uint8_t> image;
    TerrainFaces faces;
    const PackedChunkMesh p = pack_chunk_mesh(q, image, &faces);
    EXPECT_EQ(image.size(), chunk_image_size(q));
    ASSERT_EQ(p.ranges[0].index_type, uint32_t{VK_INDEX_TYPE_UINT32});
    ASSERT_EQ(p.ranges[3].index_type, uint32_t{VK_INDEX_TYPE_UINT32});
    EXPECT_EQ(faces.starts, m.face_starts);
    EXPECT_EQ(expect_boxes_of_the_mesher_slices(
                  face_slice_boxes(image, p.ranges[0], faces.starts, faces.slices), m),
              2u);
    // Each piece's box holds its own triangles as they sway, as read from the mesh.
    std::array<GrassCell, 9> cells{};
    const std::vector<uint32_t> grouped = group_plants_by_cell(m.decoration, cells);
    const std::vector<PlantPiece> pieces = plant_pieces(image, p);
    uint32_t covered = 0;
    for (const PlantPiece& piece : pieces) {
        Box3 want = empty_box();
        for (uint32_t i = piece.span.first; i < piece.span.first + piece.span.count; ++i) {
            const MeshVertex& v = m.decoration.vertices[grouped[i]];
            widen(want, v.x - 0.07f, v.y, v.z - 0.07f);
            widen(want, v.x + 0.07f, v.y, v.z + 0.07f);
        }
        ASSERT_EQ(piece.box.min, want.min) << piece.span.first;
        ASSERT_EQ(piece.box.max, want.max) << piece.span.first;
        covered += piece.span.count;
    }
    EXPECT_EQ(covered, m.decoration.indices.size());
}

TEST(UploadBudget, StagingChoice) {
    constexpr uint64_t MiB = 1 << 20;
    struct Case {
        uint64_t h, fill;
        bool unlimited;
        StagingChoice want;
    };
    const Case cases[] = {
        {5 * MiB, 0, false, StagingChoice::Shared},
        {5 * MiB, 5 * MiB, false, StagingChoice::Wait},
        {5 * MiB, 5 * MiB, true, StagingChoice::Own},
        {3 * MiB, 5 * MiB, false, StagingChoice::Shared},  // exactly fills 8 MiB
        {3 * MiB + 1, 5 * MiB, false, StagingChoice::Wait},
        {9 * MiB, 0, false, StagingChoice::Own},
        {8 * MiB + 1, 0, false, StagingChoice::Own},
        {8 * MiB, 0, false, StagingChoice::Shared},
        {0, 8 * MiB, false, StagingChoice::Shared},
    };
    for (const Case& c : cases)
        EXPECT_EQ(choose_staging(c.h, c.fill, c.unlimited), c.want)
            << c.h << " " << c.fill << " " << c.unlimited;
}

// --- Face-direction cull ---

// Six groups of 3,000 indices each (plus 600 of shaped faces), three slices per group at planes
// 10, 11, 12 (x, z) or 64, 65, 66 (y), 1,000 indices each.
struct CullFixture {
    world::FaceStarts starts{0, 3000, 6000, 9000, 12000, 15000, 18000};
    world::FaceSlices cuts;
    Box3 box{{10, 64, 10}, {13, 67, 13}};
    uint32_t count = 18600;

    CullFixture() {
        for (uint32_t j = 0; j < 6; ++j) {
            const int32_t base = j / 2 == 1 ? 64 : 10;
            for (uint32_t s = 0; s < 3; ++s)
                cuts[j].push_back({base + static_cast<int32_t>(s), starts[j] + 1000 * s});
        }
    }
};

std::vector<std::pair<uint32_t, uint32_t>> ranges_of(const FaceRanges& f) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (uint32_t i = 0; i < f.count; ++i)
        out.emplace_back(f.ranges[i].first, f.ranges[i].first + f.ranges[i].count);
    return out;
}

// --- Opaque cells ---

// A chunk of Stone from its lowest level (-60) up to 9 over its own columns (the bordered ring
// left open), with `edit` applied to it.
template <class Edit>
world::ChunkLight stone_light(Edit edit) {
    world::Chunk chunk{world::ChunkKey{0, 0}};
    for (int32_t y = -60; y <= 9; ++y)
        for (int32_t z = 0; z < 24; ++z)
            for (int32_t x = 0; x < 24; ++x)
                chunk.set_block({x, y, z}, world::Block::Stone);
    edit(chunk);
    return world::light_chunk(chunk);
}

// Each cell takes the lowest run of whole cubes up from the floor among its 8 × 8 columns; a run
// goes on across sections, stops at a cave, and a column open at the floor leaves its cell without
// a top. Slabs, stairs and the furnace and workbench models stop light but not sight, so they end
// the run too, in sections with shape bytes and without. The bordered ring around the chunk does
// not count.
TEST(OpaqueCells, EachCellTakesItsLowestRunOfWholeCubesFromTheFloor) {
    const auto shaped = [](world::Chunk& c, world::BlockPos p, uint8_t aux) {
        c.set_block(p, world::Block::Stone);
        c.aux.set(*c.cell_index(p), aux);
    };
    const world::ChunkLight light = stone_light([&](world::Chunk& c) {
        shaped(c, {3, 9, 3}, 1);  // cell 0: a bottom slab on one column's top
        for (int32_t y = -40; y <= 9; ++y)
            c.set_block({10, y, 3}, world::Block::Air);  // cell 1: one column blocks up to -40 only
        c.set_block({20, 3, 2}, world::Block::Air);      // cell 2: a gap at level 3
        shaped(c, {2, 5, 10}, 5);                        // cell 3: a stair
        for (int32_t y = -30; y <= -28; ++y)
            c.set_block({10, y, 12}, world::Block::Air);  // cell 4: a cave over -30..-28
        c.set_block({17, 0, 9}, world::Block::Furnace);   // cell 5: the furnace model
        shaped(c, {1, 7, 20}, 2);                         // cell 6: a top slab, open below
        // cell 7: the workbench model at level 8, in a section that holds shape bytes (the slabs
        // and the stair above), where cells are classed with their shape byte
        c.set_block({12, 8, 20}, world::Block::Workbench);
        c.set_block({20, -60, 17}, world::Block::Air);  // cell 8: open at the floor
    });
    const std::array<float, 9> want{9.0f, -40.0f, 3.0f, 5.0f, -30.0f, 0.0f, 7.0f, 8.0f, kNoOpaqueTop};
    EXPECT_EQ(chunk_opaque_tops(light), want);
    EXPECT_EQ(chunk_opaque_tops(world::ChunkLight{}), no_opaque_tops());
    EXPECT_EQ(ChunkGpu{}.opaque_tops, no_opaque_tops());
}

// The same run for each 2 × 2-column cell: a cell takes the lowest of its four columns (the edits
// lie in different ones of them), a run of one cube still counts, the cells around keep the
// ground's top, edge cells do not read the bordered ring (open here), and each 8 × 8 square's top
// is the lowest of its sixteen cells'.
TEST(OpaqueCells, EachGroundCellTakesTheLowestRunOfItsFourColumns) {
    const world::ChunkLight light = stone_light([](world::Chunk& c) {
        c.set_block({3, 9, 3}, world::Block::Stone);
        c.aux.set(*c.cell_index({3, 9, 3}), 1);  // a bottom slab: cell (1, 1) up to 9
        for (int32_t y = -40; y <= 9; ++y)
            c.set_block({10, y, 2}, world::Block::Air);  // cell (5, 1) up to -40
        c.set_block({23, -60, 17}, world::Block::Air);   // cell (11, 8) open at the floor
        for (int32_t y = -59; y <= 9; ++y)
            c.set_block({14, y, 20}, world::Block::Air);  // cell (7, 10): the floor cube alone
    });
    const GroundTops tops = chunk_ground_tops(light);
    const auto at = [&](int32_t x, int32_t z) { return tops[size_t(z * kGroundCells + x)]; };
    for (int32_t z = 0; z < kGroundCells; ++z)
        for (int32_t x = 0; x < kGroundCells; ++x) {
            float want = 10.0f;
            if (x == 1 && z == 1) want = 9.0f;
            if (x == 5 && z == 1) want = -40.0f;
            if (x == 11 && z == 8) want = kNoOpaqueTop;
            if (x == 7 && z == 10) want = -59.0f;
            EXPECT_EQ(at(x, z), want) << x << ", " << z;
        }
    const std::array<float, 9> squares = chunk_opaque_tops(light);
    for (size_t k = 0; k < 9; ++k) {
        float lowest = std::numeric_limits<float>::infinity();
        for (int32_t z = 0; z < 4; ++z)
            for (int32_t x = 0; x < 4; ++x)
                lowest = std::min(lowest, at(int32_t(k % 3) * 4 + x, int32_t(k / 3) * 4 + z));
        EXPECT_EQ(squares[k], lowest) << k;
    }
    EXPECT_EQ(chunk_ground_tops(world::ChunkLight{}), no_ground_tops());
    EXPECT_EQ(ChunkGpu{}.ground_tops, no_ground_tops());
}

// A column dug out from -20 up at the chunk's edges and corners: the chunk's first and last rows
// and columns count, each in its own cell and square, and no other cell takes its top.
TEST(OpaqueCells, TheColumnsAtTheChunksEdgesCountInTheirOwnCells) {
    for (const auto& [x, z] : {std::pair{0, 7}, std::pair{7, 0}, std::pair{0, 0}, std::pair{23, 23},
                               std::pair{23, 0}, std::pair{0, 23}}) {
        const world::ChunkLight light = stone_light([&](world::Chunk& c) {
            for (int32_t y = -20; y <= 9; ++y)
                c.set_block({x, y, z}, world::Block::Air);
        });
        const GroundTops cells = chunk_ground_tops(light);
        for (int32_t cz = 0; cz < kGroundCells; ++cz)
            for (int32_t cx = 0; cx < kGroundCells; ++cx)
                EXPECT_EQ(cells[size_t(cz * kGroundCells + cx)], cx == x / 2 && cz == z / 2 ? -20.0f : 10.0f)
                    << "column " << x << ", " << z << ": cell " << cx << ", " << cz;
        const std::array<float, 9> squares = chunk_opaque_tops(light);
        for (size_t k = 0; k < 9; ++k)
            EXPECT_EQ(squares[k], int32_t(k % 3) == x / 8 && int32_t(k / 3) == z / 8 ? -20.0f : 10.0f)
                << "column " << x << ", " << z << ": square " << k;
    }
}

TEST(FaceCull, CutIndexCountsPlanesBelowTheCamera) {
    const std::vector<world::FaceSlice> cuts = {{-3, 0}, {5, 6}, {5, 9}, {8, 12}};
    EXPECT_EQ(face_cut_index(cuts, {-10, 0, 0}, 0), 0u);
    EXPECT_EQ(face_cut_index(cuts, {5, 0, 0}, 0), 1u);  // equal is not below
    EXPECT_EQ(face_cut_index(cuts, {0, 5.01f, 0}, 1), 3u);
    EXPECT_EQ(face_cut_index(cuts, {0, 0, 100}, 2), 4u);
    EXPECT_EQ(face_cut_index({}, {0, 0, 0}, 2), 0u);
}

TEST(FaceCull, WhichSlicesACameraDraws) {
    using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;
    CullFixture f;
    struct Case {
        const char* what;
        std::array<float, 3> camera;
        Ranges want;
    };
    const Case cases[] = {
        // -x: planes above 11.5 (12, from 2000); +x: planes below (10, 11, up to 5000); -y none
        // (camera above); +y whole; -z from 14000; +z up to 17000; shaped faces always, within
        // 1,152 indices of +z so merged.
        {"inside x and z slices, above", {11.5f, 100, 11.5f}, {{2000, 5000}, {9000, 12000}, {14000, 18600}}},
        // Exactly on plane 11: faces in the camera's plane are drawn in neither direction.
        // -z is whole (camera before every plane) and merges with +y; +z is dropped.
        {"on a plane", {11, 100, -50}, {{2000, 4000}, {9000, 15000}, {18000, 18600}}},
        {"below and behind", {-100, 0, -100}, {{0, 3000}, {6000, 9000}, {12000, 15000}, {18000, 18600}}},
        // On the top plane: +y up to plane 66 (11000), which lies within 1,152 of -z's start.
        {"on plane 66", {0, 66, 0}, {{0, 3000}, {9000, 15000}, {18000, 18600}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ranges_of(visible_face_ranges(f.count, f.starts, f.cuts, f.box, c.camera, 0)), c.want);
    }
}

TEST(FaceCull, CurvatureLowersTheCameraForDownwardFaces) {
    // Only the -y group has faces: planes 64, 65, 66 from indices 0, 100, 200.
    world::FaceStarts starts{0, 0, 0, 300, 300, 300, 300};
    world::FaceSlices cuts;
    cuts[2] = {{64, 0}, {65, 100}, {66, 200}};
    const Box3 box{{10, 64, 10}, {13, 67, 13}};
    const std::array<float, 3> cam{0, 65.5f, 0};
    auto first_drawn = [&](float k) {
        const FaceRanges r = visible_face_ranges(300, starts, cuts, box, cam, k);
        return r.count == 1 ? r.ranges[0].first : 9999u;
    };
    EXPECT_EQ(first_drawn(0), 200u);      // plane 66 is above the camera
    EXPECT_EQ(first_drawn(-5.0f), 200u);  // a negative coefficient counts as 0
    // The effective height drops by k (dx^2 + dz^2) = 0.01 (13^2 + 13^2) = 3.38: all planes above.
    EXPECT_EQ(first_drawn(0.01f), 0u);
    // Just under the drop that uncovers plane 65: 65.5 - k * 338 <= 65 needs k >= 0.00148.
    EXPECT_EQ(first_drawn(0.001f), 200u);
    EXPECT_EQ(first_drawn(0.002f), 100u);
}

// A camera above every plane of the +y group draws the whole group; the cut list's spare room,
// here holding a stale slice from index 0, is never read as a plane.
TEST(FaceCull, ACameraAboveEveryPlaneDrawsTheWholeGroup) {
    world::FaceStarts starts{0, 0, 0, 0, 300, 300, 300};
    world::FaceSlices cuts;
    cuts[3] = {{64, 0}, {65, 100}, {66, 200}, {67, 0}};
    cuts[3].pop_back();
    const Box3 box{{10, 64, 10}, {13, 67, 13}};
    EXPECT_EQ(ranges_of(visible_face_ranges(300, starts, cuts, box, {0, 100, 0}, 0)),
              (std::vector<std::pair<uint32_t, uint32_t>>{{0, 300}}));
    // Between planes 65 and 66: the faces of 64 and 65.
    EXPECT_EQ(ranges_of(visible_face_ranges(300, starts, cuts, box, {0, 65.5f, 0}, 0)),
              (std::vector<std::pair<uint32_t, uint32_t>>{{0, 200}}));
}

// Upward faces at or below the hidden floor are left out with their whole slices; the other
// directions keep their ranges.
TEST(FaceCull, TheHiddenFloorDropsTheUpwardSlicesAtAndBelowIt) {
    using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;
    // -x faces 0..100 and -y faces 100..2000 (no cut lists), +y planes 64, 65, 66 from 2000,
    // 4000, 6000, shaped faces from 8000: every gap wider than the merge gap.
    world::FaceStarts starts{0, 100, 100, 2000, 8000, 8000, 8000};
    world::FaceSlices cuts;
    cuts[3] = {{64, 2000}, {65, 4000}, {66, 6000}};
    const Box3 box{{10, 60, 10}, {13, 67, 13}};
    const std::array<float, 3> eye{0, 100, 0};
    const float none = -std::numeric_limits<float>::infinity();
    const std::pair<float, Ranges> cases[] = {
        {none, {{0, 100}, {2000, 8400}}},  {63.9f, {{0, 100}, {2000, 8400}}},
        {64.0f, {{0, 100}, {4000, 8400}}},  // a face on the floor is hidden
        {65.5f, {{0, 100}, {6000, 8400}}}, {66.0f, {{0, 100}, {8000, 8400}}},
        {1e9f, {{0, 100}, {8000, 8400}}},
    };
    for (const auto& [floor, want] : cases)
        EXPECT_EQ(ranges_of(visible_face_ranges(8400, starts, cuts, box, eye, 0, floor)), want) << floor;
    // Under the box's top the -y faces show, and the camera's own cut still holds: planes 64 and
    // 65 seen, 64 hidden.
    EXPECT_EQ(ranges_of(visible_face_ranges(8400, starts, cuts, box, {0, 65.5f, 0}, 0, 64.0f)),
              (Ranges{{0, 2000}, {4000, 6000}, {8000, 8400}}));
}

TEST(FaceCull, EmptyCutListsAndMergeGap) {
    // Camera inside the box: every group with an empty cut list is kept.
    world::FaceStarts starts{0, 10, 20, 30, 40, 50, 60};
    world::FaceSlices none;
    const Box3 box{{0, 0, 0}, {24, 100, 24}};
    EXPECT_EQ(ranges_of(visible_face_ranges(66, starts, none, box, {5, 50, 5}, 0)),
              (std::vector<std::pair<uint32_t, uint32_t>>{{0, 66}}));
    // Outside on +x: the -x group (box max 24 < camera 30) is dropped, +x kept.
    EXPECT_EQ(ranges_of(visible_face_ranges(66, starts, none, box, {30, 50, 5}, 0)).front().first, 10u);

    // Gaps: only groups 0 and 2 are non-empty, separated by exactly 1,152 then 1,153 indices.
    for (const auto& [gap, draws] : {std::pair{1152u, 1u}, {1153u, 2u}}) {
        const uint32_t g2 = 30 + gap;
        world::FaceStarts s{0, 30, 30 + gap, g2 + 30, g2 + 30, g2 + 30, g2 + 30};
        // Group 1 holds the gap's indices but the camera is behind its faces.
        world::FaceSlices cuts;
        cuts[1] = {{50, 30}};
        const auto r = visible_face_ranges(g2 + 30, s, cuts, box, {5, 50, 5}, 0);
        EXPECT_EQ(r.count, draws) << gap;
        EXPECT_EQ(r.ranges[0].first, 0u);
        EXPECT_EQ(r.ranges[r.count - 1].first + r.ranges[r.count - 1].count, g2 + 30);
    }
    // Boundaries past the index count are clamped; no indices, no ranges.
    EXPECT_EQ(visible_face_ranges(0, starts, none, box, {5, 50, 5}, 0).count, 0u);
    world::FaceStarts wild{0, 5000, 6000, 7000, 8000, 9000, 9999};
    EXPECT_EQ(ranges_of(visible_face_ranges(66, wild, none, box, {5, 50, 5}, 0)),
              (std::vector<std::pair<uint32_t, uint32_t>>{{0, 66}}));
}

// --- On the GPU ---

using ChunkUpload = rendu_test::LavapipeTest;

constexpr VkMemoryPropertyFlags kHost =
    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;

// A chunk buffer's first n bytes. Chunk buffers are only ever copied into, so they cannot be copied
// out; lavapipe's device-local memory is host-visible, so the test maps it where it lies.
std::vector<uint8_t> read_back(const rendu::Contexte& ctx, const rendu::Tampon& from, uint64_t n) {
    if (const uint8_t* host = rendu::shared_block_host_bytes(from.block))
        return std::vector<uint8_t>(host + from.offset, host + from.offset + n);
    void* mapped = nullptr;
    const VkResult r = vkMapMemory(ctx.device, from.memory, from.offset, n, 0, &mapped);
    EXPECT_EQ(r, VK_SUCCESS) << "device-local memory is not host-visible on this device";
    if (r != VK_SUCCESS) return {};
    std::vector<uint8_t> bytes(n);
    std::memcpy(bytes.data(), mapped, n);
    vkUnmapMemory(ctx.device, from.memory);
    return bytes;
}

struct Slot {
    rendu::Tampon staging;
    std::vector<rendu::Tampon> release;
};

// Runs one upload step as a frame would: record (filling the shared staging buffer), submit, wait.
UploadStep run_step(const rendu::Contexte& ctx, ChunkMeshes& meshes, Slot& slot) {
    rendu::Result<UploadStep> step = UploadStep{};
    auto ran = rendu::run_one_time_commands(ctx, [&](VkCommandBuffer cmd) {
        step = upload_chunk_meshes(ctx, meshes, cmd, slot.staging, slot.release);
    });
    EXPECT_TRUE(ran.has_value()) << ran.error().chain();
    EXPECT_TRUE(step.has_value()) << step.error().chain();
    return step.value_or(UploadStep{});
}

void release_all(const rendu::Contexte& ctx, ChunkMeshes& meshes, Slot& slot) {
    for (auto& t : slot.release)
        rendu::destroy_buffer(t, ctx);
    for (auto& [key, entry] : meshes.chunks)
        if (entry.buffer) rendu::destroy_buffer(*entry.buffer, ctx);
    rendu::destroy_buffer(slot.staging, ctx);
}

TEST_F(ChunkUpload, RealChunkReadsBackByteExact) {
    constexpr uint64_t kSeed = 31'337;
    const world::Chunk chunk = world::generate_chunk(kSeed, world::ForestGenerator::Models, 2, -1);
    QueuedChunkMesh q;
    q.key = {2, -1};
    q.mesh = world::build_chunk(kSeed, 2, -1, chunk);
    ASSERT_GT(q.mesh.terrain.indices.size(), 0u);
    std::vector<uint8_t> expected;
    TerrainFaces faces;
    const PackedChunkMesh want = pack_chunk_mesh(q, expected, &faces);
    const world::FaceStarts starts = faces.starts;
    EXPECT_NE(starts, q.mesh.face_starts);  // the packed terrain has its faces joined

    auto staging = rendu::create_buffer(ctx(), kStagingBytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, kHost);
    ASSERT_TRUE(staging.has_value());
    Slot slot{*staging, {}};
    ChunkMeshes meshes = make_chunk_meshes();
    // An earlier mesh first, so the chunk's image sits at a non-zero staging offset.
    QueuedChunkMesh small;
    small.key = {0, 0};
    small.mesh.glass.vertices = {vertex(1), vertex(2), vertex(3)};
    small.mesh.glass.indices = {0, 1, 2};
    meshes.queue.push_back(std::move(small));
    meshes.queue.push_back(q);

    const UploadStep step = run_step(ctx(), meshes, slot);
    EXPECT_EQ(step.uploaded, 2u);
    EXPECT_EQ(step.own_staging, 0u);
    ASSERT_EQ(meshes.chunks.count({2, -1}), 1u);
    const ChunkGpu& entry = meshes.chunks.at({2, -1});
    ASSERT_TRUE(entry.buffer.has_value());
    EXPECT_EQ(entry.face_starts, starts);
    EXPECT_EQ(std::memcmp(&entry.packed.ranges, &want.ranges, sizeof(want.ranges)), 0);
    EXPECT_EQ(read_back(ctx(), *entry.buffer, expected.size()), expected);
    const SliceBoxes entry_boxes = face_slice_boxes(expected, want.ranges[0], starts, faces.slices);
    EXPECT_TRUE(same_boxes(entry.slice_boxes, entry_boxes));
    EXPECT_TRUE(same_slices(entry.face_slices, faces.slices));

    // Remeshing the chunk replaces its entry; the old buffer waits in the release list.
    const VkBuffer first_buffer = entry.buffer->buffer;
    meshes.queue.push_back(q);
    run_step(ctx(), meshes, slot);
    ASSERT_EQ(slot.release.size(), 1u);
    EXPECT_EQ(slot.release[0].buffer, first_buffer);
    EXPECT_EQ(read_back(ctx(), *meshes.chunks.at({2, -1}).buffer, expected.size()), expected);

    // The same chunk packed by a worker uploads the same bytes and ranges.
    QueuedChunkMesh packed = q;
    pack_built_chunk(packed.mesh);
    meshes.queue.push_back(std::move(packed));
    run_step(ctx(), meshes, slot);
    const ChunkGpu& again = meshes.chunks.at({2, -1});
    EXPECT_EQ(again.face_starts, starts);
    EXPECT_TRUE(same_slices(again.face_slices, faces.slices));
    EXPECT_EQ(std::memcmp(&again.packed, &want, sizeof(want)), 0);
    EXPECT_EQ(read_back(ctx(), *again.buffer, expected.size()), expected);
    EXPECT_TRUE(same_boxes(again.slice_boxes, entry_boxes));

    remove_chunk_mesh(meshes, {0, 0}, slot.release);
    EXPECT_EQ(meshes.chunks.count({0, 0}), 0u);
    EXPECT_EQ(slot.release.size(), 3u);
    release_all(ctx(), meshes, slot);
}

// A mesh whose image takes about `bytes` bytes (terrain vertices only).
QueuedChunkMesh mesh_of_size(world::ChunkKey key, uint64_t bytes) {
    QueuedChunkMesh q;
    q.key = key;
    q.mesh.terrain.vertices.resize(bytes / 24);
    for (std::size_t i = 0; i < q.mesh.terrain.vertices.size(); i += 997)
        q.mesh.terrain.vertices[i].x = static_cast<float>(i);
    return q;
}

TEST_F(ChunkUpload, BudgetSpreadsMeshesOverFrames) {
    constexpr uint64_t MiB = 1 << 20;
    auto staging = rendu::create_buffer(ctx(), kStagingBytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, kHost);
    ASSERT_TRUE(staging.has_value());
    Slot slot{*staging, {}};
    ChunkMeshes meshes = make_chunk_meshes();

    // 20 small meshes: 12 this frame, the rest next frame, in queue order.
    for (int i = 0; i < 20; ++i)
        meshes.queue.push_back(mesh_of_size({i, 0}, 240));
    EXPECT_EQ(run_step(ctx(), meshes, slot).uploaded, 12u);
    EXPECT_EQ(meshes.queue.front().key, (world::ChunkKey{12, 0}));
    EXPECT_EQ(meshes.chunks.size(), 12u);
    EXPECT_EQ(run_step(ctx(), meshes, slot).uploaded, 8u);
    EXPECT_TRUE(meshes.queue.empty());

    // The drain flag lifts the count limit once.
    for (int i = 0; i < 20; ++i)
        meshes.queue.push_back(mesh_of_size({i, 1}, 240));
    meshes.drain_once = true;
    EXPECT_EQ(run_step(ctx(), meshes, slot).uploaded, 20u);
    EXPECT_FALSE(meshes.drain_once);

    // Two 5 MiB meshes: the second waits at the head of the queue for the next frame.
    meshes.queue.push_back(mesh_of_size({0, 2}, 5 * MiB));
    meshes.queue.push_back(mesh_of_size({1, 2}, 5 * MiB));
    meshes.queue.push_back(mesh_of_size({2, 2}, 240));
    EXPECT_EQ(run_step(ctx(), meshes, slot).uploaded, 1u);
    EXPECT_EQ(meshes.queue.front().key, (world::ChunkKey{1, 2}));
    EXPECT_EQ(run_step(ctx(), meshes, slot).uploaded, 2u);

    // A 9 MiB mesh gets a staging buffer of its own, released with the frame slot.
    const QueuedChunkMesh big = mesh_of_size({0, 3}, 9 * MiB);
    std::vector<uint8_t> expected;
    pack_chunk_mesh(big, expected);
    meshes.queue.push_back(big);
    const std::size_t released_before = slot.release.size();
    const UploadStep step = run_step(ctx(), meshes, slot);
    EXPECT_EQ(step.uploaded, 1u);
    EXPECT_EQ(step.own_staging, 1u);
    EXPECT_EQ(meshes.staged, 0u);
    EXPECT_EQ(slot.release.size(), released_before + 1);
    EXPECT_EQ(read_back(ctx(), *meshes.chunks.at({0, 3}).buffer, expected.size()), expected);
    // Packed by a worker, it goes to a staging buffer of its own just the same.
    QueuedChunkMesh big_packed = big;
    pack_built_chunk(big_packed.mesh);
    meshes.queue.push_back(std::move(big_packed));
    EXPECT_EQ(run_step(ctx(), meshes, slot).own_staging, 1u);
    EXPECT_EQ(read_back(ctx(), *meshes.chunks.at({0, 3}).buffer, expected.size()), expected);

    // An empty mesh gets an entry but no buffer.
    meshes.queue.push_back(QueuedChunkMesh{{5, 5}, {}});
    run_step(ctx(), meshes, slot);
    EXPECT_FALSE(meshes.chunks.at({5, 5}).buffer.has_value());

    release_all(ctx(), meshes, slot);
}

// Per direction and plane: the area its triangles cover, their bounds in the plane and the sign
// of their winding against the direction's normal (+1 all agree, -1 all the other way, 0 mixed).
struct CasterPlane {
    double area = 0.0;
    std::array<float, 4> bounds{1e9f, 1e9f, -1e9f, -1e9f};
    int facing = 2;
    friend bool operator==(const CasterPlane&, const CasterPlane&) = default;
};
using CasterPlanes = std::map<std::pair<int, float>, CasterPlane>;

CasterPlanes caster_planes(const world::MeshBuffers& m, const world::FaceStarts& starts) {
    CasterPlanes out;
    for (int j = 0; j < 6; ++j) {
        const int axis = j / 2, au = axis == 0 ? 1 : 0, av = axis == 2 ? 1 : 2;
        for (uint32_t t = starts[size_t(j)]; t + 3 <= starts[size_t(j) + 1]; t += 3) {
            std::array<glm::vec3, 3> c;
            for (int k = 0; k < 3; ++k) {
                const MeshVertex& v = m.vertices[m.indices[t + uint32_t(k)]];
                c[size_t(k)] = {v.x, v.y, v.z};
            }
            const glm::vec3 n = glm::cross(c[1] - c[0], c[2] - c[0]);
            CasterPlane& p = out[{j, c[0][axis]}];
            p.area += std::abs(double(n[axis])) / 2.0;
            const int sign = (n[axis] > 0.0f) == (j % 2 == 1) ? 1 : -1;
            p.facing = p.facing == 2 || p.facing == sign ? sign : 0;
            for (const glm::vec3& q : c) {
                p.bounds[0] = std::min(p.bounds[0], q[au]), p.bounds[1] = std::min(p.bounds[1], q[av]);
                p.bounds[2] = std::max(p.bounds[2], q[au]), p.bounds[3] = std::max(p.bounds[3], q[av]);
            }
        }
    }
    return out;
}

// The chunks the packing tests share: flat ground with a stone post, a forest and hills.
struct PackedCase {
    const char* name;
    world::Chunk chunk;
    int32_t cx, cz;
};
std::vector<PackedCase> packed_cases(uint64_t seed) {
    world::Chunk flat{world::ChunkKey{0, 0}};
    for (int32_t z = -1; z <= 24; ++z)
        for (int32_t x = -1; x <= 24; ++x)
            for (int32_t y = 0; y <= 10; ++y)
                flat.set_block({x, y, z}, y == 10 ? world::Block::Grass : world::Block::Dirt);
    for (int32_t y = 11; y <= 14; ++y)
        flat.set_block({5, y, 7}, world::Block::Stone);
    std::vector<PackedCase> cases;
    cases.push_back({"flat ground with a post", flat, 0, 0});
    cases.push_back({"forest", world::generate_chunk(seed, world::ForestGenerator::Models, 2, -1), 2, -1});
    cases.push_back({"hills", world::generate_chunk(seed, world::ForestGenerator::Models, -3, 4), -3, 4});
    return cases;
}

// The shadow maps' caster mesh covers each direction's planes exactly as the terrain does, winds as
// it does, keeps the solid mesh as it is, and takes fewer triangles.
TEST(CasterMesh, MergedFacesCoverWhatTheTerrainCovers) {
    constexpr uint64_t kCasterSeed = 31'337;
    const std::vector<PackedCase> cases = packed_cases(kCasterSeed);
    for (const PackedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const world::BuiltChunk built = world::build_chunk(kCasterSeed, c.cx, c.cz, c.chunk);
        world::FaceStarts starts{};
        const world::MeshBuffers caster = merge_caster_faces(built.terrain, built.face_starts, starts);
        ASSERT_GT(built.face_starts[6], 0u);
        EXPECT_EQ(caster_planes(caster, starts), caster_planes(built.terrain, built.face_starts));
        // The solid mesh follows unchanged.
        const uint32_t solid = uint32_t(built.terrain.indices.size()) - built.face_starts[6];
        ASSERT_EQ(caster.indices.size() - starts[6], solid);
        for (uint32_t i = 0; i < solid; ++i) {
            const MeshVertex& a = built.terrain.vertices[built.terrain.indices[built.face_starts[6] + i]];
            const MeshVertex& b = caster.vertices[caster.indices[starts[6] + i]];
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
        }
        EXPECT_LT(starts[6], built.face_starts[6]);
    }
    // The flat ground's top is one plane of 24 × 24 blocks less the post's foot: five rectangles
    // (four about the foot, one atop the post) where the terrain, split by shade, has 13.
    const world::BuiltChunk built = world::build_chunk(kCasterSeed, 0, 0, cases[0].chunk);
    world::FaceStarts starts{};
    const world::MeshBuffers caster = merge_caster_faces(built.terrain, built.face_starts, starts);
    EXPECT_LE(starts[4] - starts[3], 6u * 5) << built.face_starts[4] - built.face_starts[3];
}

// Each direction merges its own faces only: a direction with fewer faces than the one merged
// before it (the -x faces at x = 3 and x = 5, then one +x face at x = 5 elsewhere in that plane)
// keeps exactly its own cover and gains nothing of the other's.
TEST(CasterMesh, EachDirectionMergesOnlyItsOwnFaces) {
    world::MeshBuffers m;
    auto quad = [&](float x, float y0, float z0) {
        const auto b = static_cast<uint32_t>(m.vertices.size());
        for (const auto& [dy, dz] : {std::pair{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}}) {
            MeshVertex v;
            v.x = x, v.y = y0 + dy, v.z = z0 + dz, v.tile = 1;
            m.vertices.push_back(v);
        }
        for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u})
            m.indices.push_back(b + k);
    };
    quad(3.0f, 0.0f, 0.0f);
    quad(5.0f, 0.0f, 0.0f);
    quad(5.0f, 4.0f, 4.0f);
    const world::FaceStarts starts{0, 12, 18, 18, 18, 18, 18};
    world::FaceStarts merged{};
    const world::MeshBuffers caster = merge_caster_faces(m, starts, merged);
    EXPECT_EQ(merged, starts);
    const CasterPlanes planes = caster_planes(caster, merged);
    EXPECT_EQ(planes, caster_planes(m, starts));
    ASSERT_EQ(planes.count({1, 5.0f}), 1u);
    EXPECT_EQ(planes.at({1, 5.0f}).area, 1.0);
    EXPECT_EQ(planes.at({1, 5.0f}).bounds, (std::array<float, 4>{4.0f, 4.0f, 5.0f, 5.0f}));
}

// The packed terrain draws each whole-block face corner that faces in a plane share from one
// vertex: every index still draws the joined faces' corner (the same place, normal, material and
// light), its texture coordinates moved by whole tiles alike over each triangle, so the repeating
// tile sampler shows the same picture.
TEST(ChunkPacking, TerrainFacesShareTheirCornersAndDrawTheSameTriangles) {
    constexpr uint64_t kSeed = 31'337;
    const std::vector<PackedCase> cases = packed_cases(kSeed);
    for (const PackedCase& c : cases) {
        SCOPED_TRACE(c.name);
        QueuedChunkMesh q;
        q.key = {c.cx, c.cz};
        q.mesh = world::build_chunk(kSeed, c.cx, c.cz, c.chunk);
        TerrainFaces faces;
        const world::MeshBuffers mesher =
            join_terrain_faces(q.mesh.terrain, q.mesh.face_starts, q.mesh.face_slices, faces);
        std::vector<uint8_t> bytes;
        const PackedChunkMesh p = pack_chunk_mesh(q, bytes);
        EXPECT_EQ(bytes.size(), chunk_image_size(q));
        const DrawRange& r = p.ranges[0];
        ASSERT_EQ(r.index_count, mesher.indices.size());
        const uint64_t vertices = (r.index_offset - r.vertex_offset) / sizeof(TerrainVertex);
        EXPECT_LT(vertices, mesher.vertices.size());
        // Each direction's faces share corners, whichever two axes their plane spans.
        const auto packed_index = [&](uint32_t i) {
            return r.index_type == VK_INDEX_TYPE_UINT16
                       ? uint32_t(read_at<uint16_t>(bytes, r.index_offset + 2 * i))
                       : read_at<uint32_t>(bytes, r.index_offset + 4 * i);
        };
        for (size_t j = 0; j < 6; ++j) {
            std::set<uint32_t> before, after;
            for (uint32_t i = faces.starts[j]; i < faces.starts[j + 1]; ++i) {
                before.insert(mesher.indices[i]);
                after.insert(packed_index(i));
            }
            if (before.size() >= 32) {
                EXPECT_LT(after.size(), before.size()) << "direction " << j;
            }
        }
        for (uint32_t i = 0; i + 3 <= r.index_count; i += 3) {
            int32_t shift[2] = {0, 0};
            for (uint32_t k = 0; k < 3; ++k) {
                const uint32_t at = packed_index(i + k);
                ASSERT_LT(at, vertices);
                const TerrainVertex got =
                    read_at<TerrainVertex>(bytes, r.vertex_offset + sizeof(TerrainVertex) * at);
                const TerrainVertex want = pack_terrain_vertex(mesher.vertices[mesher.indices[i + k]]);
                ASSERT_EQ(got.position, want.position) << i + k;
                ASSERT_EQ(got.normal, want.normal) << i + k;
                ASSERT_EQ(got.ao, want.ao) << i + k;
                for (int a = 0; a < 2; ++a) {
                    const int32_t d = int32_t(got.uv[size_t(a)]) - int32_t(want.uv[size_t(a)]);
                    ASSERT_EQ(d % 512, 0) << i + k;
                    if (k == 0) shift[a] = d;
                    ASSERT_EQ(d, shift[a]) << "triangle " << i / 3;
                }
            }
        }
    }
}

// Faces that meet at a corner in a plane draw it from one vertex: the flat ground with its post
// (its top in several faces split by shade, the post's sides in planes across x and across z)
// packs its whole-block faces' vertices with distinct bytes. A corner place is matched against its
// first vertex only, so where that one is shaded apart, two later equal ones may both stay: two
// such repeats by the post's foot, no more.
TEST(ChunkPacking, FacesInAPlaneDrawEachSharedCornerOnce) {
    constexpr uint64_t kSeed = 31'337;
    const PackedCase c = packed_cases(kSeed)[0];
    QueuedChunkMesh q;
    q.key = {c.cx, c.cz};
    q.mesh = world::build_chunk(kSeed, c.cx, c.cz, c.chunk);
    std::vector<uint8_t> bytes;
    TerrainFaces faces;
    const PackedChunkMesh p = pack_chunk_mesh(q, bytes, &faces);
    const DrawRange& r = p.ranges[0];
    std::set<uint32_t> used;
    for (uint32_t i = 0; i < faces.starts[6]; ++i)
        used.insert(r.index_type == VK_INDEX_TYPE_UINT16 ? read_at<uint16_t>(bytes, r.index_offset + 2 * i)
                                                         : read_at<uint32_t>(bytes, r.index_offset + 4 * i));
    std::set<std::vector<uint8_t>> distinct;
    for (uint32_t at : used) {
        const auto* v = bytes.data() + r.vertex_offset + sizeof(TerrainVertex) * at;
        distinct.insert(std::vector<uint8_t>(v, v + sizeof(TerrainVertex)));
    }
    ASSERT_GT(used.size(), 16u);
    EXPECT_LE(used.size() - distinct.size(), 2u) << used.size();
}

// --- Joined faces ---

// The values a fragment of a terrain face interpolates, by corner: shade, sky and depth as the
// vertex stage unpacks the light, and the texture coordinates.
std::array<double, 5> face_inputs(const MeshVertex& v) {
    const uint32_t w = uint32_t(-v.value) - 1u;
    return {double(w & 255u), double((w >> 8) & 255u), double(w >> 16), double(v.u), double(v.v)};
}

// What each direction's faces draw at one point inside every block face of the chunk: how many
// triangles cover it, their material and the values they interpolate there (texture coordinates
// modulo whole tiles, which the repeating sampler shows alike).
struct FacePoint {
    int covers = 0;
    uint32_t tile = 0;
    std::array<double, 5> inputs{};
};
using FacePoints = std::map<std::array<int32_t, 4>, FacePoint>;

FacePoints face_points(const world::MeshBuffers& m, const world::FaceStarts& starts) {
    FacePoints out;
    for (int j = 0; j < 6; ++j) {
        const int axis = j / 2, au = axis == 0 ? 1 : 0, av = axis == 2 ? 1 : 2;
        for (uint32_t t = starts[size_t(j)]; t + 3 <= starts[size_t(j) + 1]; t += 3) {
            std::array<const MeshVertex*, 3> c{};
            std::array<std::array<double, 2>, 3> p{};
            for (size_t k = 0; k < 3; ++k) {
                c[k] = &m.vertices[m.indices[t + k]];
                const float at[3] = {c[k]->x, c[k]->y, c[k]->z};
                p[k] = {at[au], at[av]};
            }
            const double area =
                (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[1][1] - p[0][1]) * (p[2][0] - p[0][0]);
            if (area == 0.0) continue;
            const float plane = axis == 0 ? c[0]->x : axis == 1 ? c[0]->y : c[0]->z;
            const auto lo = [&](int a) { return int32_t(std::floor(std::min({p[0][a], p[1][a], p[2][a]}))); };
            const auto hi = [&](int a) { return int32_t(std::ceil(std::max({p[0][a], p[1][a], p[2][a]}))); };
            for (int32_t v = lo(1); v < hi(1); ++v)
                for (int32_t u = lo(0); u < hi(0); ++u) {
                    const std::array<double, 2> s{u + 0.37, v + 0.61};
                    std::array<double, 3> b{};
                    for (size_t k = 0; k < 3; ++k) {
                        const auto& e0 = p[(k + 1) % 3];
                        const auto& e1 = p[(k + 2) % 3];
                        b[k] = ((e1[0] - e0[0]) * (s[1] - e0[1]) - (e1[1] - e0[1]) * (s[0] - e0[0])) / area;
                    }
                    if (b[0] < 0.0 || b[1] < 0.0 || b[2] < 0.0) continue;
                    FacePoint& f = out[{j, int32_t(plane), u, v}];
                    ++f.covers;
                    f.tile = c[0]->tile;
                    for (size_t i = 0; i < 5; ++i) {
                        double x = 0.0;
                        for (size_t k = 0; k < 3; ++k)
                            x += b[k] * face_inputs(*c[k])[i];
                        f.inputs[i] = i >= 3 ? x - std::floor(x) : x;
                    }
                }
        }
    }
    return out;
}

// Each place where a corner of the faces stands strictly inside an edge of their triangles, on the
// block grid: where a gap can open between two faces.
std::set<std::array<int32_t, 3>> corners_inside_edges(const world::MeshBuffers& m, uint32_t faces) {
    std::set<std::array<int32_t, 3>> corners;
    const auto grid = [](const MeshVertex& v) {
        return v.x == std::floor(v.x) && v.y == std::floor(v.y) && v.z == std::floor(v.z);
    };
    for (const uint32_t i : m.indices)
        if (grid(m.vertices[i]))
            corners.insert({int32_t(m.vertices[i].x), int32_t(m.vertices[i].y), int32_t(m.vertices[i].z)});
    std::set<std::array<int32_t, 3>> out;
    for (uint32_t t = 0; t + 3 <= faces; t += 3)
        for (uint32_t k = 0; k < 3; ++k) {
            const MeshVertex& a = m.vertices[m.indices[t + k]];
            const MeshVertex& b = m.vertices[m.indices[t + (k + 1) % 3]];
            if (!grid(a) || !grid(b)) continue;
            const std::array<int32_t, 3> d{int32_t(b.x - a.x), int32_t(b.y - a.y), int32_t(b.z - a.z)};
            const int32_t g = std::gcd(std::gcd(std::abs(d[0]), std::abs(d[1])), std::abs(d[2]));
            for (int32_t s = 1; s < g; ++s) {
                const std::array<int32_t, 3> p{int32_t(a.x) + d[0] / g * s, int32_t(a.y) + d[1] / g * s,
                                               int32_t(a.z) + d[2] / g * s};
                if (corners.count(p)) out.insert(p);
            }
        }
    return out;
}

// On real chunks the joined faces draw what the mesher's faces draw at every block face (one
// cover, the same material, shade, sky, depth and texture), each slice keeps its plane and its
// box, no corner comes to stand inside an edge where none stood before, and there are fewer
// triangles.
TEST(FaceJoin, JoinedFacesDrawTheSamePictureWithFewerTriangles) {
    constexpr uint64_t kSeed = 31'337;
    uint64_t joined_indices = 0, mesher_indices = 0;
    for (const PackedCase& c : packed_cases(kSeed)) {
        SCOPED_TRACE(c.name);
        const world::BuiltChunk built = world::build_chunk(kSeed, c.cx, c.cz, c.chunk);
        TerrainFaces faces;
        const world::MeshBuffers joined =
            join_terrain_faces(built.terrain, built.face_starts, built.face_slices, faces);
        const FacePoints want = face_points(built.terrain, built.face_starts);
        const FacePoints got = face_points(joined, faces.starts);
        ASSERT_EQ(got.size(), want.size());
        for (const auto& [at, w] : want) {
            const auto it = got.find(at);
            ASSERT_NE(it, got.end()) << at[0] << " " << at[1] << " " << at[2] << " " << at[3];
            const FacePoint& g = it->second;
            ASSERT_EQ(w.covers, 1);
            ASSERT_EQ(g.covers, 1) << at[0] << " " << at[1] << " " << at[2] << " " << at[3];
            ASSERT_EQ(g.tile, w.tile);
            for (size_t i = 0; i < 5; ++i)
                ASSERT_NEAR(g.inputs[i], w.inputs[i], 1e-6)
                    << i << " at " << at[0] << " " << at[2] << " " << at[3];
        }
        // Every triangle of a joined face winds as the mesher's faces of its plane do, so none is
        // culled as facing away.
        const CasterPlanes joined_planes = caster_planes(joined, faces.starts);
        for (const auto& [plane, p] : caster_planes(built.terrain, built.face_starts)) {
            ASSERT_TRUE(joined_planes.contains(plane)) << plane.first << " " << plane.second;
            EXPECT_EQ(joined_planes.at(plane).facing, p.facing) << plane.first << " " << plane.second;
        }
        // The slices keep their planes and the boxes of their faces.
        for (size_t j = 0; j < 6; ++j) {
            ASSERT_EQ(faces.slices[j].size(), built.face_slices[j].size());
            for (size_t k = 0; k < faces.slices[j].size(); ++k) {
                EXPECT_EQ(faces.slices[j][k].plane, built.face_slices[j][k].plane);
                const auto box = [&](const world::MeshBuffers& m, const world::FaceStarts& s,
                                     const world::FaceSlices& l) {
                    Box3 b = empty_box();
                    const uint32_t end = k + 1 < l[j].size() ? l[j][k + 1].first : s[j + 1];
                    for (uint32_t i = l[j][k].first; i < end; ++i) {
                        const MeshVertex& v = m.vertices[m.indices[i]];
                        widen(b, v.x, v.y, v.z);
                    }
                    return b;
                };
                const Box3 a = box(joined, faces.starts, faces.slices);
                const Box3 b = box(built.terrain, built.face_starts, built.face_slices);
                EXPECT_EQ(a.min, b.min) << j << " " << k;
                EXPECT_EQ(a.max, b.max) << j << " " << k;
            }
        }
        // The solid mesh follows as it was.
        const uint32_t solid = uint32_t(built.terrain.indices.size()) - built.face_starts[6];
        ASSERT_EQ(joined.indices.size() - faces.starts[6], solid);
        for (uint32_t i = 0; i < solid; ++i) {
            const MeshVertex& a = built.terrain.vertices[built.terrain.indices[built.face_starts[6] + i]];
            const MeshVertex& b = joined.vertices[joined.indices[faces.starts[6] + i]];
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
        }
        const auto before = corners_inside_edges(built.terrain, built.face_starts[6]);
        for (const auto& p : corners_inside_edges(joined, faces.starts[6]))
            EXPECT_TRUE(before.count(p)) << "a new gap at " << p[0] << " " << p[1] << " " << p[2];
        EXPECT_LE(faces.starts[6], built.face_starts[6]);
        joined_indices += faces.starts[6], mesher_indices += built.face_starts[6];
    }
    EXPECT_LT(joined_indices, mesher_indices);
}

// Upward faces in the plane y = 10 laid as the mesher lays them: corner k at (x, z) + (0, 0),
// (w, 0), (w, h), (0, h) with texture coordinates from 0, each corner's light its own.
struct UpFaces {
    world::MeshBuffers mesh;
    void quad(int32_t x, int32_t z, int32_t w, int32_t h, std::array<float, 4> light, uint32_t tile = 3) {
        const auto b = uint32_t(mesh.vertices.size());
        const std::array<std::array<int32_t, 2>, 4> at{{{0, 0}, {w, 0}, {w, h}, {0, h}}};
        for (size_t k = 0; k < 4; ++k) {
            MeshVertex v;
            v.x = float(x + at[k][0]), v.y = 10.0f, v.z = float(z + at[k][1]);
            v.ny = 1.0f;
            v.u = float(at[k][0]), v.v = float(at[k][1]);
            v.tile = tile;
            v.value = light[k];
            mesh.vertices.push_back(v);
        }
        for (const uint32_t k : {0u, 2u, 1u, 0u, 3u, 2u})
            mesh.indices.push_back(b + k);
    }
    // The terrain of these faces alone: one slice of the upward direction.
    uint32_t joined_triangles() const {
        const auto n = uint32_t(mesh.indices.size());
        const world::FaceStarts starts{0, 0, 0, 0, n, n, n};
        world::FaceSlices slices;
        slices[3] = {{10, 0}};
        TerrainFaces faces;
        const world::MeshBuffers m = join_terrain_faces(mesh, starts, slices, faces);
        EXPECT_EQ(faces.starts[3], 0u);
        EXPECT_EQ(faces.slices[3].size(), 1u);
        EXPECT_EQ(faces.starts[6], m.indices.size());
        // The same picture: each point covered once, with the same values.
        const FacePoints want = face_points(mesh, starts), got = face_points(m, faces.starts);
        EXPECT_EQ(got.size(), want.size());
        for (const auto& [at, w] : want) {
            const auto it = got.find(at);
            if (it == got.end()) {
                ADD_FAILURE() << "nothing drawn at " << at[2] << " " << at[3];
                continue;
            }
            EXPECT_EQ(it->second.covers, w.covers) << at[2] << " " << at[3];
            EXPECT_EQ(it->second.tile, w.tile) << at[2] << " " << at[3];
            for (size_t i = 0; i < 5; ++i)
                EXPECT_NEAR(it->second.inputs[i], w.inputs[i], 1e-6) << at[2] << " " << at[3];
        }
        return faces.starts[4] / 3;
    }
};

// Which faces join: the same material and light on each side of the join, unchanged along it; a
// corner of another face on a joined rim stays a vertex there; the chunk's border keeps all its
// corners; joins stop at 120 blocks.
TEST(FaceJoin, FacesJoinWhereTheirLightIsUnchangedAlongTheJoin) {
    const float a = -1'000.0f, b = -2'000.0f;
    // light changing across z only, across x only, and one dark corner
    const std::array<float, 4> along_x{a, a, b, b}, along_z{a, b, b, a}, bent{a, a, a, b}, even{a, a, a, a};
    struct Case {
        const char* name;
        std::function<void(UpFaces&)> lay;
        uint32_t triangles;
    };
    const Case cases[] = {
        {"a row along x whose light changes across z",
         [&](UpFaces& f) {
             for (int x = 0; x < 3; ++x)
                 f.quad(x, 5, 1, 1, along_x);
         },
         2},
        {"a row along z whose light changes across x",
         [&](UpFaces& f) {
             for (int z = 5; z < 9; ++z)
                 f.quad(2, z, 1, 1, along_z);
         },
         2},
        {"light that changes along the row",
         [&](UpFaces& f) {
             for (int x = 0; x < 3; ++x)
                 f.quad(x, 5, 1, 1, along_z);
         },
         6},
        {"a bent corner",
         [&](UpFaces& f) {
             f.quad(0, 5, 1, 1, along_x);
             f.quad(1, 5, 1, 1, bent);
         },
         4},
        {"another material",
         [&](UpFaces& f) {
             f.quad(0, 5, 1, 1, along_x);
             f.quad(1, 5, 1, 1, along_x, 4);
         },
         4},
        {"other light",
         [&](UpFaces& f) {
             f.quad(0, 5, 1, 1, along_x);
             f.quad(1, 5, 1, 1, {a, a, a - 1, a - 1});
         },
         4},
        {"a gap between them",
         [&](UpFaces& f) {
             f.quad(0, 5, 1, 1, along_x);
             f.quad(2, 5, 1, 1, along_x);
         },
         4},
        {"offset rows",
         [&](UpFaces& f) {
             f.quad(0, 5, 1, 1, even);
             f.quad(1, 5, 1, 2, even);
         },
         4},
        {"even light joins both ways",
         [&](UpFaces& f) {
             for (int z = 5; z < 7; ++z)
                 for (int x = 2; x < 4; ++x)
                     f.quad(x, z, 1, 1, even);
         },
         2},
        // The strip keeps the two corners of the face against its middle: two triangles on its far
        // side, four on its near side, and the face's own two.
        {"a face against the middle of a strip",
         [&](UpFaces& f) {
             for (int x = 0; x < 3; ++x)
                 f.quad(x, 5, 1, 1, along_x);
             f.quad(1, 6, 1, 1, even, 4);
         },
         6},
        // Even light with corners kept on all four sides: a fan from inside to its twelve rim points.
        {"a square ringed by other faces",
         [&](UpFaces& f) {
             for (int z = 5; z < 8; ++z)
                 for (int x = 1; x < 4; ++x)
                     f.quad(x, z, 1, 1, even);
             f.quad(2, 4, 1, 1, even, 4), f.quad(2, 8, 1, 1, even, 4), f.quad(0, 6, 1, 1, even, 4),
                 f.quad(4, 6, 1, 1, even, 4);
         },
         12 + 8},
        // Along the chunk's border (z = 0) the next chunk's corners are not known: all are kept.
        {"a strip along the chunk's border",
         [&](UpFaces& f) {
             for (int x = 0; x < 3; ++x)
                 f.quad(x, 0, 1, 1, along_x);
         },
         4},
        {"a strip across the chunk's border",
         [&](UpFaces& f) {
             for (int x = 23; x < 26; ++x)
                 f.quad(x, 5, 1, 1, along_x);
         },
         2},
        {"121 blocks",
         [&](UpFaces& f) {
             for (int x = 0; x < 121; ++x)
                 f.quad(x, 5, 1, 1, along_x);
         },
         4},
        {"120 blocks",
         [&](UpFaces& f) {
             for (int x = 0; x < 120; ++x)
                 f.quad(x, 5, 1, 1, along_x);
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpFaces f;
        c.lay(f);
        EXPECT_EQ(f.joined_triangles(), c.triangles);
    }
}

// Each slice of the packed terrain comes in runs of triangles of one square of its plane, each run
// with the box of its triangles: the runs cover the slice in order, a square's faces lie together
// (on the flat ground, where nothing joins, one run a square), and a slice whose indices leave the
// image has none. The runs come in blocks of the squares of one larger square, each block with the
// box of its runs, and a block's faces lie together too; a slice of one block has none. A resident
// chunk keeps them for as long as it shows, so they come without spare room.
TEST(ChunkPacking, EachSliceComesInRunsOfOneSquareOfItsPlane) {
    constexpr uint64_t kSeed = 31'337;
    for (const PackedCase& c : packed_cases(kSeed)) {
        SCOPED_TRACE(c.name);
        QueuedChunkMesh q;
        q.key = {c.cx, c.cz};
        q.mesh = world::build_chunk(kSeed, c.cx, c.cz, c.chunk);
        std::vector<uint8_t> image;
        TerrainFaces faces;
        const PackedChunkMesh p = pack_chunk_mesh(q, image, &faces);
        const world::MeshBuffers joined =
            join_terrain_faces(q.mesh.terrain, q.mesh.face_starts, q.mesh.face_slices, faces);
        const SliceGroups groups = face_slice_groups(image, p.ranges[0], faces.starts, faces.slices);
        size_t runs = 0, squares = 0, blocks = 0, block_squares = 0;
        for (size_t j = 0; j < 6; ++j) {
            const int axis = int(j) / 2, au = axis == 0 ? 2 : 0, av = axis == 1 ? 2 : 1;
            const auto& list = faces.slices[j];
            EXPECT_EQ(groups.groups[j].capacity(), groups.groups[j].size()) << j;
            EXPECT_EQ(groups.blocks[j].capacity(), groups.blocks[j].size()) << j;
            EXPECT_EQ(groups.slice_first[j].capacity(), groups.slice_first[j].size()) << j;
            EXPECT_EQ(groups.slice_blocks[j].capacity(), groups.slice_blocks[j].size()) << j;
            ASSERT_EQ(groups.slice_first[j].size(), list.size() + 1);
            for (size_t k = 0; k < list.size(); ++k) {
                const uint32_t end = k + 1 < list.size() ? list[k + 1].first : faces.starts[j + 1];
                const uint32_t g0 = groups.slice_first[j][k], g1 = groups.slice_first[j][k + 1];
                ASSERT_LT(g0, g1) << j << " " << k;
                EXPECT_EQ(groups.groups[j][g0].first, list[k].first);
                std::set<std::pair<int, int>> seen;
                std::vector<std::pair<int, int>> square_of;
                for (uint32_t g = g0; g < g1; ++g) {
                    const uint32_t group_end = g + 1 < g1 ? groups.groups[j][g + 1].first : end;
                    ASSERT_LT(groups.groups[j][g].first, group_end);
                    Box3 box = empty_box();
                    std::optional<std::pair<int, int>> square;
                    for (uint32_t t = groups.groups[j][g].first; t < group_end; t += 3) {
                        std::array<float, 3> low{1e9f, 1e9f, 1e9f};
                        for (uint32_t i = t; i < t + 3; ++i) {
                            const MeshVertex& v = joined.vertices[joined.indices[i]];
                            widen(box, v.x, v.y, v.z);
                            low = {std::min(low[0], v.x), std::min(low[1], v.y), std::min(low[2], v.z)};
                        }
                        const std::pair<int, int> at{
                            int(std::floor(low[size_t(au)] / float(kFaceGroupSide))),
                            int(std::floor(low[size_t(av)] / float(kFaceGroupSide)))};
                        if (!square) square = at;
                        ASSERT_EQ(at, *square) << "triangle " << t << " of run " << g;
                    }
                    EXPECT_EQ(groups.groups[j][g].box.min, box.min);
                    EXPECT_EQ(groups.groups[j][g].box.max, box.max);
                    seen.insert(*square);
                    square_of.push_back(*square);
                }
                runs += g1 - g0, squares += seen.size();

                // The blocks of the slice: runs of whole groups from the slice's first on, each of
                // one block's squares, with the box of its groups.
                ASSERT_EQ(groups.slice_blocks[j].size(), list.size() + 1);
                const uint32_t b0 = groups.slice_blocks[j][k], b1 = groups.slice_blocks[j][k + 1];
                ASSERT_NE(b1 - b0, 1u) << "a lone block in slice " << k << " of direction " << j;
                const auto block_key = [&](uint32_t g) {
                    constexpr int per = kFaceBlockSide / kFaceGroupSide;
                    const std::pair<int, int>& sq = square_of[g - g0];
                    return std::pair<int, int>{int(std::floor(float(sq.first) / per)),
                                               int(std::floor(float(sq.second) / per))};
                };
                std::set<std::pair<int, int>> keys;
                for (uint32_t g = g0; g < g1; ++g)
                    keys.insert(block_key(g));
                if (b1 == b0) EXPECT_EQ(keys.size(), 1u) << "slice " << k << " of direction " << j;
                for (uint32_t b = b0; b < b1; ++b) {
                    const FaceBlock& block = groups.blocks[j][b];
                    const uint32_t ga = block.group, gb = b + 1 < b1 ? groups.blocks[j][b + 1].group : g1;
                    if (b == b0) EXPECT_EQ(ga, g0);
                    ASSERT_LT(ga, gb) << "block " << b;
                    ASSERT_LE(gb, g1) << "block " << b;
                    Box3 box = empty_box();
                    for (uint32_t g = ga; g < gb; ++g) {
                        EXPECT_EQ(block_key(g), block_key(ga)) << "run " << g << " of block " << b;
                        const Box3& run = groups.groups[j][g].box;
                        widen(box, run.min[0], run.min[1], run.min[2]);
                        widen(box, run.max[0], run.max[1], run.max[2]);
                    }
                    EXPECT_EQ(block.box.min, box.min) << "block " << b;
                    EXPECT_EQ(block.box.max, box.max) << "block " << b;
                }
                blocks += b1 - b0, block_squares += b1 == b0 ? 0 : keys.size();
            }
        }
        if (std::string(c.name) == "flat ground with a post") EXPECT_EQ(runs, squares);
        // Elsewhere only a joined quad that crosses a square's side splits a run (a slice left in
        // the mesher's row order would split every row at each square's side).
        EXPECT_LE(runs, squares + squares / 50);
        EXPECT_LE(blocks, block_squares + block_squares / 50);
        EXPECT_GT(blocks, 0u);
        // Cut short of the terrain's indices, the image gives no runs.
        const std::vector<uint8_t> cut(image.begin(),
                                       image.begin() + std::ptrdiff_t(p.ranges[0].index_offset + 2));
        const SliceGroups none = face_slice_groups(cut, p.ranges[0], faces.starts, faces.slices);
        for (size_t j = 0; j < 6; ++j) {
            EXPECT_TRUE(none.groups[j].empty());
            EXPECT_TRUE(none.blocks[j].empty());
        }
    }
}

TEST(SplitMesh, HeadAndTailDrawTheirOwnIndicesOrNothing) {
    struct Case {
        uint32_t count, tail;
        std::optional<IndexSpan> head, rest;
    };
    const Case cases[] = {
        {300, 0, IndexSpan{0, 300}, std::nullopt},   {300, 60, IndexSpan{0, 240}, IndexSpan{240, 60}},
        {300, 300, std::nullopt, IndexSpan{0, 300}}, {0, 0, std::nullopt, std::nullopt},
        {90, 120, std::nullopt, IndexSpan{0, 90}},  // a tail past the range is the whole range
    };
    for (const Case& c : cases) {
        DrawRange r;
        r.index_count = c.count;
        r.split_count = c.tail;
        EXPECT_EQ(split_mesh_head(r), c.head) << c.count << " indices, tail " << c.tail;
        EXPECT_EQ(split_mesh_tail(r), c.rest) << c.count << " indices, tail " << c.tail;
    }
}

// Each cell's level errors are its own blades' and no neighbour's: still upright stems, whose
// errors are their outline's and grow with their width, a narrow one in cell 0 before a wide one in
// cell 1; the cells between hold none.
TEST(ChunkPacking, PlantLevelErrorsAreEachCellsOwn) {
    QueuedChunkMesh q;
    world::MeshBuffers& plants = q.mesh.decoration;
    const struct {
        world::PlantPoint foot;
        float width;
        uint32_t cell;
    } stems[] = {
        {{3.5f, 70.0f, 4.5f}, 0.5f, 0}, {{12.5f, 70.0f, 4.5f}, 1.0f, 1}, {{12.5f, 70.0f, 12.5f}, 0.25f, 4}};
    for (const auto& s : stems)
        world::add_plant_blade(plants, s.foot, {1.0f, 0.0f, 0.0f}, 1.0f, s.width, 0.0f, 45);
    std::vector<uint8_t> bytes;
    const PackedChunkMesh p = pack_chunk_mesh(q, bytes);
    // A still stem of width 1: its top row against level 1's edge, its middle row against level 2's.
    const double one = 0.46 - 0.77 * (1.0 - 0.31 / 0.57), two = 0.77 - 0.88 * 0.57;
    std::array<std::array<double, 2>, 9> want{};
    for (const auto& s : stems)
        want[s.cell] = {s.width * one, s.width * two};
    for (std::size_t c = 0; c < 9; ++c) {
        EXPECT_NEAR(p.plant_errors[c][0], want[c][0], 1e-5) << c;
        EXPECT_NEAR(p.plant_errors[c][1], want[c][1], 1e-5) << c;
    }
}

}  // namespace
}  // namespace mf::gpu
