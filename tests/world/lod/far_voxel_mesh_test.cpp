#include "world/lod/far_voxel_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <thread>

#include "base/num.h"
#include "surveys/waterfall_probe.h"
#include "world/core/block.h"
#include "world/far/far_shade.h"
#include "world/lod/far_cache.h"
#include "world/mesh/waterfall_mesh.h"
#include "world/seeds/world_kind.h"
#include "world/water/waterfall_sites.h"

namespace mf::world {
namespace {

constexpr uint64_t kSeed = 12345;  // unregistered: an unbounded Biomes world

// Sets the shading rules for one test and puts back the played ones after it.
struct VariantScope {
    explicit VariantScope(FarShadeVariant v) { set_far_shade_variant(v); }
    ~VariantScope() { set_far_shade_variant(FarShadeVariant::Construction); }
};

FarVoxelColumn ground(int16_t height, uint8_t top = 1, uint8_t side = 2) {
    FarVoxelColumn c;
    c.height = height;
    c.top_tile = top;
    c.side_tile = side;
    c.under_tile = 3;
    c.deep_tile = 4;
    return c;
}

FarVoxelTile flat_tile(const FarVoxelKey& key, int16_t height = 64) {
    FarVoxelTile t;
    t.key = key;
    t.columns.assign(kFarColumnCount, ground(height));
    return t;
}

FarVoxelColumn& col(FarVoxelTile& t, int i, int j) {
    return t.columns[static_cast<std::size_t>(i + kFarTileColumns * j)];
}

std::array<uint32_t, 7> counts(const FarVoxelMesh& m) {
    return m.quad_counts;
}

// The quads (first vertex of each) of one face range.
std::vector<uint32_t> quads_of(const FarVoxelMesh& m, int face) {
    std::set<uint32_t> firsts;
    for (uint32_t k = m.face_starts[face]; k < m.face_starts[face + 1]; ++k)
        firsts.insert(m.indices[k] / 4 * 4);
    return {firsts.begin(), firsts.end()};
}

uint32_t shade_bytes(const FarVoxelVertex& v) {
    return static_cast<uint32_t>(-v.packed_shade) - 1;
}

TEST(FarVoxelMesh, AnEmptyTileHasNoGeometryAndTheTileSquareAsBounds) {
    FarVoxelTile t = flat_tile({0, 2, -1});
    t.columns.assign(kFarColumnCount, empty_far_column());
    const FarVoxelMesh m = mesh_far_voxel_tile(t, kSeed, t.key, {});
    EXPECT_TRUE(m.vertices.empty());
    EXPECT_TRUE(m.indices.empty());
    EXPECT_EQ(m.face_starts, (std::array<uint32_t, 7>{}));
    EXPECT_EQ(m.water_range, IndexRange{});
    EXPECT_EQ(m.lowest_top, -3.4028235e38f);
    EXPECT_EQ(m.bounds_min, (std::array<float, 3>{128.0f, 0.0f, -64.0f}));
    EXPECT_EQ(m.bounds_max, (std::array<float, 3>{192.0f, 0.0f, 0.0f}));
}

TEST(FarVoxelMesh, FlatTilesMergeTopsAndSkirtsUpToTheRunLength) {
    struct Case {
        uint8_t lod;
        uint32_t tops;
        uint32_t skirts;
        uint32_t seams;
    };
    // Runs of 8 cells at lod 0, 4 at lods 1..4, 2 at 5, none merged from 6 on. Seam runs stop at
    // chunk borders too: at lod 0 the square 64..128 has the chunk borders 72, 96 and 120, each
    // cut into runs of 4, 8 + 4, 8 + 4 and 4 cells, faced both ways, on both axes; at lod 1
    // (128..256, 5 borders) runs of 16, 16 + 8 blocks …; cells of 16 blocks and more do not tile
    // a chunk and have none.
    for (const Case c : {Case{0, 16, 16, 3 * 6 * 4}, Case{1, 64, 32, 5 * 10 * 4}, Case{4, 64, 32, 0},
                         Case{5, 256, 64, 0}, Case{6, 1024, 128, 0}}) {
        const FarVoxelTile t = flat_tile({c.lod, 1, 1});
        const FarVoxelMesh m = mesh_far_voxel_tile(t, kSeed, t.key, {});
        EXPECT_EQ(counts(m), (std::array<uint32_t, 7>{c.tops, 0, 0, 0, c.skirts, 0, 0})) << int{c.lod};
        uint32_t seam_indices = 0;
        for (const FarSeamRun& r : m.seam_runs)
            seam_indices += r.range.count;
        EXPECT_EQ(seam_indices, 6u * c.seams) << int{c.lod};
        EXPECT_EQ(m.vertices.size(), 4u * (c.tops + c.skirts + c.seams));
        EXPECT_EQ(m.indices.size(), 6u * (c.tops + c.skirts + c.seams));
        EXPECT_EQ(m.face_starts[3], 0u);
        EXPECT_EQ(m.face_starts[4] - m.face_starts[3], 6u * c.tops);
        for (const IndexRange& r : m.skirt_ranges)
            EXPECT_EQ(r.count, 6u * c.skirts / 4);
        EXPECT_EQ(m.lowest_top, 64.0f);
        // Skirts hang one cell below the edge.
        EXPECT_EQ(m.bounds_min[1], 64.0f - static_cast<float>(far_tile_cell(c.lod)));
    }
}

TEST(FarVoxelMesh, VertexRecordsOfAOneCellTop) {
    VariantScope legacy(FarShadeVariant::Legacy);
    FarVoxelTile t = flat_tile({0, 0, 0});
    col(t, 5, 5).height = 70;
    const FarVoxelMesh m = mesh_far_voxel_tile(t, kSeed, t.key, {});
    // The raised column's top: a lone quad at y 70 over x 8..10 (GX = −2, cell 2).
    const FarVoxelVertex* v = nullptr;
    for (const uint32_t q : quads_of(m, 3))
        if (m.vertices[q].position[1] == 70.0f) v = &m.vertices[q];
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v[0].position, (std::array<float, 3>{8.0f, 70.0f, 8.0f}));
    EXPECT_EQ(v[2].position, (std::array<float, 3>{10.0f, 70.0f, 10.0f}));
    EXPECT_EQ(v[0].face_code, 3);
    EXPECT_EQ(v[0].plane_u, 33280);  // low x: +1 half-cell
    EXPECT_EQ(v[1].plane_u, 32256);  // high x: −1 half-cell
    EXPECT_EQ(v[0].plane_v, 33280);
    EXPECT_EQ(v[3].plane_v, 32256);
    EXPECT_EQ(v[0].packed_shade, -8454144.0f);
    // Its four walls of six blocks span three strata without leaves: one banded quad each.
    EXPECT_EQ(m.quad_counts[1], 4u);
    EXPECT_EQ(m.quad_counts[2] + m.quad_counts[3], 0u);
    // Face codes carry the level.
    const FarVoxelTile t3 = flat_tile({3, 0, 0});
    const FarVoxelMesh m3 = mesh_far_voxel_tile(t3, kSeed, t3.key, {});
    EXPECT_EQ(m3.vertices[0].face_code, (3 << 3) | 3);
}

TEST(FarVoxelMesh, TrianglesFaceOutwards) {
    FarVoxelTile t = flat_tile({0, 0, 0});
    col(t, 10, 10).height = 80;
    const FarVoxelMesh m = mesh_far_voxel_tile(t, kSeed, t.key, {});
    constexpr std::array<std::array<float, 3>, 6> kNormals{
        {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}}};
    std::size_t checked = 0;
    for (int f = 0; f < 6; ++f)
        for (uint32_t k = m.face_starts[f]; k < m.face_starts[f + 1]; k += 3) {
            const auto& a = m.vertices[m.indices[k]].position;
            const auto& b = m.vertices[m.indices[k + 1]].position;
            const auto& c = m.vertices[m.indices[k + 2]].position;
            const std::array<float, 3> u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const std::array<float, 3> w{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            const std::array<float, 3> n{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                                         u[0] * w[1] - u[1] * w[0]};
            const float dot = n[0] * kNormals[f][0] + n[1] * kNormals[f][1] + n[2] * kNormals[f][2];
            EXPECT_GT(dot, 0.0f) << "face " << f;
            ++checked;
        }
    EXPECT_GT(checked, 10u);
}

TEST(FarVoxelMesh, WallStrataAndBands) {
    VariantScope legacy(FarShadeVariant::Legacy);
    // One column raised by 1 block: four single stratum-0 walls.
    {
        FarVoxelTile t = flat_tile({0, 0, 0});
        col(t, 10, 10).height = 65;
        const FarVoxelMesh m = mesh_far_voxel_tile(t, kSeed, t.key, {});
        EXPECT_EQ(m.quad_counts[1], 4u);
        EXPECT_EQ(m.quad_counts[2] + m.quad_counts[3], 0u);
    }
    // Raised by 10 blocks without leaves: one banded quad per side, strata depth 1 at the top
    // edge and 81 at the bottom edge, tint carrying the under and deep tiles.
    {
        FarVoxelTile t = flat_tile({0, 0, 0});
        col(t, 10, 10).height = 74;
        const FarVoxelMesh m = mesh_far_voxel_tile(t, kSeed, t.key, {});
        EXPECT_EQ(counts(m)[1], 4u);
        const auto xs = quads_of(m, 0);
        ASSERT_EQ(xs.size(), 1u);
        const FarVoxelVertex* v = &m.vertices[xs[0]];
        EXPECT_EQ(v[0].plane_u, 81);  // bottom edge
        EXPECT_EQ(v[3].plane_u, 1);   // top edge
        EXPECT_EQ(v[0].tile, 2);
        EXPECT_EQ(v[0].tint_r, 3);
        EXPECT_EQ(v[0].tint_g, 4);
        // Legacy: a banded piece shades 0.75 at its bottom, 1 at its top; face 0.55.
        EXPECT_EQ(shade_bytes(v[0]) & 0xFF, 191u);
        EXPECT_EQ(shade_bytes(v[3]) & 0xFF, 255u);
        EXPECT_EQ((shade_bytes(v[0]) >> 8) & 0xFF, 140u);
    }
    // A leaves side tile cuts the wall into its strata; the leaves piece takes the side tint.
    {
        FarVoxelTile t = flat_tile({0, 0, 0});
        FarVoxelColumn& c = col(t, 10, 10);
        c.height = 74;
        c.side_tile = 8;
        c.side_tint = {100, 140, 90};
        const FarVoxelMesh m = mesh_far_voxel_tile(t, kSeed, t.key, {});
        EXPECT_EQ((std::array<uint32_t, 3>{m.quad_counts[1], m.quad_counts[2], m.quad_counts[3]}),
                  (std::array<uint32_t, 3>{4, 4, 4}));
        bool leaves = false;
        for (const uint32_t q : quads_of(m, 0))
            if (m.vertices[q].tile == 8) {
                leaves = true;
                EXPECT_EQ(m.vertices[q].tint_r, 100);
                EXPECT_EQ(m.vertices[q].tint_g, 140);
                EXPECT_EQ(m.vertices[q].plane_u, 0);
            }
        EXPECT_TRUE(leaves);
    }
}

TEST(FarVoxelMesh, WallsOfAStepMergeIntoRuns) {
    // A step of 3 blocks along the whole row j = 16: the +Z walls of row 16 run along x, merged
    // into runs of 8 cells at lod 0 (4 runs), 4 at lod 1 (8 runs).
    for (const auto [lod, runs] : {std::pair<uint8_t, uint32_t>{0, 4}, {1, 8}}) {
        FarVoxelTile t = flat_tile({lod, 0, 0});
        for (int j = 0; j <= 16; ++j)
            for (int i = 0; i < kFarTileColumns; ++i)
                col(t, i, j).height = 67;
        const FarVoxelMesh m = mesh_far_voxel_tile(t, kSeed, t.key, {});
        EXPECT_EQ(quads_of(m, 5).size(), runs) << int{lod};
    }
}

TEST(FarVoxelMesh, AnEmptyNeighbourGetsAWallTwoCellsDeep) {
    VariantScope legacy(FarShadeVariant::Legacy);
    FarVoxelTile t = flat_tile({1, 0, 0});
    col(t, 10, 10) = empty_far_column();
    const FarVoxelMesh m = mesh_far_voxel_tile(t, kSeed, t.key, {});
    // The four neighbours each face the hole with a wall from 64 down to 64 − 2 · 4.
    EXPECT_EQ(m.bounds_min[1], 56.0f);
    EXPECT_GT(m.quad_counts[0], 64u);  // the hole breaks the merged tops
}

TEST(FarVoxelMesh, SolidEditsAboveTheTopRaiseTheColumn) {
    const FarVoxelKey key{0, 0, 0};
    FarVoxelTile t = flat_tile(key);
    const FarVoxelMesh plain = mesh_far_voxel_tile(t, kSeed, key, {});
    // Grid column (5, 5) covers x 8..9 and z 8..9.
    const std::vector<BlockEdit> on_top{{{8, 64, 9}, Block::Stone}};
    const FarVoxelMesh raised = mesh_far_voxel_tile(t, kSeed, key, on_top);
    EXPECT_EQ(raised.bounds_max[1], 65.0f);
    EXPECT_NE(raised.vertices.size(), plain.vertices.size());
    const uint8_t stone_top = static_cast<uint8_t>(block_face_tile(Block::Stone, 1, 1));
    bool found = false;
    for (const uint32_t q : quads_of(raised, 3))
        if (raised.vertices[q].position[1] == 65.0f) {
            found = true;
            EXPECT_EQ(raised.vertices[q].tile, stone_top);
            // Code 1 shading: the canopy and structure word.
            EXPECT_EQ(shade_bytes(raised.vertices[q]) & 0xFFFF, shade_palette()[249]);
        }
    EXPECT_TRUE(found);
    // The shared tile is untouched.
    EXPECT_EQ(col(t, 5, 5).height, 64);

    // Removals, fluids, blocks at or below the top, and blocks outside the grid change nothing.
    const std::vector<BlockEdit> no_change{{{8, 63, 9}, Block::Stone},
                                           {{8, 80, 9}, Block::Air},
                                           {{8, 80, 9}, Block::Water},
                                           {{200, 90, 9}, Block::Stone},
                                           {{8, 90, -40}, Block::Stone}};
    const FarVoxelMesh same = mesh_far_voxel_tile(t, kSeed, key, no_change);
    EXPECT_EQ(same.vertices.size(), plain.vertices.size());
    EXPECT_EQ(same.quad_counts, plain.quad_counts);
    EXPECT_EQ(same.bounds_max, plain.bounds_max);

    // An edit in the border ring changes the inner neighbour's wall but adds no quad of its own.
    col(t, 1, 5).height = 70;
    const FarVoxelMesh before = mesh_far_voxel_tile(t, kSeed, key, {});
    const std::vector<BlockEdit> border{{{-1, 66, 9}, Block::Stone}};  // grid column (0, 5)
    const FarVoxelMesh ring = mesh_far_voxel_tile(t, kSeed, key, border);
    EXPECT_EQ(ring.quad_counts, before.quad_counts);
    EXPECT_EQ(ring.vertices.size(), before.vertices.size());
    auto lowest_minus_x = [](const FarVoxelMesh& mesh) {
        float low = 1e9f;
        for (const uint32_t q : quads_of(mesh, 0))
            low = std::min(low, mesh.vertices[q].position[1]);
        return low;
    };
    EXPECT_EQ(lowest_minus_x(before), 64.0f);
    EXPECT_EQ(lowest_minus_x(ring), 67.0f);
}

TEST(FarVoxelMesh, WaterCells) {
    FarVoxelTile t = flat_tile({0, 0, 0});
    // A sea 20 blocks deep over the whole tile but one island column.
    for (auto& c : t.columns) {
        c.height = 40;
        c.water = 60;
    }
    col(t, 10, 10) = ground(64);
    const FarVoxelMesh m = mesh_far_voxel_tile(t, kSeed, t.key, {});
    ASSERT_GT(m.water_range.count, 0u);
    EXPECT_EQ(m.quad_counts[6] * 6, m.water_range.count);
    bool shore = false;
    for (uint32_t k = m.water_range.start; k < m.water_range.start + m.water_range.count; ++k) {
        const FarVoxelVertex& v = m.vertices[m.indices[k]];
        EXPECT_EQ(v.tile, 20);
        EXPECT_EQ(v.position[1], 60.0f);
        EXPECT_EQ(shade_bytes(v) & 0xFF, 240u);  // deeper than 12: depth byte 240
        if (v.tint_g == 1) shore = true;         // next to the island at lod 0
        EXPECT_TRUE(v.tint_g == 1 || v.tint_g == 4);
    }
    EXPECT_TRUE(shore);

    // Open sea at lod 2: shore 4, openness 255, or 26 for inland water.
    for (const bool inland : {false, true}) {
        FarVoxelTile s = flat_tile({2, 0, 0});
        for (auto& c : s.columns) {
            c.height = 50;
            c.water = 52;
            if (inland) c.flags = kFarInlandWater;
        }
        const FarVoxelMesh w = mesh_far_voxel_tile(s, kSeed, s.key, {});
        ASSERT_GT(w.water_range.count, 0u);
        const FarVoxelVertex& v = w.vertices[w.indices[w.water_range.start]];
        EXPECT_EQ(v.tint_r, inland ? 26 : 255);
        EXPECT_EQ(v.tint_g, 4);
        EXPECT_EQ(shade_bytes(v) & 0xFF, 40u);  // 2 blocks deep
    }
}

// Placed torches and lanterns become one lamp cluster per 8 × 8 group of inner columns, in group
// order; a lamp in the border columns is the neighbouring tile's, and other blocks are no lamps.
TEST(FarVoxelMesh, PlacedLampsBecomeClustersByGroup) {
    for (const uint8_t lod : {uint8_t{0}, uint8_t{2}}) {
        const FarVoxelTile t = flat_tile({lod, 0, 0});
        const int32_t cell = far_tile_cell(lod);
        const auto [ox, oz] = far_voxel_tile_origin(t.key);
        // Column (i, j) of the 34 × 34 grid starts at block (ox + (i − 1)·cell, oz + (j − 1)·cell).
        const auto at = [&](int32_t i, int32_t j, int32_t y, Block b) {
            return BlockEdit{{ox + (i - 1) * cell, y, oz + (j - 1) * cell}, b};
        };
        const std::vector<BlockEdit> edits = {
            at(9, 1, 70, Block::Torch),     // group 1 (second of the first row)
            at(1, 1, 60, Block::Torch),     // group 0
            at(3, 2, 62, Block::Lantern),   // group 0
            at(8, 8, 64, Block::Torch),     // group 0, its last column
            at(0, 5, 60, Block::Torch),     // border: the tile to the west's
            at(33, 5, 60, Block::Torch),    // border: the tile to the east's
            at(5, 5, 61, Block::Stone),     // no lamp
            at(32, 32, 66, Block::Lantern)  // group 15
        };
        const FarVoxelMesh m = mesh_far_voxel_tile(t, kSeed, t.key, edits);
        ASSERT_EQ(m.lamp_clusters.size(), 3u) << int(lod);
        const FarVoxelLampCluster& g0 = m.lamp_clusters[0];
        EXPECT_EQ(g0.count, 3u);
        EXPECT_FLOAT_EQ(
            g0.x, static_cast<float>(ox) + (0.0f + 2.0f + 7.0f) * static_cast<float>(cell) / 3.0f + 0.5f);
        EXPECT_FLOAT_EQ(g0.y, (60.5f + 62.5f + 64.5f) / 3.0f);
        EXPECT_FLOAT_EQ(
            g0.z, static_cast<float>(oz) + (0.0f + 1.0f + 7.0f) * static_cast<float>(cell) / 3.0f + 0.5f);
        const float span = static_cast<float>(7 * cell + 1);
        EXPECT_FLOAT_EQ(g0.radius, 0.5f * std::sqrt(2.0f * span * span));
        EXPECT_EQ(m.lamp_clusters[1].count, 1u);
        EXPECT_FLOAT_EQ(m.lamp_clusters[1].y, 70.5f);
        EXPECT_FLOAT_EQ(m.lamp_clusters[1].radius, 0.5f * std::sqrt(2.0f));
        EXPECT_FLOAT_EQ(m.lamp_clusters[2].x, static_cast<float>(ox + 31 * cell) + 0.5f);
        EXPECT_TRUE(mesh_far_voxel_tile(t, kSeed, t.key, {}).lamp_clusters.empty());
    }
}

TEST(FarVoxelMesh, LavaPoolsAndEdges) {
    FarVoxelTile t = flat_tile({0, 0, 0});
    // A 3 × 3 lava pool at columns 4..6 with its surface above the ground.
    for (int j = 4; j <= 6; ++j)
        for (int i = 4; i <= 6; ++i) {
            FarVoxelColumn& c = col(t, i, j);
            c.height = 60;
            c.water = 63;
            c.flags = kFarLava;
        }
    const auto inner = lava_corner_coverage(t.columns, 5, 5);
    EXPECT_EQ(inner, (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_EQ(lava_corner_coverage(t.columns, 4, 4), (std::array<float, 4>{0.25f, 0.5f, 1.0f, 0.5f}));
    EXPECT_EQ(far_top_cell(t.columns, 4, 4, FarShadeVariant::Construction, 2.0f).state, 0);
    const FarTopCell full = far_top_cell(t.columns, 5, 5, FarShadeVariant::Construction, 2.0f);
    EXPECT_EQ(full, (FarTopCell{1, 63, 68, {128, 128, 128}, 0xFFFF}));

    const FarVoxelMesh m = mesh_far_voxel_tile(t, kSeed, t.key, {});
    ASSERT_EQ(m.lava_pools.size(), 1u);
    const FarVoxelLavaPool& p = m.lava_pools[0];
    EXPECT_FLOAT_EQ(p.x, 9.0f);  // centres 7, 9, 11
    EXPECT_FLOAT_EQ(p.y, 63.5f);
    EXPECT_EQ(p.area, 36u);
    EXPECT_FLOAT_EQ(p.radius, 0.5f * std::sqrt(72.0f));
    // Eight edge quads whose vertex shades are their corner coverages, and one merged full top.
    std::size_t edges = 0;
    for (const uint32_t q : quads_of(m, 3))
        if (m.vertices[q].tile == 68 && m.vertices[q].position[1] == 63.0f) {
            uint32_t low = 255;
            for (uint32_t k = 0; k < 4; ++k)
                low = std::min(low, shade_bytes(m.vertices[q + k]) & 0xFF);
            if (low < 255) ++edges;
        }
    EXPECT_EQ(edges, 8u);
}

// The shore byte of the water quad over the centre of column (i, j), or -1 when none covers it.
int water_shore_at(const FarVoxelMesh& m, const FarVoxelKey& key, int i, int j) {
    const int32_t cell = far_tile_cell(key.lod);
    const auto [ox, oz] = far_voxel_tile_origin(key);
    const float x = static_cast<float>(ox + (i - 1) * cell) + 0.5f * static_cast<float>(cell);
    const float z = static_cast<float>(oz + (j - 1) * cell) + 0.5f * static_cast<float>(cell);
    for (uint32_t k = m.water_range.start; k < m.water_range.start + m.water_range.count; k += 6) {
        const uint32_t q = m.indices[k] / 4 * 4;
        const FarVoxelVertex& a = m.vertices[q];
        const FarVoxelVertex& c = m.vertices[q + 2];
        if (a.position[0] <= x && x <= c.position[0] && a.position[2] <= z && z <= c.position[2])
            return a.tint_g;
    }
    return -1;
}

// A water cell is a shore when a side neighbour is dry land reaching the water level (equal
// counts); empty columns, land below the level and diagonal land make no shore. The shore byte
// grows with the cell up to 4.
TEST(FarVoxelMesh, ShoresComeFromSideNeighboursAtOrAboveTheLevel) {
    struct Neighbour {
        const char* what;
        int i, j;  // the neighbour's column; the water cell tested is (i + 1, j)
        FarVoxelColumn column;
        bool shore;
    };
    FarVoxelColumn empty = empty_far_column();
    FarVoxelColumn below = ground(59);
    const Neighbour cases[] = {
        {"land above the level", 6, 6, ground(64), true},
        {"land at the level", 6, 16, ground(60), true},
        {"land below the level", 6, 26, below, false},
        {"an empty column", 16, 6, empty, false},
    };
    for (const auto [lod, near_byte] : {std::pair<uint8_t, int>{0, 1}, {1, 2}, {2, 4}}) {
        FarVoxelTile t = flat_tile({lod, 0, 0});
        for (auto& c : t.columns) {
            c.height = 40;
            c.water = 60;
        }
        for (const Neighbour& n : cases)
            col(t, n.i, n.j) = n.column;
        // Land touching (26, 26) only at a corner.
        col(t, 25, 25) = ground(64);
        const FarVoxelMesh m = mesh_far_voxel_tile(t, kSeed, t.key, {});
        for (const Neighbour& n : cases)
            EXPECT_EQ(water_shore_at(m, t.key, n.i + 1, n.j), n.shore ? near_byte : 4)
                << n.what << " at lod " << int{lod};
        EXPECT_EQ(water_shore_at(m, t.key, 26, 26), 4) << "diagonal, lod " << int{lod};
        EXPECT_EQ(water_shore_at(m, t.key, 20, 20), 4) << "open water, lod " << int{lod};
    }
}

// Under the Fitted rules an X wall shades its face by the column's slope along z, a Z wall by
// the slope along x: f = ((min(1, max(0.15, 1 − 0.2 s)) − 0.15) / 0.85)²; a banded wall's
// vertices go from g = 1 − 0.3 / (height in cells) at the bottom to 1 at the top.
TEST(FarVoxelMesh, FittedWallsShadeByTheCrossSlope) {
    VariantScope fitted(FarShadeVariant::Fitted);
    FarVoxelTile t = flat_tile({0, 0, 0});
    // A ramp rising 2 blocks per cell along z, flat along x, and one column 20 above its row.
    for (int j = 0; j < kFarTileColumns; ++j)
        for (int i = 0; i < kFarTileColumns; ++i)
            col(t, i, j).height = static_cast<int16_t>(40 + 2 * j);
    col(t, 10, 10).height = 80;
    const FarVoxelMesh m = mesh_far_voxel_tile(t, kSeed, t.key, {});
    // The column's own slopes: along z (62 − 58) / 4 = 1, along x 0.
    struct Side {
        int face;
        uint32_t face_byte;
    };
    for (const Side s : {Side{0, 149}, Side{1, 149}, Side{4, 255}, Side{5, 255}}) {
        const FarVoxelVertex* wall = nullptr;
        for (const uint32_t q : quads_of(m, s.face))
            if (m.vertices[q + 2].position[1] == 80.0f) wall = &m.vertices[q];
        ASSERT_NE(wall, nullptr) << "face " << s.face;
        EXPECT_EQ((shade_bytes(wall[0]) >> 8) & 0xFF, s.face_byte) << "face " << s.face;
    }
    // The X walls stand 20 blocks (10 cells) over the row beside: g = 0.97.
    const auto xs = quads_of(m, 0);
    ASSERT_EQ(xs.size(), 1u);
    EXPECT_EQ(shade_bytes(m.vertices[xs[0]]) & 0xFF, 247u);
    EXPECT_EQ(shade_bytes(m.vertices[xs[0] + 3]) & 0xFF, 255u);
}

// Lava pools gather by groups of 8 × 8 inner columns: two lava columns side by side across a
// group edge are two pools.
TEST(FarVoxelMesh, LavaPoolsSplitAtGroupEdges) {
    FarVoxelTile t = flat_tile({0, 0, 0});
    for (const auto [i, j] : {std::pair{8, 4}, {9, 4}, {4, 16}, {4, 17}}) {
        FarVoxelColumn& c = col(t, i, j);
        c.height = 60;
        c.water = 63;
        c.flags = kFarLava;
    }
    const FarVoxelMesh m = mesh_far_voxel_tile(t, kSeed, t.key, {});
    // Centres of columns 8 and 9: −2 + 8 · 2 + 1 = 15 and 17; rows 4, 16, 17: 7, 31, 33.
    struct Pool {
        float x, z;
    };
    const Pool pools[] = {{15.0f, 7.0f}, {17.0f, 7.0f}, {7.0f, 31.0f}, {7.0f, 33.0f}};
    ASSERT_EQ(m.lava_pools.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(m.lava_pools[k].x, pools[k].x) << k;
        EXPECT_FLOAT_EQ(m.lava_pools[k].z, pools[k].z) << k;
        EXPECT_EQ(m.lava_pools[k].area, 4u) << k;
    }
}

TEST(FarVoxelMesh, BoxesAreDrawnByTheTileHoldingTheirCentre) {
    FarVoxelTile t = flat_tile({0, 0, 0});
    FarVoxelBox crown{10, 64, 10, 14, 70, 14, 8, 8, {90, 150, 80}};
    FarVoxelBox trunk{20, 64, 20, 22, 68, 22, 5, 6, {128, 128, 128}};
    FarVoxelBox border{-3, 64, 10, -1, 70, 12, 8, 8, {90, 150, 80}};  // centre x −2: the ring
    t.boxes = {crown, trunk, border};
    const FarVoxelMesh m = mesh_far_voxel_tile(t, kSeed, t.key, {});
    EXPECT_EQ(m.quad_counts[5], 12u);
    EXPECT_EQ(m.bounds_max[1], 70.0f);
    // The crown's faces carry its tint (leaves), the trunk's stay neutral.
    std::size_t tinted = 0;
    for (const auto& v : m.vertices)
        if (v.tile == 8 && v.tint_r == 90) ++tinted;
    EXPECT_EQ(tinted, 24u);
}

// The faces of the drawn boxes close each face range, one of each box in each, after the land's
// quads: the far tiles read a block's tree faces from there.
TEST(FarVoxelMesh, TheBoxesFacesCloseEachFaceRange) {
    FarVoxelTile t = flat_tile({0, 0, 0});
    col(t, 10, 10).height = 70;
    col(t, 11, 10).height = 67;
    col(t, 20, 4).height = 61;
    const FarVoxelBox crown{30, 64, 30, 34, 72, 34, 8, 8, {90, 150, 80}};
    const FarVoxelBox trunk{40, 64, 40, 42, 68, 42, 5, 6, {128, 128, 128}};
    t.boxes = {crown, trunk};
    const FarVoxelMesh m = mesh_far_voxel_tile(t, kSeed, t.key, {});
    ASSERT_EQ(m.quad_counts[kFarQuadBoxes], 12u);
    const auto on_a_box = [&](const std::array<float, 3>& p) {
        for (const FarVoxelBox& b : t.boxes)
            if (p[0] >= b.min_x && p[0] <= b.max_x && p[1] >= b.min_y && p[1] <= b.max_y && p[2] >= b.min_z &&
                p[2] <= b.max_z)
                return true;
        return false;
    };
    size_t with_land = 0;
    for (size_t f = 0; f < 6; ++f) {
        const uint32_t end = m.face_starts[f + 1];
        ASSERT_GE(end - m.face_starts[f], 12u) << "face " << f;
        for (uint32_t k = end - 12; k < end; ++k)
            EXPECT_TRUE(on_a_box(m.vertices[m.indices[k]].position)) << "face " << f << " index " << k;
        // The quad before the boxes' is the land's (no land faces down).
        if (end - m.face_starts[f] == 12u) continue;
        ++with_land;
        bool land = false;
        for (uint32_t k = end - 18; k < end - 12; ++k)
            land = land || !on_a_box(m.vertices[m.indices[k]].position);
        EXPECT_TRUE(land) << "face " << f;
    }
    EXPECT_EQ(with_land, 5u);
}

TEST(FarTopCell, ShadeWordsByVariant) {
    FarVoxelTile t = flat_tile({0, 0, 0});
    // A ramp rising 2 blocks per 2-block cell along both x and z: slopes of 1.
    for (int j = 0; j < kFarTileColumns; ++j)
        for (int i = 0; i < kFarTileColumns; ++i)
            col(t, i, j).height = static_cast<int16_t>(40 + 2 * i + 2 * j);
    const FarTopCell steep = far_top_cell(t.columns, 10, 10, FarShadeVariant::Fitted, 2.0f);
    EXPECT_EQ(steep.shade, 0xC9CC);
    EXPECT_EQ(far_top_cell(t.columns, 10, 10, FarShadeVariant::Legacy, 2.0f).shade, 0xFFFF);
    const auto [sx, sz] = far_column_slopes(t.columns, 2.0f, 10, 10);
    EXPECT_EQ(sx, 1.0f);
    EXPECT_EQ(sz, 1.0f);
    EXPECT_EQ(far_top_cell(t.columns, 10, 10, FarShadeVariant::Construction, 2.0f).shade,
              slope_top_shade(1, 1));

    const FarVoxelTile flat = flat_tile({0, 0, 0});
    EXPECT_EQ(far_top_cell(flat.columns, 3, 3, FarShadeVariant::Fitted, 2.0f).shade, 0xFFFF);
    // Construction reads the face codes: 1 → entry 249, k ≥ 2 → entry k.
    FarVoxelTile coded = flat_tile({0, 0, 0});
    col(coded, 3, 3).face_detail[0] = 1;
    col(coded, 4, 3).face_detail[0] = 77;
    EXPECT_EQ(far_top_cell(coded.columns, 3, 3, FarShadeVariant::Construction, 2.0f).shade,
              shade_palette()[249]);
    EXPECT_EQ(far_top_cell(coded.columns, 4, 3, FarShadeVariant::Construction, 2.0f).shade,
              shade_palette()[77]);
    // An EMPTY neighbour counts at the column's own height.
    col(coded, 5, 3) = empty_far_column();
    EXPECT_EQ(far_column_slopes(coded.columns, 2.0f, 4, 3), (std::pair{0.0f, 0.0f}));
}

TEST(FarWallOrder, ComparesFieldByFieldWithUMinLast) {
    WallPiece a;
    a.u_min = 4.0f;
    a.u_max = 6.0f;
    WallPiece b = a;
    b.u_max = 5.0f;
    EXPECT_FALSE(far_wall_less(a, b));
    EXPECT_FALSE(far_wall_less(b, a));  // u_max takes no part
    b.u_min = 2.0f;
    EXPECT_TRUE(far_wall_less(b, a));
    // An unbanded piece sorts before every banded one, whatever the rest.
    WallPiece banded = a;
    banded.banded = true;
    banded.surface = -100.0f;
    banded.plane = -1e9f;
    EXPECT_TRUE(far_wall_less(a, banded));
    EXPECT_FALSE(far_wall_less(banded, a));
    // Floats before u_min compare by bit pattern: −1 sorts after +1.
    WallPiece neg = a, pos = a;
    neg.plane = -1.0f;
    pos.plane = 1.0f;
    EXPECT_TRUE(far_wall_less(pos, neg));
    // u_min by the total order: −0 before +0, negatives before positives.
    WallPiece mz = a, pz = a, m1 = a;
    mz.u_min = -0.0f;
    pz.u_min = 0.0f;
    m1.u_min = -1.0f;
    EXPECT_TRUE(far_wall_less(mz, pz));
    EXPECT_TRUE(far_wall_less(m1, mz));
    // The sign compares signed.
    WallPiece minus = a, plus = a;
    minus.sign = -1;
    plus.sign = 1;
    EXPECT_TRUE(far_wall_less(minus, plus));
}

TEST(FarVoxelMesh, RealTilesMeshTheSameOnEveryThreadAndFromTheirFiles) {
    // Fresh tiles of a Biomes world at a near and a far level; the far level's file keeps no face
    // codes, yet its mesh must match the built tile's.
    for (const FarVoxelKey key : {FarVoxelKey{0, 0, 0}, FarVoxelKey{3, 0, 0}, FarVoxelKey{5, -1, 0}}) {
        FarVoxelTile built = build_far_voxel_tile(kSeed, key, false);
        built.key = key;
        const FarVoxelMesh a = mesh_far_voxel_tile(built, kSeed, key, {});
        EXPECT_GT(a.quad_counts[0], 0u);
        FarVoxelMesh b;
        std::thread([&] { b = mesh_far_voxel_tile(built, kSeed, key, {}); }).join();
        EXPECT_EQ(a.quad_counts, b.quad_counts) << int{key.lod};
        ASSERT_EQ(a.vertices.size(), b.vertices.size());
        EXPECT_EQ(
            0, std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(FarVoxelVertex)));
        EXPECT_EQ(a.indices, b.indices);

        const std::string bytes = encode_far_tile(built);
        const auto read =
            decode_far_tile({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, key);
        ASSERT_TRUE(read);
        const FarVoxelMesh c = mesh_far_voxel_tile(*read, kSeed, key, {});
        EXPECT_EQ(a.quad_counts, c.quad_counts) << int{key.lod};
        ASSERT_EQ(a.vertices.size(), c.vertices.size());
        EXPECT_EQ(
            0, std::memcmp(a.vertices.data(), c.vertices.data(), a.vertices.size() * sizeof(FarVoxelVertex)))
            << int{key.lod};
    }
}

// Waterfalls: a river fall and a crevasse fall of a Biomes seed give curtains in the tiles that hold
// their brinks at levels 0..2, moved with the key's origin, and none at level 3 or in Islands worlds.
TEST(FarVoxelMesh, WaterfallCurtainsOfTheTileSquare) {
    constexpr uint64_t kFallSeed = 0xC7E'0001;  // a Biomes world with rivers and wet crevasses
    constexpr uint32_t kPoolTile = 28;          // the plunge pool's surface
    const WaterfallSite river = nearest_river_node(kFallSeed, 0.5f, 0.5f);
    const WaterfallProbe probe = waterfall_probe_sample(kFallSeed, 0.5f, 0.5f, 2600);
    ASSERT_TRUE(river.found);
    ASSERT_EQ(probe.crevasse.state, 1);
    for (const Waterfall* f : {&river.fall, &probe.crevasse.fall}) {
        const Waterfall& fall = *f;
        for (uint8_t lod : {0, 2, 3}) {
            const int32_t size = far_tile_size(lod);
            const FarVoxelKey key{lod, base::floor_div(static_cast<int32_t>(std::floor(fall.top_x)), size),
                                  base::floor_div(static_cast<int32_t>(std::floor(fall.top_z)), size)};
            const auto [ox, oz] = far_voxel_tile_origin(key);
            const FarVoxelMesh m = mesh_far_voxel_tile(flat_tile(key), kFallSeed, key, {});
            if (lod == 3) {
                EXPECT_TRUE(m.waterfall_sites.empty());
                EXPECT_TRUE(m.waterfall_vertices.empty());
                continue;
            }
            const auto brink =
                std::find_if(m.waterfall_sites.begin(), m.waterfall_sites.end(), [&](const auto& s) {
                    return s.x == fall.top_x && s.z == fall.top_z &&
                           s.y == static_cast<float>(fall.top_level);
                });
            ASSERT_NE(brink, m.waterfall_sites.end()) << int{lod};
            uint32_t next = 0;
            for (const FarVoxelWaterfallSite& s : m.waterfall_sites) {
                EXPECT_EQ(s.first_index, next);
                EXPECT_GT(s.index_count, 0u);
                EXPECT_EQ(s.index_count % 6, 0u);
                next += s.index_count;
                EXPECT_GE(s.x, static_cast<float>(ox) - 0.5f);
                EXPECT_LE(s.x, static_cast<float>(ox + size) + 0.5f);
                EXPECT_GE(s.z, static_cast<float>(oz) - 0.5f);
                EXPECT_LE(s.z, static_cast<float>(oz + size) + 0.5f);
            }
            EXPECT_EQ(next, m.waterfall_indices.size());
            for (uint32_t i : m.waterfall_indices)
                ASSERT_LT(i, m.waterfall_vertices.size());
            // The brink's piece is the fall's curtain followed by the water at its foot, exactly
            // as the near chunks build them.
            MeshBuffers near;
            waterfall_sheet_mesh(near, fall);
            waterfall_section_fill(kFallSeed, near, fall, fall.half_width + 0.6f, fall.top_x, fall.top_z);
            ASSERT_EQ(brink->index_count, near.indices.size()) << int{lod};
            const uint32_t base_vertex = m.waterfall_indices[brink->first_index];
            for (size_t k = 0; k < near.indices.size(); ++k)
                ASSERT_EQ(m.waterfall_indices[brink->first_index + k], base_vertex + near.indices[k]);
            size_t pool_vertices = 0;
            for (size_t k = 0; k < near.vertices.size(); ++k) {
                const WaterfallVertex& v = m.waterfall_vertices[base_vertex + k];
                EXPECT_EQ(v.tile, near.vertices[k].tile);
                EXPECT_EQ(v.x, near.vertices[k].x);
                EXPECT_EQ(v.y, near.vertices[k].y);
                EXPECT_EQ(v.value, near.vertices[k].value);
                pool_vertices += v.tile == kPoolTile ? 1 : 0;
            }
            // The river fall lands in its pool: the whole disc (319 vertices) comes along.
            if (&fall == &river.fall) EXPECT_GE(pool_vertices, 319u) << int{lod};
            // The curtain hangs below its brink.
            for (uint32_t k = brink->first_index; k < brink->first_index + brink->index_count; ++k)
                EXPECT_LE(m.waterfall_vertices[m.waterfall_indices[k]].y, brink->y + 0.5f);

            // Meshed as the tile one step east (a wrapped key): everything moves with the origin.
            const FarVoxelKey east{lod, key.x + 1, key.z};
            const FarVoxelMesh moved = mesh_far_voxel_tile(flat_tile(key), kFallSeed, east, {});
            ASSERT_EQ(moved.waterfall_sites.size(), m.waterfall_sites.size());
            EXPECT_EQ(moved.waterfall_sites[0].x, m.waterfall_sites[0].x + static_cast<float>(size));
            EXPECT_EQ(moved.waterfall_sites[0].z, m.waterfall_sites[0].z);
            ASSERT_EQ(moved.waterfall_vertices.size(), m.waterfall_vertices.size());
            EXPECT_EQ(moved.waterfall_vertices[0].x, m.waterfall_vertices[0].x + static_cast<float>(size));
        }
    }
    // An Islands seed has no far waterfalls.
    const FarVoxelKey key{0, 0, 0};
    constexpr uint64_t kIslandsSeed = 0x15A4'0000'0114ull;
    register_world_kind(kIslandsSeed, WorldKind::Islands);
    EXPECT_TRUE(mesh_far_voxel_tile(flat_tile(key), kIslandsSeed, key, {}).waterfall_sites.empty());
}
}  // namespace
}  // namespace mf::world

namespace mf::world {
namespace {

TEST(SlopeShadeTable, TellingCells) {
    struct Case {
        int i, j;
        std::array<float, 4> factors;
    };
    const Case cases[] = {
        {0, 0, {1.0f, 1.0f, 0.91f, 1.0f}},
        {1, 0, {0.97586f, 0.96875f, 0.91000f, 1.0f}},
        {16, 0, {0.80689f, 0.75f, 0.95499f, 1.0f}},
        {32, 0, {0.80689f, 0.75f, 0.97752f, 1.0f}},
        {0, 1, {0.97586f, 0.96875f, 0.80130f, 0.83333f}},
        {16, 16, {0.74301f, 0.66666f, 0.81208f, 0.79187f}},
        {0, 32, {0.80689f, 0.75f, 0.76667f, 0.75f}},
        {32, 32, {0.74301f, 0.66666f, 0.80957f, 0.77113f}},
    };
    for (const Case& c : cases) {
        const SlopeCellLight l =
            slope_cell_light(static_cast<float>(c.i) * 0.125f, static_cast<float>(c.j) * 0.125f);
        const std::array<float, 4> got{l.top_shade, l.top_sky, l.wall_shade, l.wall_sky};
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(got[k], c.factors[k], 2e-5f) << c.i << "," << c.j << " factor " << k;
    }
}

}  // namespace
}  // namespace mf::world
