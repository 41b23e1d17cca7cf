// Far-voxel tiles are drawn block by block: the quads of each face range are regrouped by the
// block of the tile square holding them, and blocks no pixel can show are left out. Leaving them
// out must change no pixel of the picture, and regrouping must keep every quad.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../rendu/lavapipe.h"
#include "gpu/frame/frame.h"
#include "gpu/frame/passes.h"
#include "gpu/frame/pipeline.h"
#include "gpu/frame/renderer.h"
#include "gpu/frame/timings.h"
#include "gpu/terrain/far_cull.h"
#include "gpu/terrain/far_tiles.h"
#include "gpu/terrain/land_depth.h"
#include "offscreen_picture.h"
#include "world/lod/far_voxel_mesh.h"
#include "world/lod/far_voxel_tiles.h"
#include "world/mesh/chunk_build.h"
#include "world/seeds/world_kind.h"

namespace mf::gpu {
namespace {

using world::FarVoxelKey;
using world::FarVoxelMesh;

uint64_t blocks_seed() {
    constexpr uint64_t seed = 0x15A4'0000'0047ull;
    world::register_world_kind(seed, world::WorldKind::Islands);
    return seed;
}

// A coast tile of the Islands seed: land, shore and open sea in one square (x −128..−64,
// z 128..192).
constexpr FarVoxelKey kCoast{0, -2, 2};

FarVoxelMesh coast_mesh(bool quick = false, std::span<const world::FarVoxelBox> trees = {}) {
    const uint64_t seed = blocks_seed();
    world::FarVoxelTile tile = world::build_far_voxel_tile(seed, kCoast, quick);
    tile.key = kCoast;
    tile.quick = quick;
    tile.boxes.insert(tile.boxes.end(), trees.begin(), trees.end());
    return world::mesh_far_voxel_tile(tile, seed, kCoast, {});
}

using Quad = std::array<uint32_t, 6>;

std::vector<Quad> quads_of(const std::vector<uint32_t>& indices, uint32_t start, uint32_t count) {
    std::vector<Quad> out;
    for (uint32_t q = start; q < start + count; q += 6) {
        Quad quad{};
        std::copy_n(indices.begin() + q, 6, quad.begin());
        out.push_back(quad);
    }
    return out;
}

TEST(FarTileBlocks, RegroupingKeepsEveryQuadInsideItsBlock) {
    const FarVoxelMesh mesh = coast_mesh();
    ASSERT_GT(mesh.water_range.count, 0u);
    std::vector<uint32_t> indices = mesh.indices;
    const FarTileBlocks blocks = sort_far_quads_by_block(mesh, indices);
    ASSERT_TRUE(blocks.present);
    const float side = 64.0f / float(far_block_side);
    for (size_t g = 0; g < 7; ++g) {
        SCOPED_TRACE(g);
        const uint32_t start = g < 6 ? mesh.face_starts[g] : mesh.water_range.start;
        const uint32_t end = g < 6 ? mesh.face_starts[g + 1] : start + mesh.water_range.count;
        EXPECT_EQ(blocks.starts[g][0], start);
        EXPECT_EQ(blocks.starts[g][far_block_count], end);
        // The same quads, each with its corners in their order.
        auto before = quads_of(mesh.indices, start, end - start);
        auto after = quads_of(indices, start, end - start);
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(before, after);
        for (size_t k = 0; k < far_block_count; ++k) {
            const Box3& box = blocks.boxes[g][k];
            for (uint32_t i = blocks.starts[g][k]; i < blocks.starts[g][k + 1]; ++i) {
                const auto& p = mesh.vertices[indices[i]].position;
                for (size_t c = 0; c < 3; ++c) {
                    EXPECT_GE(p[c], box.min[c]);
                    EXPECT_LE(p[c], box.max[c]);
                }
            }
            // Each quad's centre lies in its block's square of the tile; quads centred beyond
            // the tile's edge go to the edge blocks.
            const float bx = -128.0f + side * float(k % far_block_side);
            const float bz = 128.0f + side * float(k / far_block_side);
            const bool west = k % far_block_side == 0, east = k % far_block_side == far_block_side - 1;
            const bool south = k / far_block_side == 0, north = k / far_block_side == far_block_side - 1;
            for (uint32_t q = blocks.starts[g][k]; q < blocks.starts[g][k + 1]; q += 6) {
                Box3 quad = empty_box();
                for (uint32_t i = q; i < q + 6; ++i)
                    for (size_t c = 0; c < 3; ++c) {
                        quad.min[c] = std::min(quad.min[c], mesh.vertices[indices[i]].position[c]);
                        quad.max[c] = std::max(quad.max[c], mesh.vertices[indices[i]].position[c]);
                    }
                const float cx = (quad.min[0] + quad.max[0]) / 2.0f, cz = (quad.min[2] + quad.max[2]) / 2.0f;
                if (!west) EXPECT_GE(cx, bx) << k;
                if (!east) EXPECT_LE(cx, bx + side) << k;
                if (!south) EXPECT_GE(cz, bz) << k;
                if (!north) EXPECT_LE(cz, bz + side) << k;
            }
        }
    }
    // Skirts are left where they were.
    for (const world::IndexRange& r : mesh.skirt_ranges)
        EXPECT_TRUE(std::equal(indices.begin() + r.start, indices.begin() + r.start + r.count,
                               mesh.indices.begin() + r.start));
    // Ranges that are not whole quads leave the mesh as it is.
    FarVoxelMesh odd = mesh;
    odd.face_starts[1] += 3;
    std::vector<uint32_t> untouched = odd.indices;
    EXPECT_FALSE(sort_far_quads_by_block(odd, untouched).present);
    EXPECT_EQ(untouched, odd.indices);
}

// A laid-out tile keeps the box of each side's skirt quads, which the walk judges as a whole.
TEST(FarTileBlocks, EachSidesSkirtBoxHoldsExactlyItsSkirtQuads) {
    FarVoxelMesh mesh = coast_mesh();
    const FarVoxelMesh before = mesh;
    const FarTileBytes laid = lay_out_far_tile(mesh);
    for (size_t side = 0; side < 4; ++side) {
        SCOPED_TRACE(side);
        const world::IndexRange& r = before.skirt_ranges[side];
        ASSERT_GT(r.count, 0u);
        Box3 want = empty_box();
        for (uint32_t i = r.start; i < r.start + r.count; ++i) {
            const auto& p = before.vertices[before.indices[i]].position;
            widen(want, p[0], p[1], p[2]);
        }
        EXPECT_EQ(laid.tile.skirt_boxes[side].min, want.min);
        EXPECT_EQ(laid.tile.skirt_boxes[side].max, want.max);
    }
    // The sides face −X, +X, −Z, +Z: each box is a wall on the tile square's edge.
    EXPECT_EQ(laid.tile.skirt_boxes[0].max[0], -128.0f);
    EXPECT_EQ(laid.tile.skirt_boxes[1].min[0], -64.0f);
    EXPECT_EQ(laid.tile.skirt_boxes[2].max[2], 128.0f);
    EXPECT_EQ(laid.tile.skirt_boxes[3].min[2], 192.0f);
}

// The rule the fragments follow, chunk by chunk: every chunk the box (widened by the quarter
// block walls are judged behind their face) reaches is covered.
bool wholly_covered(const Box3& b, int32_t fx, int32_t fz, int32_t r) {
    if (r < 0) return false;
    for (int32_t cx = int32_t(std::floor((b.min[0] - 0.25f) / 24.0f));
         cx <= int32_t(std::floor((b.max[0] + 0.25f) / 24.0f)); ++cx)
        for (int32_t cz = int32_t(std::floor((b.min[2] - 0.25f) / 24.0f));
             cz <= int32_t(std::floor((b.max[2] + 0.25f) / 24.0f)); ++cz) {
            const int64_t dx = cx - fx, dz = cz - fz;
            if (dx * dx + dz * dz > int64_t(r) * (r + 1)) return false;
        }
    return true;
}

TEST(FarTileBlocks, OnlyBlocksWhollyOnCoveredChunksAreUnderTheCover) {
    struct Case {
        Box3 box;
        int32_t fx, fz, r;
        bool under;
    };
    // Radius 5 covers the chunks with dx² + dz² ≤ 30 around the focus chunk.
    const Case cases[] = {
        {{{0, 0, 0}, {16, 30, 16}}, 0, 0, 5, true},
        {{{96, 0, 0}, {112, 30, 16}}, 0, 0, 5, true},       // chunk 4 along x
        {{{100, 0, 0}, {131.9f, 30, 16}}, 0, 0, 5, true},   // chunk 5 is still covered
        {{{100, 0, 0}, {144.1f, 30, 16}}, 0, 0, 5, false},  // ... chunk 6 is not
        {{{100, 0, 0}, {143.8f, 30, 16}}, 0, 0, 5, false},  // a wall of chunk 5 judged in chunk 6
        {{{96, 0, 48}, {119, 30, 71}}, 0, 0, 5, true},      // (4, 2): 20
        {{{96, 0, 96}, {119, 30, 119}}, 0, 0, 5, false},    // (4, 4): 32
        {{{-24, 0, -24}, {0, 30, 0}}, 0, 0, 0, false},      // radius 0: the focus chunk alone
        {{{1, 0, 1}, {23, 30, 23}}, 0, 0, 0, true},
        {{{1, 0, 1}, {23, 30, 23}}, 0, 0, -1, false},    // no cover
        {{{481, 0, 1}, {503, 30, 23}}, 20, 0, 0, true},  // around another focus
        {{{1, 0, 1}, {23, 30, 23}}, 20, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.box.min[0] << ".." << c.box.max[0] << " r " << c.r);
        EXPECT_EQ(far_box_under_cover(c.box, c.fx, c.fz, c.r), c.under);
        // Never under the cover where the fragments' own rule finds an uncovered chunk.
        if (c.under) EXPECT_TRUE(wholly_covered(c.box, c.fx, c.fz, c.r));
    }
}

TEST(FarTileBlocks, AGroupsBlockIsUnderTheCoverAsItsFragmentsAreJudged) {
    struct Case {
        const char* what;
        Box3 box;
        size_t group;
        int32_t r;
        bool under;
    };
    // Radius 5 around chunk (0, 0) covers dx² + dz² ≤ 30: chunk 5 along x, not 6; (5, 2), not (5, 3).
    const Case cases[] = {
        {"a top ending on the border", {{120, 60, 0}, {144, 60, 16}}, 3, 5, true},
        {"a top reaching over it", {{120, 60, 0}, {144.5f, 60, 16}}, 3, 5, false},
        {"a top beginning on it", {{144, 60, 0}, {150, 60, 16}}, 3, 5, false},
        {"the sea ending on the border", {{120, 60, 0}, {144, 60, 16}}, far_water_group, 5, true},
        {"a +x wall on the border faces out", {{144, 50, 0}, {144, 60, 16}}, 1, 5, true},
        {"a -x wall on the border faces in", {{144, 50, 0}, {144, 60, 16}}, 0, 5, false},
        {"+x walls up to the border", {{122, 50, 0}, {144, 60, 16}}, 1, 5, true},
        {"-x walls from the inner border", {{120, 50, 0}, {142, 60, 16}}, 0, 5, true},
        {"a +z wall on the border faces out", {{120, 50, 72}, {144, 60, 72}}, 5, 5, true},
        {"a -z wall on the border faces in", {{120, 50, 72}, {144, 60, 72}}, 4, 5, false},
        {"a +x wall ending along z on the border", {{130, 50, 48}, {130, 60, 72}}, 1, 5, true},
        {"... and reaching over it", {{130, 50, 48}, {130, 60, 72.5f}}, 1, 5, false},
        {"no cover", {{1, 60, 1}, {23, 60, 23}}, 3, -1, false},
    };
    constexpr std::array<std::array<float, 2>, 7> behind{
        {{0.25f, 0}, {-0.25f, 0}, {0, 0}, {0, 0}, {0, 0.25f}, {0, -0.25f}, {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(mf::gpu::far_group_under_cover(c.box, c.group, 0, 0, c.r), c.under);
        if (!c.under) continue;
        // Every point inside the box, judged as its fragments are, lies on a covered chunk.
        for (float tx = 0.0f; tx <= 1.0f; tx += 0.125f)
            for (float tz = 0.0f; tz <= 1.0f; tz += 0.125f) {
                auto inside = [](float lo, float hi, float t) {
                    return lo == hi ? lo : std::lerp(lo + 0.02f, hi - 0.02f, t);
                };
                const float x = inside(c.box.min[0], c.box.max[0], tx) + behind[c.group][0];
                const float z = inside(c.box.min[2], c.box.max[2], tz) + behind[c.group][1];
                const auto cx = int64_t(std::floor(x / 24.0f)), cz = int64_t(std::floor(z / 24.0f));
                EXPECT_LE(cx * cx + cz * cz, 30) << x << ", " << z;
            }
    }
}

TEST(FarTileBlocks, AsTheCoverMovesNoBlockLeftOutHoldsAFragmentTheCoverKeeps) {
    FarVoxelMesh mesh = coast_mesh();
    std::vector<uint32_t> indices = mesh.indices;
    const FarTileBlocks blocks = sort_far_quads_by_block(mesh, indices);
    ASSERT_TRUE(blocks.present);
    const std::array<std::array<float, 3>, 7> normal{
        {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}}};
    // The focus walks across the tile's square (chunks −6..−3, 5..8) and the disc grows and
    // shrinks, so its edge crosses every block.
    size_t left_out = 0;
    for (int32_t step = 0; step < 12; ++step) {
        const int32_t fx = -9 + step / 2, fz = 4 + step % 5, r = 1 + step % 3;
        auto covered = [&](float x, float z) {
            const auto dx = int64_t(std::floor(x / 24.0f)) - fx, dz = int64_t(std::floor(z / 24.0f)) - fz;
            return dx * dx + dz * dz <= int64_t(r) * (r + 1);
        };
        for (size_t g = 0; g < 7; ++g)
            for (size_t b = 0; b < far_block_count; ++b) {
                if (!far_group_under_cover(blocks.boxes[g][b], g, fx, fz, r)) continue;
                for (uint32_t q = blocks.starts[g][b]; q < blocks.starts[g][b + 1]; q += 6) {
                    ++left_out;
                    // Points inside the quad, from its centre to near its corners, as the
                    // fragments judge them.
                    std::array<float, 3> centre{};
                    for (uint32_t k = 0; k < 6; ++k)
                        for (size_t c = 0; c < 3; ++c)
                            centre[c] += mesh.vertices[indices[q + k]].position[c] / 6.0f;
                    for (uint32_t k = 0; k < 6; ++k)
                        for (const float t : {0.0f, 0.5f, 0.99f}) {
                            const auto& p = mesh.vertices[indices[q + k]].position;
                            const float x = std::lerp(centre[0], p[0], t) - 0.25f * normal[g][0];
                            const float z = std::lerp(centre[2], p[2], t) - 0.25f * normal[g][2];
                            EXPECT_TRUE(covered(x, z))
                                << "step " << step << " group " << g << " at " << x << ", " << z;
                        }
                }
            }
    }
    EXPECT_GT(left_out, 0u);
}

TEST(FarTileBlocks, ABlockShowsOnlyTheFacesThatCanFaceTheEye) {
    FarTileBlocks b;
    b.present = true;
    for (size_t g = 0; g < 7; ++g) {
        for (size_t k = 0; k <= far_block_count; ++k)
            b.starts[g][k] = uint32_t(6 * k);
        b.boxes[g].fill(Box3{{0.0f, 10.0f, 0.0f}, {16.0f, 20.0f, 16.0f}});
    }
    FarBlockView everything;
    everything.frustum.fill(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    struct Case {
        std::array<float, 3> eye;
        float curvature;
        std::array<bool, 7> shows;  // −X, +X, −Y, +Y, −Z, +Z, water
    };
    const Case cases[] = {
        {{8, 30, 8}, 0, {true, true, false, true, true, true, true}},      // above, inside x and z
        {{-5, 15, 8}, 0, {true, false, true, true, true, true, true}},     // to −X, between the tops
        {{21, 5, -3}, 0, {false, true, true, false, true, false, false}},  // +X, below, to −Z
        {{0, 9.9f, 16}, 0, {true, true, true, false, true, true, false}},  // on the −X and +Z edges
        // Just below the tops the bent world brings them under the eye: 0.003 × (16² + 16²) ≈ 1.5.
        {{0, 9.0f, 0}, 0.003f, {true, true, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        everything.curvature = c.curvature;
        for (size_t g = 0; g < 7; ++g)
            EXPECT_EQ(far_block_shows(b, g, 3, c.eye, everything), c.shows[g])
                << "group " << g << " eye " << c.eye[0] << ", " << c.eye[1] << ", " << c.eye[2];
    }
    // An empty block never shows; one outside the view neither.
    b.starts[3][4] = b.starts[3][5];
    EXPECT_FALSE(far_block_shows(b, 3, 4, {8, 30, 8}, everything));
    FarBlockView none = everything;
    none.frustum[0] = glm::vec4(1.0f, 0.0f, 0.0f, -100.0f);  // x ≥ 100 only
    EXPECT_FALSE(far_block_shows(b, 3, 3, {8, 30, 8}, none));
}

// The horizon at a tile's turn judges its blocks one by one: a low block behind the near ridge is
// hidden and left out of the draws, a tall one beside it and the blocks of other groups are not;
// an empty block is never named.
TEST(FarTileBlocks, BlocksUnderTheHorizonAtTheirTilesTurnAreLeftOut) {
    FarTileBlocks b;
    b.present = true;
    // Blocks 0, 1 and the last one hold a quad each.
    constexpr size_t last = far_block_count - 1;
    for (size_t g = 0; g < 7; ++g) {
        for (size_t k = 0; k <= far_block_count; ++k)
            b.starts[g][k] = uint32_t(6 * std::min<size_t>(k, 2));
        b.starts[g][far_block_count] = 18;
    }
    b.boxes[3][0] = Box3{{192.0f, 0.0f, 0.0f}, {208.0f, 10.0f, 16.0f}};
    b.boxes[3][last] = Box3{{248.0f, 0.0f, 56.0f}, {256.0f, 10.0f, 64.0f}};
    b.boxes[3][1] = Box3{{208.0f, 0.0f, 0.0f}, {224.0f, 300.0f, 16.0f}};
    b.boxes[0][0] = Box3{{192.0f, 0.0f, 48.0f}, {208.0f, 10.0f, 64.0f}};
    b.boxes[0][1] = Box3{{-208.0f, 0.0f, 0.0f}, {-192.0f, 10.0f, 16.0f}};  // behind the eye
    const std::array<float, 3> eye{0.0f, 20.0f, 32.0f};
    // The ridge x 40..64 over z −100..164, 60 high, in front of the tile x 192..256.
    const FarGroundSquare ridge{40.0f, -100.0f, 64.0f, 164.0f, 60.0f};
    const FarTileCandidate tile{{0, 3, 0}, {192.0f, 0.0f, 0.0f}, {256.0f, 300.0f, 64.0f}, far_no_top};
    std::optional<std::array<FarBlockMask, 7>> hidden;
    cull_far_tiles_by_horizon(
        {tile}, eye, 0.0f, 0.0f, std::span(&ridge, 1),
        [&](const FarTileCandidate&, const FarHorizonView& h) { hidden = far_hidden_blocks(b, h); });
    ASSERT_TRUE(hidden);
    EXPECT_EQ(*hidden, (std::array<FarBlockMask, 7>{1, 0, 0, 1 | FarBlockMask{1} << last, 0, 0, 0}));
    FarBlockView view;
    view.frustum.fill(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(far_block_shows(b, 3, 0, eye, view));
    view.hidden = &*hidden;
    EXPECT_FALSE(far_block_shows(b, 3, 0, eye, view));
    EXPECT_FALSE(far_block_shows(b, 3, last, eye, view));
    EXPECT_TRUE(far_block_shows(b, 3, 1, eye, view));
    EXPECT_EQ(far_block_draws(b, 3, 3, {{{}, {}, {}, {false, true}, {}, {}, {}}}),
              (std::vector<std::pair<uint32_t, uint32_t>>{{6, 6}}));
    // Asked only about the blocks a view can show, the horizon leaves the others unjudged: here
    // the last block lies beyond the view's x ≤ 240.
    FarBlockView west;
    west.frustum.fill(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    west.frustum[0] = glm::vec4(-1.0f, 0.0f, 0.0f, 240.0f);
    cull_far_tiles_by_horizon(
        {tile}, eye, 0.0f, 0.0f, std::span(&ridge, 1),
        [&](const FarTileCandidate&, const FarHorizonView& h) { hidden = far_hidden_blocks(b, h, &west); });
    EXPECT_EQ(*hidden, (std::array<FarBlockMask, 7>{1, 0, 0, 1, 0, 0, 0}));
    // Without a ridge nothing is hidden.
    cull_far_tiles_by_horizon(
        {tile}, eye, 0.0f, 0.0f, {},
        [&](const FarTileCandidate&, const FarHorizonView& h) { hidden = far_hidden_blocks(b, h); });
    EXPECT_EQ(*hidden, (std::array<FarBlockMask, 7>{}));
}

TEST(FarTileBlocks, ShowingBlocksMergeIntoRuns) {
    FarTileBlocks b;
    b.present = true;
    // Group g, block k holds 6 indices from 1000 g + 6 k; group 2 is empty.
    constexpr uint32_t n = far_block_count, last = n - 1;
    for (size_t g = 0; g < 7; ++g)
        for (size_t k = 0; k <= n; ++k)
            b.starts[g][k] = g == 2 ? 2000 : uint32_t(1000 * g + 6 * std::min<size_t>(k, n));
    std::array<std::array<bool, far_block_count>, 7> shows{};
    using Runs = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(far_block_draws(b, 0, 5, shows), Runs{});
    shows[0][0] = shows[0][1] = shows[0][3] = true;
    EXPECT_EQ(far_block_draws(b, 0, 5, shows), (Runs{{0, 12}, {18, 6}}));
    // The last block of a group and the first of the next one join when they meet.
    for (size_t g = 0; g < 7; ++g)
        b.starts[g][n] = uint32_t(1000 * (g + 1));
    b.starts[0][n] = 6 * n;
    for (size_t k = 0; k < n; ++k)
        b.starts[1][k] = uint32_t(6 * n + 6 * k);
    shows = {};
    shows[0][last] = shows[1][0] = true;
    EXPECT_EQ(far_block_draws(b, 0, 5, shows), (Runs{{6 * last, 12}}));
    // An empty block makes no draw and breaks no run; the water group alone.
    shows = {};
    shows[2][4] = true;
    shows[6][2] = shows[6][3] = true;
    EXPECT_EQ(far_block_draws(b, 0, 5, shows), Runs{});
    EXPECT_EQ(far_block_draws(b, 6, 6, shows), (Runs{{6012, 12}}));
}

// Of a showing block only the quarters not hidden are drawn, in runs that still join across
// quarters and blocks; a hidden block's quarters are never asked.
TEST(FarTileBlocks, ShowingBlocksDrawOnlyTheirQuartersLeft) {
    FarTileBlocks b;
    b.present = true;
    b.quarters.resize(7 * far_block_count);
    // Group 3: block k holds 24 indices from 24 k, quarter p 6 of them; block 1's quarter 2 is
    // empty (its quarter 3 holds 12).
    for (size_t k = 0; k <= far_block_count; ++k)
        b.starts[3][k] = uint32_t(24 * k);
    for (size_t k = 0; k < far_block_count; ++k)
        far_quarters(b, 3, k).starts = {6, 12, 18, 24};
    far_quarters(b, 3, 1).starts = {6, 12, 12, 24};
    std::array<std::array<bool, far_block_count>, 7> shows{};
    shows[3][0] = shows[3][1] = shows[3][3] = true;
    using Runs = std::vector<std::pair<uint32_t, uint32_t>>;
    // Parts hidden, and parts drawn without their lower half.
    const auto mask = [](std::initializer_list<std::pair<size_t, size_t>> bits,
                         std::initializer_list<std::pair<size_t, size_t>> lows = {}) {
        std::array<FarPartMask, 7> out{};
        for (const auto& [block, part] : bits) {
            const size_t i = block * far_block_parts + part;
            out[3][i / 64] |= uint64_t{1} << (i % 64);
        }
        for (const auto& [block, part] : lows) {
            const size_t i = far_low_bits + block * far_block_parts + part;
            out[3][i / 64] |= uint64_t{1} << (i % 64);
        }
        return out;
    };
    const struct {
        const char* what;
        std::array<FarPartMask, 7> hidden;
        Runs runs;
    } cases[] = {
        {"none hidden", mask({}), {{0, 48}, {72, 24}}},
        {"a middle quarter", mask({{0, 1}}), {{0, 6}, {12, 36}, {72, 24}}},
        {"the last of one block and the first of the next",
         mask({{0, 3}, {1, 0}}),
         {{0, 18}, {30, 18}, {72, 24}}},
        {"the block's empty quarter", mask({{1, 2}}), {{0, 48}, {72, 24}}},
        {"a quarter of a block not shown", mask({{2, 0}, {3, 3}}), {{0, 48}, {72, 18}}},
        {"every quarter but the first", mask({{3, 1}, {3, 2}, {3, 3}}), {{0, 48}, {72, 6}}},
        {"beyond the first word", mask({{16, 0}}), {{0, 48}, {72, 24}}},
        // Block 1's quarter 3 holds two quads: its lower half is the first.
        {"a lower half", mask({}, {{1, 3}}), {{0, 36}, {42, 6}, {72, 24}}},
        {"the lower half of a quad alone is none", mask({}, {{0, 1}, {3, 0}}), {{0, 48}, {72, 24}}},
        {"a lower half of a quarter hidden", mask({{1, 3}}, {{1, 3}}), {{0, 36}, {72, 24}}},
        {"a lower half beside a hidden quarter", mask({{1, 1}}, {{1, 3}}), {{0, 30}, {42, 6}, {72, 24}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(far_block_draws(b, 3, 3, shows, &c.hidden), c.runs);
    }
    // Block 16's quarters sit in the mask's second word.
    shows[3][16] = true;
    EXPECT_EQ(far_block_draws(b, 3, 3, shows, &cases[6].hidden), (Runs{{0, 48}, {72, 24}, {390, 18}}));
    // Without a mask every showing block is drawn whole.
    EXPECT_EQ(far_block_draws(b, 3, 3, shows), (Runs{{0, 48}, {72, 24}, {384, 24}}));
    // A quarter of four quads (block 16's last) and one of three (block 0's last) drawn from each
    // cut: a quarter, half and three quarters of their quads left out, rounded down.
    far_quarters(b, 3, 16).starts = {0, 0, 0, 24};
    far_quarters(b, 3, 0).starts = {0, 0, 6, 24};
    const struct {
        size_t cut;
        Runs runs;
    } cuts[] = {
        {0, {{0, 48}, {72, 24}, {384, 24}}},
        {1, {{0, 48}, {72, 24}, {390, 18}}},
        {2, {{0, 6}, {12, 36}, {72, 24}, {396, 12}}},
        {3, {{0, 6}, {18, 30}, {72, 24}, {402, 6}}},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.cut);
        std::array<FarPartMask, 7> hidden{};
        if (c.cut > 0) {
            far_add_part_cut(hidden[3], 16, 3, c.cut);
            far_add_part_cut(hidden[3], 0, 3, c.cut);
        }
        EXPECT_EQ(far_block_draws(b, 3, 3, shows, &hidden), c.runs);
    }
}

// A hand-made mesh of tile (0, 0, 0), x and z 0..64: blocks of 8 × 8 blocks, cells of 2 × 2.
struct QuadMesh {
    FarVoxelMesh mesh;
    std::array<std::vector<uint32_t>, 7> lists;  // faces −X … +Z, then water

    // A flat quad of group g (+Y or water) over x0..x1 × z0..z1 at height y.
    void flat(size_t g, float x0, float x1, float z0, float z1, float y) {
        const auto base = uint32_t(mesh.vertices.size());
        for (const auto& [x, z] : {std::pair{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}}) {
            world::FarVoxelVertex v;
            v.position = {x, y, z};
            v.face_code = g == 6 ? 3 : uint8_t(g);
            mesh.vertices.push_back(v);
        }
        lists[g].insert(lists[g].end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    FarVoxelMesh done(uint32_t ground_tops) {
        mesh.key = {0, 0, 0};
        for (size_t g = 0; g < 6; ++g) {
            mesh.face_starts[g] = uint32_t(mesh.indices.size());
            mesh.indices.insert(mesh.indices.end(), lists[g].begin(), lists[g].end());
        }
        mesh.face_starts[6] = uint32_t(mesh.indices.size());
        mesh.water_range = {mesh.face_starts[6], uint32_t(lists[6].size())};
        mesh.indices.insert(mesh.indices.end(), lists[6].begin(), lists[6].end());
        mesh.quad_counts[world::kFarQuadTops] = ground_tops;
        return mesh;
    }
};

// A block's ground is the lowest column top or open water over its square, only where every
// cell of the square has one: the tops of tree boxes (after the column tops in the +Y range)
// stand above the ground and count for nothing.
TEST(FarTileBlocks, ABlocksGroundIsItsLowestTopWhereTopsOrWaterCoverItsSquare) {
    QuadMesh m;
    m.flat(3, 0, 8, 0, 4, 10);  // block 0: two tops, the lower one counts
    m.flat(3, 0, 8, 4, 8, 12);
    m.flat(3, 8, 16, 0, 6, 20);  // block 1: a top, and water over the strip it leaves
    m.flat(3, 8, 14, 6, 8, 21);
    m.flat(3, 24, 40, 0, 8, 7);  // blocks 3 and 4: one top across both
    m.flat(3, 16, 24, 0, 6, 9);  // block 2: tops with one cell missing ...
    m.flat(3, 16, 22, 6, 8, 9);
    m.flat(3, 56, 64, 56, 62, 4);  // block 63: its last row of cells has no top
    m.flat(3, 22, 24, 6, 8, 30);   // ... which a tree box's top covers
    m.flat(6, 14, 16, 6, 8, 3);
    m.flat(6, 8, 16, 56, 64, -2);  // block 57: open water alone
    const FarVoxelMesh mesh = m.done(8);
    std::vector<uint32_t> indices = mesh.indices;
    const FarTileBlocks blocks = sort_far_quads_by_block(mesh, indices);
    ASSERT_TRUE(blocks.present);
    std::array<float, far_block_count> want = far_no_ground();
    want[0] = 10;
    want[1] = 3;
    want[3] = want[4] = 7;
    want[57] = -2;
    EXPECT_EQ(blocks.ground, want);
    // The quarters of the blocks' squares (x, then z), each its own lowest: block 2's last
    // quarter holds the missing cell, the others have ground though the block has none.
    static_assert(far_ground_split == 2);
    constexpr float none = far_no_top;
    const struct {
        size_t block;
        std::array<float, 4> parts;
    } quarters[] = {
        {0, {10, 10, 12, 12}},  {1, {20, 20, 20, 3}},     {2, {9, 9, 9, none}},          {3, {7, 7, 7, 7}},
        {57, {-2, -2, -2, -2}}, {63, {4, 4, none, none}}, {5, {none, none, none, none}},
    };
    for (const auto& q : quarters)
        EXPECT_EQ(blocks.part_ground[q.block], q.parts) << "block " << q.block;
    // With the box's top counted as a column top, block 2 would stand at 9.
    const FarVoxelMesh all_tops = m.done(9);
    indices = all_tops.indices;
    EXPECT_EQ(sort_far_quads_by_block(all_tops, indices).ground[2], 9.0f);
}

// Within each block the quads follow the quarter of its square holding their centre, and each
// quarter's box, in whole blocks, holds its quads: the box the horizon judges the quarter by.
TEST(FarTileBlocks, WithinABlockQuadsFollowTheirQuarterAndEachQuarterBoxHoldsThem) {
    // A crown and a trunk on the shore (the tile's square is x −128..−64, z 128..192).
    const world::FarVoxelBox trees[] = {{-100, 60, 150, -95, 66, 155, 8, 8, {90, 150, 80}},
                                        {-90, 50, 170, -89, 58, 171, 5, 6, {128, 128, 128}}};
    const FarVoxelMesh mesh = coast_mesh(false, trees);
    std::vector<uint32_t> indices = mesh.indices;
    const FarTileBlocks blocks = sort_far_quads_by_block(mesh, indices);
    ASSERT_TRUE(blocks.present);
    ASSERT_TRUE(far_has_quarters(blocks));
    const float quarter = 64.0f / float(far_block_side * far_ground_split);
    size_t quartered = 0;  // blocks whose quads lie in more than one quarter
    size_t tree_quads = 0;
    size_t halved = 0, halved_lower = 0;          // parts with a lower half, and with one lower than them
    std::array<size_t, far_part_cuts> stepped{};  // cuts a step from the half, by cut
    for (size_t g = 0; g < 7; ++g)
        for (size_t k = 0; k < far_block_count; ++k) {
            SCOPED_TRACE(::testing::Message() << "group " << g << " block " << k);
            // The quarters tile the block's range in order.
            uint32_t at = blocks.starts[g][k];
            size_t with_quads = 0;
            for (size_t p = 0; p < far_block_parts; ++p) {
                const auto [first, end] = far_part_range(blocks, g, k, p);
                EXPECT_EQ(first, at);
                EXPECT_LE(first, end);
                at = end;
                if (first == end) continue;
                ++with_quads;
                const Box3 box = far_part_box(blocks, kCoast, g, k, p);
                // Quarter (x, z) of block (bx, bz): column 2 bx + x, row 2 bz + z of quarters; the
                // trees lie anywhere in their block (columns and rows 2 bx .. 2 bx + 1).
                const bool trees = p == far_tree_part;
                const size_t col = 2 * (k % far_block_side) + (trees ? 0 : p % 2),
                             row = 2 * (k / far_block_side) + (trees ? 0 : p / 2);
                const size_t wide = trees ? 2 : 1;
                tree_quads += trees ? (end - first) / 6 : 0;
                Box3 tight = empty_box();
                // The land's quads go by their tops, lowest first (the trees and the water keep
                // the mesh's order); the lower half's highest top.
                const bool by_top = g < 6 && !trees;
                float last_top = -INFINITY, low_top = -INFINITY;
                const uint32_t upper = far_part_cut_start(first, end, 2);
                // The highest tops under a quarter and three quarters of the quads.
                std::array<float, far_part_cuts> cut_tops{};
                cut_tops.fill(-INFINITY);
                for (uint32_t q = first; q < end; q += 6) {
                    Box3 quad = empty_box();
                    for (uint32_t i = q; i < q + 6; ++i) {
                        const auto& v = mesh.vertices[indices[i]].position;
                        widen(quad, v[0], v[1], v[2]);
                        widen(tight, v[0], v[1], v[2]);
                    }
                    if (by_top) EXPECT_GE(quad.max[1], last_top);
                    last_top = quad.max[1];
                    if (q < upper) low_top = std::max(low_top, quad.max[1]);
                    for (size_t cut : {1, 3})
                        if (q < far_part_cut_start(first, end, cut))
                            cut_tops[cut] = std::max(cut_tops[cut], quad.max[1]);
                    const float cx = (quad.min[0] + quad.max[0]) / 2.0f + 128.0f;
                    const float cz = (quad.min[2] + quad.max[2]) / 2.0f - 128.0f;
                    if (col > 0) EXPECT_GE(cx, quarter * float(col));
                    if (col + wide < 16) EXPECT_LE(cx, quarter * float(col + wide));
                    if (row > 0) EXPECT_GE(cz, quarter * float(row));
                    if (row + wide < 16) EXPECT_LE(cz, quarter * float(row + wide));
                }
                // Whole blocks round the quads' own box, by less than one.
                for (size_t c = 0; c < 3; ++c) {
                    EXPECT_EQ(box.min[c], std::floor(tight.min[c]));
                    EXPECT_EQ(box.max[c], std::ceil(tight.max[c]));
                }
                // The lower half's box is the part's up to the half's highest top, rounded up; a
                // part of one quad has none.
                const auto low = far_part_low_box(blocks, kCoast, g, k, p);
                ASSERT_EQ(low.has_value(), by_top && end - first >= 12);
                if (low) {
                    ++halved;
                    halved_lower += low->max[1] < box.max[1] ? 1 : 0;
                    EXPECT_EQ(low->max[1], std::ceil(low_top));
                    EXPECT_EQ(low->min, box.min);
                    EXPECT_EQ(low->max[0], box.max[0]);
                    EXPECT_EQ(low->max[2], box.max[2]);
                    // The cuts a step from it: their box holds their quads, lies between the
                    // floor, the half's top and the ceiling, and over their highest top by less
                    // than a step (a fifteenth of the room, at least a block).
                    const size_t n = (end - first) / 6;
                    for (size_t cut : {1, 3}) {
                        SCOPED_TRACE(::testing::Message() << "cut " << cut << " of " << n);
                        const auto cut_box = far_part_cut_box(blocks, kCoast, g, k, p, cut);
                        const float floor = cut == 1 ? box.min[1] : low->max[1];
                        const float ceiling = cut == 1 ? low->max[1] : box.max[1];
                        const bool same_quads =
                            n * cut / 4 == n * (cut - 1) / 4 || n * cut / 4 == n * (cut + 1) / 4;
                        if (same_quads) EXPECT_FALSE(cut_box.has_value());
                        if (!cut_box) continue;
                        ++stepped[cut];
                        const float step = std::max(1.0f, std::ceil((ceiling - floor) / 15.0f));
                        EXPECT_GE(cut_box->max[1], std::ceil(cut_tops[cut]));
                        EXPECT_LT(cut_box->max[1], std::max(std::ceil(cut_tops[cut]), floor) + step);
                        EXPECT_LT(cut_box->max[1], ceiling);
                        EXPECT_EQ(cut_box->min, box.min);
                        EXPECT_EQ(cut_box->max[0], box.max[0]);
                        EXPECT_EQ(cut_box->max[2], box.max[2]);
                    }
                }
            }
            EXPECT_EQ(at, blocks.starts[g][k + 1]);
            if (with_quads > 1) ++quartered;
        }
    EXPECT_GT(quartered, 0u);
    EXPECT_GT(halved_lower, 10u);
    EXPECT_GT(halved, halved_lower);
    EXPECT_GT(stepped[1], 10u);
    EXPECT_GT(stepped[3], 10u);
    // The trees hold the faces of the tile's tree boxes, six a box.
    EXPECT_EQ(mesh.quad_counts[world::kFarQuadBoxes], 12u);
    EXPECT_EQ(tree_quads, mesh.quad_counts[world::kFarQuadBoxes]);
    // A box beyond the integers keeps the blocks but no quarters, and the draws whole blocks.
    QuadMesh m;
    m.flat(3, 0, 8, 0, 8, 10);
    m.flat(3, 8, 16, 0, 8, 40000);
    FarVoxelMesh tall = m.done(2);
    indices = tall.indices;
    const FarTileBlocks unquartered = sort_far_quads_by_block(tall, indices);
    EXPECT_TRUE(unquartered.present);
    EXPECT_FALSE(far_has_quarters(unquartered));
    std::array<std::array<bool, far_block_count>, 7> shows{};
    shows[3][0] = true;
    std::array<FarPartMask, 7> hidden{};
    hidden[3][0] = 0b0001;
    EXPECT_EQ(far_block_draws(unquartered, 3, 3, shows, &hidden),
              (std::vector<std::pair<uint32_t, uint32_t>>{{0, 6}}));
}

// The faces of a tree box (the last quad of each face range, one a box) follow the quarters of
// their block as its trees, so the quarters' boxes keep to the ground beneath the crowns; a mesh
// with fewer quads in some range than it has boxes keeps its trees among the quarters.
TEST(FarTileBlocks, TheFacesOfTreeBoxesFollowTheQuartersOfTheirBlockAsItsTrees) {
    for (const bool short_range : {false, true}) {
        SCOPED_TRACE(short_range ? "a range short of the boxes" : "every range with its boxes");
        QuadMesh m;
        m.flat(3, 0, 4, 0, 4, 10);  // block 0's quarters 0 and 3: ground at 10
        m.flat(3, 4, 8, 4, 8, 10);
        m.flat(3, 8, 16, 0, 8, 12);  // block 1, whole
        // One box over block 0's quarter 0, crown 14 .. 19: a quad of it in each face range.
        for (size_t g = 0; g < 6; ++g)
            if (!(short_range && g == 0)) m.flat(g, 1.0f, 3.0f, 1.0f, 3.0f, g == 2 ? 14.0f : 19.0f);
        FarVoxelMesh mesh = m.done(3);
        mesh.quad_counts[world::kFarQuadBoxes] = 6;
        std::vector<uint32_t> indices = mesh.indices;
        const FarTileBlocks blocks = sort_far_quads_by_block(mesh, indices);
        ASSERT_TRUE(far_has_quarters(blocks));
        const auto count = [&](size_t g, size_t k, size_t p) {
            const auto [first, end] = far_part_range(blocks, g, k, p);
            return (end - first) / 6;
        };
        EXPECT_EQ(count(3, 0, 0), short_range ? 2u : 1u);
        EXPECT_EQ(count(3, 0, 3), 1u);
        EXPECT_EQ(count(3, 0, far_tree_part), short_range ? 0u : 1u);
        EXPECT_EQ(count(3, 1, far_tree_part), 0u);
        EXPECT_EQ(count(2, 0, far_tree_part), short_range ? 0u : 1u);
        // Quarter 0 stands at the ground, the trees at the crown's top; the block holds both.
        EXPECT_EQ(far_part_box(blocks, mesh.key, 3, 0, 0).max[1], short_range ? 19.0f : 10.0f);
        if (!short_range) {
            const Box3 crown = far_part_box(blocks, mesh.key, 3, 0, far_tree_part);
            EXPECT_EQ(crown.min, (std::array<float, 3>{1.0f, 19.0f, 1.0f}));
            EXPECT_EQ(crown.max, (std::array<float, 3>{3.0f, 19.0f, 3.0f}));
        }
        EXPECT_EQ(blocks.boxes[3][0].max[1], 19.0f);
        // The ground under the crown is still the tops'.
        EXPECT_EQ(blocks.ground[0], far_no_top);
        EXPECT_EQ(blocks.part_ground[0][0], 10.0f);
    }
}

// The solid boxes of a tile's trees, by the block holding their centre: each tree box, and after
// a box standing on the one before it the column of their shared footprint (a trunk and the crown
// layers stacked on it). A box over a gap, or beside the one before, starts a column of its own.
TEST(FarTileBlocks, TheTreeBoxesGiveSolidBoxesAndTheColumnsTheyStackInto) {
    // On the shore (the tile's square is x −128..−64, z 128..192): a trunk, two crown layers on
    // it (block 19: x −104..−96, z 144..152), a crown beside it in block 45, one over a gap above
    // that and one half on it, and a crown whose bottom stands on the one before's top.
    const world::FarVoxelBox trees[] = {
        {-100, 50, 147, -98, 60, 149, 5, 5, {128, 128, 128}},  // trunk
        {-102, 58, 145, -97, 64, 150, 8, 8, {90, 150, 80}},    // crown standing on it
        {-99, 63, 146, -96, 68, 151, 8, 8, {90, 150, 80}},     // and a layer over both
        {-90, 70, 170, -86, 72, 174, 8, 8, {90, 150, 80}},     // beside them
        {-90, 75, 170, -86, 78, 174, 8, 8, {90, 150, 80}},     // over a gap
        {-88, 76, 172, -84, 80, 176, 8, 8, {90, 150, 80}},     // half on that one
        {-88, 80, 172, -84, 82, 176, 8, 8, {90, 150, 80}},     // on its top
    };
    const FarVoxelMesh mesh = coast_mesh(false, trees);
    std::vector<uint32_t> indices = mesh.indices;
    const FarTileBlocks blocks = sort_far_quads_by_block(mesh, indices);
    ASSERT_TRUE(far_has_quarters(blocks));
    using B = std::array<float, 6>;
    auto solids_of = [&](size_t k) {
        std::vector<B> out;
        for (size_t i = blocks.solid_starts[k]; i < blocks.solid_starts[k + 1]; ++i) {
            const FarSolidBox b = far_solid_box(blocks, kCoast, i);
            out.push_back({b.min[0], b.min[1], b.min[2], b.max[0], b.max[1], b.max[2]});
        }
        return out;
    };
    // The trunk lies in the first column, which leaves the second's footprint.
    EXPECT_EQ(solids_of(19), (std::vector<B>{{-102, 58, 145, -97, 64, 150},
                                             {-100, 50, 147, -98, 64, 149},
                                             {-99, 63, 146, -96, 68, 151},
                                             {-99, 50, 147, -98, 68, 149}}));
    // Block 45 (x −88..−80, z 168..176): the crown over the gap starts the column the next two
    // stack into, over the footprint all three share; the column of two lies in that of three.
    EXPECT_EQ(solids_of(45), (std::vector<B>{{-90, 70, 170, -86, 72, 174},
                                             {-90, 75, 170, -86, 78, 174},
                                             {-88, 76, 172, -84, 80, 176},
                                             {-88, 80, 172, -84, 82, 176},
                                             {-88, 75, 172, -86, 82, 174}}));
    EXPECT_EQ(blocks.solid_starts[far_block_count], 9u);
    // A tile without trees has none.
    const FarVoxelMesh bare = coast_mesh(false);
    indices = bare.indices;
    const FarTileBlocks none = sort_far_quads_by_block(bare, indices);
    EXPECT_TRUE(none.solids.empty());
    EXPECT_EQ(none.solid_starts[far_block_count], 0u);
}

// A block's five bits read back as they were set, whichever word they fall in (block 12's run
// from bit 60 into the next word), and setting them touches no other block's.
TEST(FarTileBlocks, ABlocksPartBitsReadBackAcrossTheMasksWords) {
    static_assert(far_block_parts == 5);
    for (const size_t block : {size_t{0}, size_t{12}, size_t{13}, size_t{63}})
        for (const uint64_t bits :
             {uint64_t{0b00001}, uint64_t{0b10000}, uint64_t{0b10101}, uint64_t{0b11111}}) {
            SCOPED_TRACE(::testing::Message() << "block " << block << " bits " << bits);
            FarPartMask mask{};
            far_add_block_parts(mask, block, bits | (uint64_t{1} << far_block_parts));
            EXPECT_EQ(far_block_part_bits(mask, block), bits);
            for (size_t k = 0; k < far_block_count; ++k) {
                if (k != block) EXPECT_EQ(far_block_part_bits(mask, k), 0u) << k;
                EXPECT_EQ(far_block_low_bits(mask, k), 0u) << k;
            }
            for (size_t p = 0; p < far_block_parts; ++p)
                EXPECT_EQ(far_part_bit(mask, block, p), ((bits >> p) & 1u) != 0) << p;
            // The lower halves' bits read back as well, apart from the parts'.
            FarPartMask lows{};
            far_add_block_lows(lows, block, bits | (uint64_t{1} << far_block_parts));
            EXPECT_EQ(far_block_low_bits(lows, block), bits);
            for (size_t k = 0; k < far_block_count; ++k) {
                if (k != block) EXPECT_EQ(far_block_low_bits(lows, k), 0u) << k;
                EXPECT_EQ(far_block_part_bits(lows, k), 0u) << k;
            }
        }
    // Each part's cut reads back alone, and merging two masks keeps the parts hidden in either and
    // the higher of each part's cuts.
    for (const size_t block : {size_t{0}, size_t{12}, size_t{13}, size_t{63}})
        for (size_t part = 0; part < far_block_parts; ++part)
            for (size_t a = 0; a < far_part_cuts; ++a)
                for (size_t b = 0; b < far_part_cuts; ++b) {
                    SCOPED_TRACE(::testing::Message()
                                 << "block " << block << " part " << part << " cuts " << a << ", " << b);
                    FarPartMask into{}, from{};
                    if (a > 0) far_add_part_cut(into, block, part, a);
                    if (b > 0) far_add_part_cut(from, block, part, b);
                    EXPECT_EQ(far_part_cut(into, block, part), a);
                    // Another part of the same block, hidden in `from`, cut in `into`.
                    const size_t other = (part + 1) % far_block_parts;
                    far_add_block_parts(from, block, uint64_t{1} << other);
                    if (b > 0) far_add_part_cut(into, block, other, b);
                    far_merge_part_masks(into, from);
                    for (size_t k = 0; k < far_block_count; ++k)
                        for (size_t p = 0; p < far_block_parts; ++p) {
                            const bool here = k == block && p == part, beside = k == block && p == other;
                            EXPECT_EQ(far_part_cut(into, k, p), here     ? std::max(a, b)
                                                                : beside ? b
                                                                         : 0)
                                << k << " " << p;
                            EXPECT_EQ(far_part_bit(into, k, p), beside) << k << " " << p;
                        }
                }
}

// The squares a tile's blocks hide with: at the block's ground, only where the far land is drawn
// (beyond the cover) and in view.
TEST(FarTileBlocks, OnlyBlocksWithGroundBeyondTheCoverAndInViewGiveGroundSquares) {
    FarTileBlocks b;
    b.present = true;
    b.ground[0] = 5.0f;                     // x 0..16, z −128..−112 of key (1, 0, −1)
    b.ground[9] = 40.0f;                    // x 16..32, z −112..−96
    b.ground[far_block_count - 1] = -3.0f;  // x 112..128, z −16..0
    const FarVoxelKey key{1, 0, -1};
    const std::array<float, 3> eye{0.0f, 20.0f, 0.0f};
    std::array<glm::vec4, 6> everywhere;
    everywhere.fill(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    auto squares = [&](const FarCover& cover, const std::array<glm::vec4, 6>& frustum) {
        std::vector<std::array<float, 5>> out;
        std::vector<FarGroundSquare> got;
        block_ground_squares(b, key, eye, 0.0f, frustum, cover, got);
        for (const FarGroundSquare& g : got)
            out.push_back({g.x0, g.z0, g.x1, g.z1, g.top});
        return out;
    };
    using Squares = std::vector<std::array<float, 5>>;
    const Squares all{{0, -128, 16, -112, 5}, {16, -112, 32, -96, 40}, {112, -16, 128, 0, -3}};
    EXPECT_EQ(squares({}, everywhere), all);
    // Radius 1 around chunk (0, 0) covers chunks with dx² + dz² ≤ 2: the last block lies on
    // chunks (4, −1) and it and the others beyond; around chunk (4, 0) it is covered.
    EXPECT_EQ(squares({0, 0, 1}, everywhere), all);
    EXPECT_EQ(squares({4, 0, 1}, everywhere), (Squares{all[0], all[1]}));
    // Block 9 reaches chunk (1, −4), next to (1, −3); block 0 reaches chunk (0, −5), next to
    // (0, −4), and lies 1² + 2² from (1, −3).
    EXPECT_EQ(squares({1, -3, 1}, everywhere), (Squares{all[0], all[2]}));
    EXPECT_EQ(squares({0, -4, 1}, everywhere), (Squares{all[2]}));
    // Only the view's x ≥ 20 (the plane x − 20 ≥ 0).
    auto east = everywhere;
    east[0] = glm::vec4(1.0f, 0.0f, 0.0f, -20.0f);
    EXPECT_EQ(squares({}, east), (Squares{all[1], all[2]}));
    b.present = false;
    EXPECT_EQ(squares({}, everywhere), Squares{});
    // After a block's square, the parts of it that rise above its ground, each at its own; of a
    // block without ground, the parts that have one.
    b.present = true;
    static_assert(far_ground_split == 2);
    b.part_ground[9] = {40.0f, 45.0f, 40.0f, 52.0f};
    b.part_ground[1] = {7.0f, far_no_top, far_no_top, far_no_top};
    EXPECT_EQ(squares({}, everywhere), (Squares{all[0],
                                                {16, -128, 24, -120, 7},
                                                all[1],
                                                {24, -112, 32, -104, 45},
                                                {24, -104, 32, -96, 52},
                                                all[2]}));
    // Parts are judged by the cover on their own: around chunk (1, −3) block 9 reaches the cover
    // and its part reaching chunk (1, −4) too, but its part wholly on chunk (1, −5) lies beyond.
    EXPECT_EQ(squares({1, -3, 1}, everywhere),
              (Squares{all[0], {16, -128, 24, -120, 7}, {24, -112, 32, -104, 45}, all[2]}));
}

// A tile's blocks hide the blocks behind them, in the same tile and in others, as the horizon
// of their ground rises; a fading tile and ground under the near chunks' cover hide nothing.
TEST(FarTileBlocks, BlocksBehindTheGroundOfNearerBlocksAreHidden) {
    // Tile A (x 64..128, z 0..64) holds a ridge, blocks 24 and 32 (x 64..72, z 24..40) standing
    // 60 high, a low top at its far side (block 31: x 120..128, z 24..32) and a tall box there
    // (block 39, up to 200). Tile B (x 128..192) holds a low top behind the ridge (block 24).
    const FarVoxelKey a{0, 1, 0}, b{0, 2, 0};
    auto tile = [](float x0) {
        FarTileGpu t;
        t.blocks.present = true;
        for (size_t g = 0; g < 7; ++g)
            for (size_t k = 0; k <= far_block_count; ++k)
                t.blocks.starts[g][k] = g == 3 ? uint32_t(6 * k) : 0;
        for (size_t k = 0; k < far_block_count; ++k) {
            const float bx = x0 + 8.0f * float(k % 8), bz = 8.0f * float(k / 8);
            t.blocks.boxes[3][k] = Box3{{bx, 0.0f, bz}, {bx + 8.0f, 0.0f, bz + 8.0f}};
        }
        return t;
    };
    FarSwap swap;
    swap.resident[a] = tile(64.0f);
    swap.resident[b] = tile(128.0f);
    FarTileBlocks& ab = swap.resident[a].blocks;
    for (size_t k : {24, 32}) {
        ab.ground[k] = 60.0f;
        ab.boxes[3][k].min[1] = ab.boxes[3][k].max[1] = 60.0f;
    }
    ab.boxes[3][31].max[1] = 10.0f;
    ab.boxes[3][39].max[1] = 200.0f;
    swap.resident[b].blocks.boxes[3][24].max[1] = 10.0f;
    // and a wall of it facing the eye (x 128, z 24..32, up to 10), the one quad of group −X.
    FarTileBlocks& bb = swap.resident[b].blocks;
    for (size_t k = 25; k <= far_block_count; ++k)
        bb.starts[0][k] = 6;
    bb.boxes[0][24] = Box3{{128.0f, 0.0f, 24.0f}, {128.0f, 10.0f, 32.0f}};
    // Its skirts: one on −X behind the ridge, one on +Z beside the ridge's span.
    FarTileGpu& tb = swap.resident[b];
    tb.skirt_ranges[0] = {6, 6};
    tb.skirt_boxes[0] = Box3{{128.0f, 2.0f, 26.0f}, {128.0f, 10.0f, 30.0f}};
    tb.skirt_ranges[3] = {12, 6};
    tb.skirt_boxes[3] = Box3{{128.0f, 2.0f, 64.0f}, {192.0f, 10.0f, 64.0f}};
    const std::array<float, 3> eye{0.0f, 20.0f, 32.0f};
    std::array<glm::vec4, 6> everywhere;
    everywhere.fill(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    auto hidden = [&](const FarPassPlan& plan, const FarVoxelKey& key, size_t k, size_t g = 3) {
        const auto it = plan.hidden_blocks.find(key);
        return it != plan.hidden_blocks.end() && ((it->second[g] >> k) & 1) != 0;
    };
    struct Case {
        const char* what;
        bool a_fades;
        FarCover cover;
        bool hidden;
    };
    const Case cases[] = {
        {"ridge drawn whole", false, {}, true},
        {"ridge fading in", true, {}, false},
        // Radius 1 around chunk (2, 1) covers chunk (2, 1) and so blocks 24 and 32 (x 64..72).
        {"ridge under the cover", false, {2, 1, 1}, false},
        {"cover short of the ridge", false, {0, 1, 1}, true},
        // Radius 1 around chunk (5, 1) covers x 96..168, z 0..72 but for its corners: the low
        // blocks behind the ridge, which the near chunks draw instead.
        {"cover over the blocks behind", false, {5, 1, 1}, false},
    };
    // The blocks a first walk in the same view judged: every block with faces, all being in view.
    using Judged = absl::flat_hash_map<FarVoxelKey, std::array<FarBlockMask, 7>>;
    Judged judged;
    for (const FarVoxelKey& key : {a, b})
        judged[key][3] = ~FarBlockMask{0};
    judged[b][0] = FarBlockMask{1} << 24;
    Judged without_31 = judged;
    without_31[a][3] &= ~(FarBlockMask{1} << 31);
    for (const Case& c : cases)
        for (const Judged* given : std::array<const Judged*, 3>{nullptr, &judged, &without_31}) {
            SCOPED_TRACE(std::string(c.what) + (given == &judged ? ", judged"
                                                : given          ? ", 31 not judged"
                                                                 : ""));
            FarPassPlan plan;
            if (c.a_fades)
                plan.fading = {{a, 255u << 8}};
            else
                plan.plain = {a};
            plan.plain.push_back(b);
            hide_blocks_behind_blocks(plan, swap, eye, 0.0f, everywhere, {}, c.cover, given);
            // in the ridge's own tile, unless the first walk did not judge it
            EXPECT_EQ(hidden(plan, a, 31), c.hidden && given != &without_31);
            EXPECT_EQ(hidden(plan, b, 24), c.hidden);     // in the tile behind it
            EXPECT_EQ(hidden(plan, b, 24, 0), c.hidden);  // its wall
            EXPECT_FALSE(hidden(plan, a, 39));            // above the ridge's horizon
            EXPECT_FALSE(hidden(plan, a, 24));            // the ridge itself
            EXPECT_FALSE(hidden(plan, b, 0));             // beside the ridge's span (z 0..8)
            // the skirt behind the ridge, not the one beside it
            const auto skirts = plan.hidden_skirts.find(b);
            EXPECT_EQ(skirts == plan.hidden_skirts.end() ? 0 : skirts->second, c.hidden ? 0b0001 : 0);
            EXPECT_FALSE(plan.hidden_skirts.contains(a));
        }
    // The near ground's squares still hide without any block ground.
    for (size_t k : {24, 32})
        ab.ground[k] = far_no_top;
    const FarGroundSquare near{40.0f, 0.0f, 48.0f, 64.0f, 80.0f};
    FarPassPlan plan;
    plan.plain = {a, b};
    hide_blocks_behind_blocks(plan, swap, eye, 0.0f, everywhere, std::span(&near, 1), {});
    EXPECT_TRUE(hidden(plan, a, 0));  // the first block judged
    EXPECT_TRUE(hidden(plan, b, 24));
    EXPECT_TRUE(hidden(plan, a, 31));
    EXPECT_FALSE(hidden(plan, a, 39));
}

// Behind a tall square of near ground every low block of a tile is hidden, the first block too,
// whether the blocks are judged afresh or taken from a first walk in the same view that judged
// them all without knowing a horizon mask for the tile.
TEST(FarTileBlocks, BehindNearGroundEveryBlockIsHiddenJudgedAfreshOrTakenAsJudged) {
    const FarVoxelKey a{0, 1, 0};
    FarSwap swap;
    FarTileBlocks& blocks = swap.resident[a].blocks;
    blocks.present = true;
    FarBlockMask all = 0;
    for (size_t k = 0; k <= far_block_count; ++k)
        blocks.starts[3][k] = uint32_t(6 * k);
    for (size_t k = 0; k < far_block_count; ++k) {
        const float bx = 64.0f + 8.0f * float(k % 8), bz = 8.0f * float(k / 8);
        blocks.boxes[3][k] = Box3{{bx, 0.0f, bz}, {bx + 8.0f, 0.0f, bz + 8.0f}};
        all |= FarBlockMask{1} << k;
    }
    const std::array<float, 3> eye{0.0f, 20.0f, 32.0f};
    std::array<glm::vec4, 6> everywhere;
    everywhere.fill(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    const FarGroundSquare near{40.0f, 0.0f, 48.0f, 64.0f, 80.0f};
    absl::flat_hash_map<FarVoxelKey, std::array<FarBlockMask, 7>> judged;
    judged[a][3] = ~FarBlockMask{0};
    for (const auto* given : {static_cast<decltype(&judged)>(nullptr), &judged}) {
        FarPassPlan plan;
        plan.plain = {a};
        hide_blocks_behind_blocks(plan, swap, eye, 0.0f, everywhere, std::span(&near, 1), {}, given);
        const auto it = plan.hidden_blocks.find(a);
        ASSERT_NE(it, plan.hidden_blocks.end()) << (given ? "judged" : "afresh");
        EXPECT_EQ(it->second[3], all) << (given ? "judged" : "afresh");
    }
}

// The near ground for the land tests: from 10 up at the origin looking along −z at 640 × 360, a
// wall of land 20 ahead, x −half..half, 12 high.
LandDepth wall_of_land(float half = 10.0f) {
    const glm::vec3 eye(0.0f, 10.0f, 0.0f);
    LandDepth land =
        empty_land_depth(camera_projection(1.2f, 640, 360) * camera_view(eye, {0.0f, 10.0f, -1.0f}), eye,
                         kLandDepthColumns, 144);
    if (half > 0.0f) draw_land_box(land, Box3{{-half, 0.0f, -30.0f}, {half, 12.0f, -20.0f}});
    return land;
}
constexpr std::array<float, 3> kWallEye{0.0f, 10.0f, 0.0f};

// A block is behind the near ground only when every point its quads can reach is: the box as the
// bent world lowers it, and for the water a block higher for its waves. The sight line over the
// wall's near top edge rises to 19.6 at z −96; the coarse depth hides a top up to 19.1 there.
TEST(FarTileBlocks, ABlockIsBehindTheLandOnlyWhenAllItCanReachIs) {
    const LandDepth land = wall_of_land();
    struct Case {
        const char* what;
        size_t group;
        Box3 box;
        float curvature;
        bool behind;
    };
    const Box3 low{{-4.0f, 2.0f, -104.0f}, {4.0f, 6.0f, -96.0f}};
    // Tops just under the line, less than a block: hidden as land, shown as water.
    const Box3 under{{-4.0f, 2.0f, -104.0f}, {4.0f, 18.6f, -96.0f}};
    const Case cases[] = {
        {"low, behind the wall", 3, low, 0.0f, true},
        {"its walls too", 0, low, 0.0f, true},
        {"peeking over the top edge", 3, {{-4.0f, 2.0f, -104.0f}, {4.0f, 24.0f, -96.0f}}, 0.0f, false},
        {"beside the wall", 3, {{56.0f, 2.0f, -104.0f}, {64.0f, 6.0f, -96.0f}}, 0.0f, false},
        {"land just under the line", 3, under, 0.0f, true},
        {"water just under the line, its waves over it", far_water_group, under, 0.0f, false},
        {"water a block lower", far_water_group, {{-4.0f, 2.0f, -104.0f}, {4.0f, 17.6f, -96.0f}}, 0.0f, true},
        // The farthest corner lies 104.08 away: 0.0005 lowers the floor by 5.4, 0.005 by 54,
        // under the line past the wall's foot (−42 at z −104).
        {"lowered a little by the round world", 3, low, 0.0005f, true},
        {"lowered under the wall's foot", 3, low, 0.005f, false},
        {"in front of the wall", 3, {{-4.0f, 2.0f, -18.0f}, {4.0f, 6.0f, -10.0f}}, 0.0f, false},
    };
    for (const Case& c : cases) {
        FarTileBlocks blocks;
        blocks.present = true;
        blocks.boxes[c.group][5] = c.box;
        for (size_t k = 6; k <= far_block_count; ++k)
            blocks.starts[c.group][k] = 6;
        EXPECT_EQ(far_block_behind_land(blocks, c.group, 5, kWallEye, c.curvature, land), c.behind) << c.what;
    }
}

// Two tiles behind the wall: one wholly, which leaves the plan (drawn whole or fading), and one
// whose low blocks lie behind it while a tall one peeks over; the blocks the plan hid before stay
// hidden, and a block that would not be drawn anyway (facing away) is not judged.
struct LandCutFixture {
    // Tile A (x 0..64, z −128..−64) with low tops and low −X walls over every block, one tall
    // block (24 at x 24..32, z −104..−96) and the −Y faces of block 9 below the eye, facing away;
    // tile B (x 0..64, z −192..−128) low everywhere.
    const FarVoxelKey a{0, 0, -2}, b{0, 0, -3};
    FarSwap swap;

    LandCutFixture() {
        for (const FarVoxelKey& key : {a, b}) {
            FarTileGpu& t = swap.resident[key];
            t.blocks.present = true;
            for (size_t k = 0; k <= far_block_count; ++k)
                t.blocks.starts[3][k] = uint32_t(6 * k);
            const float z0 = float(key.z) * 64.0f;
            for (size_t k = 0; k < far_block_count; ++k) {
                const float bx = 8.0f * float(k % 8), bz = z0 + 8.0f * float(k / 8);
                t.blocks.boxes[3][k] = Box3{{bx, 0.0f, bz}, {bx + 8.0f, 4.0f, bz + 8.0f}};
            }
            t.bounds_min = {0.0f, 0.0f, z0};
            t.bounds_max = {64.0f, 4.0f, z0 + 64.0f};
        }
        FarTileGpu& ta = swap.resident[a];
        ta.blocks.boxes[3][kTall].max[1] = 24.0f;
        ta.bounds_max[1] = 24.0f;
        for (size_t k = kBelow + 1; k <= far_block_count; ++k)
            ta.blocks.starts[2][k] = 6;
        // Low walls on the −X side of every block, turned toward the eye.
        for (size_t k = 0; k <= far_block_count; ++k)
            ta.blocks.starts[0][k] = uint32_t(6 * k);
        for (size_t k = 0; k < far_block_count; ++k) {
            const float bx = 8.0f * float(k % 8), bz = -128.0f + 8.0f * float(k / 8);
            ta.blocks.boxes[0][k] = Box3{{bx, 0.0f, bz}, {bx, 4.0f, bz + 8.0f}};
        }
        ta.blocks.boxes[2][kBelow] = Box3{{8.0f, 0.0f, -120.0f}, {16.0f, 0.0f, -112.0f}};
    }

    static constexpr size_t kTall = 3 * 8 + 3, kBelow = 9, kHiddenBefore = 40;

    FarBlockView view() const {
        FarBlockView v;
        v.frustum.fill(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
        return v;
    }

    FarPassPlan plan(bool b_fades = false) const {
        FarPassPlan p;
        p.plain = {a};
        if (b_fades)
            p.fading = {{b, 255u << 8}};
        else
            p.plain.push_back(b);
        p.hidden_blocks[a][3] = FarBlockMask{1} << kHiddenBefore;
        p.walk = 7;
        return p;
    }
};

TEST(FarTileBlocks, BehindTheLandWholeTilesLeaveThePlanAndBlocksAreHidden) {
    LandCutFixture fx;
    // A wall across the whole view.
    const LandDepth land = wall_of_land(40.0f);
    // The wall hides tile B's box whole; tile A's only up to its tall block.
    for (const bool b_fades : {false, true}) {
        SCOPED_TRACE(b_fades ? "B fading" : "B drawn whole");
        FarPassPlan plan = fx.plan(b_fades);
        hide_far_behind_land(plan, fx.swap, kWallEye, fx.view(), land);
        EXPECT_EQ(plan.plain, std::vector<FarVoxelKey>{fx.a});
        EXPECT_TRUE(plan.fading.empty());
        const auto it = plan.hidden_blocks.find(fx.a);
        ASSERT_NE(it, plan.hidden_blocks.end());
        // Every top but the tall one and every wall; nothing of the faces turned away, never drawn.
        EXPECT_EQ(it->second[3], ~(FarBlockMask{1} << LandCutFixture::kTall));
        EXPECT_EQ(it->second[0], ~FarBlockMask{0});
        EXPECT_EQ(it->second[2], 0u);
    }
    // Without ground nothing goes, and the plan keeps what it hid.
    FarPassPlan plan = fx.plan();
    hide_far_behind_land(plan, fx.swap, kWallEye, fx.view(), wall_of_land(0.0f));
    EXPECT_EQ(plan.plain, (std::vector<FarVoxelKey>{fx.a, fx.b}));
    EXPECT_EQ(plan.hidden_blocks.at(fx.a)[3], FarBlockMask{1} << LandCutFixture::kHiddenBefore);
    EXPECT_FALSE(plan.hidden_blocks.contains(fx.b));
}

// Tops of group 3 over tile `key`'s blocks at height 0, each block one quad a quarter (6
// indices from 24 k + 6 p), the boxes as the quads lie.
FarTileGpu quartered_tops(const FarVoxelKey& key) {
    FarTileGpu t;
    FarTileBlocks& b = t.blocks;
    b.present = true;
    b.quarters.resize(7 * far_block_count);
    const float x0 = 64.0f * float(key.x), z0 = 64.0f * float(key.z);
    for (size_t k = 0; k <= far_block_count; ++k)
        b.starts[3][k] = uint32_t(24 * k);
    for (size_t k = 0; k < far_block_count; ++k) {
        const int16_t bx = int16_t(8 * (k % 8)), bz = int16_t(8 * (k / 8));
        far_quarters(b, 3, k).starts = {6, 12, 18, 24};
        for (size_t p = 0; p < far_block_quarters; ++p) {
            const auto qx = int16_t(bx + 4 * int16_t(p % 2)), qz = int16_t(bz + 4 * int16_t(p / 2));
            far_quarters(b, 3, k).boxes[p] = {{qx, 0, qz}, {int16_t(qx + 4), 0, int16_t(qz + 4)}};
        }
        b.boxes[3][k] = Box3{{x0 + bx, 0.0f, z0 + bz}, {x0 + bx + 8.0f, 0.0f, z0 + bz + 8.0f}};
    }
    t.bounds_min = {x0, 0.0f, z0};
    t.bounds_max = {x0 + 64.0f, 0.0f, z0 + 64.0f};
    return t;
}

void lift_quarter(FarTileBlocks& b, size_t k, size_t p, int16_t top) {
    far_quarters(b, 3, k).boxes[p].max[1] = top;
    b.boxes[3][k].max[1] = std::max(b.boxes[3][k].max[1], float(top));
}

bool part_hidden(const FarPassPlan& plan, const FarVoxelKey& key, size_t k, size_t p) {
    const auto it = plan.hidden_parts.find(key);
    return it != plan.hidden_parts.end() && far_part_bit(it->second[3], k, p);
}

bool block_hidden(const FarPassPlan& plan, const FarVoxelKey& key, size_t k) {
    const auto it = plan.hidden_blocks.find(key);
    return it != plan.hidden_blocks.end() && ((it->second[3] >> k) & 1u) != 0;
}

// Of a block the nearer ground hides only in part, the quarters it hides wholly are left out; a
// block whose quarters with quads are all hidden is left out as a block. From (0, 20, 32) a
// ridge of ground at 60 over x 64..72, z 25..40 spans the slopes dz/dx −7/64 .. 8/64 (its far
// corner 72.4 away, its top at the slope 0.552): of block 16 of the tile behind (x 128..136,
// z 16..24) the quarters at z 20..24 (from −12/128, their nearest points 128.2 and 132.2 away)
// lie within that span, those at z 16..20 (from −16/128) reach out of it; block 24 (z 24..32)
// lies within it whole.
TEST(FarTileBlocks, TheQuartersOfABlockTheNearerGroundHidesAreLeftOut) {
    const FarVoxelKey b{0, 2, 0};
    const std::array<float, 3> eye{0.0f, 20.0f, 32.0f};
    std::array<glm::vec4, 6> everywhere;
    everywhere.fill(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    const FarGroundSquare ridge{64.0f, 25.0f, 72.0f, 40.0f, 60.0f};
    struct Case {
        const char* what;
        bool parts;       // the tile keeps its quarters
        int16_t far_top;  // of block 16's quarters at z 20..24, 128.25 away at the nearest
        bool empty_near;  // the quarters at z 16..20 hold no quads
        float water;      // the tile's water, in block 63
        bool quarters_hidden;
        bool block_hidden;
        uint8_t low_top = far_no_low_top;  // of the lower halves of those quarters
        size_t cut = 0;                    // those quarters are drawn from
        bool one_part = false;             // only quarter 3 holds quads
        uint8_t steps = 0xff;              // their quarter's and three quarters' tops
    };
    const Case cases[] = {
        {"low behind the ridge", true, 0, false, far_no_top, true, false},
        {"just under the ridge's slope", true, 90, false, far_no_top, true, false},
        {"just over it", true, 94, false, far_no_top, false, false},
        // A quarter that shows leaves out its lower half where that lies under the ridge.
        {"just over it, its lower half under", true, 94, false, far_no_top, false, false, 90, 2},
        {"just over it, its lower half too", true, 94, false, far_no_top, false, false, 94, 0},
        {"hidden, its lower half with it", true, 0, false, far_no_top, true, false, 0, 0},
        {"the lower half of a block's one quarter", true, 94, false, far_no_top, false, false, 90, 2, true},
        {"a lower half under the water", true, 94, false, 90.0f, false, false, 90, 0},
        // The cuts a step from the half: steps of 7 under it (94 / 15 or 105 / 15 rounded up), of 2
        // over it (up to 97).
        {"its first quarter under (12 steps)", true, 94, false, far_no_top, false, false, 94, 1, false, 0xfc},
        {"its first quarter over (14 steps)", true, 110, false, far_no_top, false, false, 105, 0, false,
         0xfe},
        {"three quarters under (80 + 5 steps)", true, 97, false, far_no_top, false, false, 80, 3, false,
         0x5f},
        {"three quarters over (80 + 7 steps)", true, 97, false, far_no_top, false, false, 80, 2, false, 0x7f},
        {"three quarters of a block's one quarter", true, 97, false, far_no_top, false, false, 80, 3, true,
         0x5f},
        {"three quarters under the water", true, 97, false, 90.0f, false, false, 80, 0, false, 0x5f},
        {"no quarters kept", false, 0, false, far_no_top, false, false},
        {"only hidden quarters hold quads", true, 0, true, far_no_top, false, true},
        // What lies no higher than the tile's water is left to its block.
        {"under the water", true, 0, false, 0.0f, false, false},
        {"over the water", true, 1, false, 0.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FarSwap swap;
        swap.resident[b] = quartered_tops(b);
        FarTileBlocks& bb = swap.resident[b].blocks;
        if (!c.parts) bb.quarters = {};
        for (size_t p : {2, 3}) {
            lift_quarter(bb, 16, p, c.far_top);
            if (c.parts) far_quarters(bb, 3, 16).low_tops[p] = c.low_top;
            if (c.parts) far_quarters(bb, 3, 16).step_tops[p] = c.steps;
        }
        if (c.empty_near) far_quarters(bb, 3, 16).starts = {0, 0, 6, 24};
        if (c.one_part) far_quarters(bb, 3, 16).starts = {0, 0, 0, 24};
        if (c.water > far_no_top) {
            for (size_t k = 0; k <= far_block_count; ++k)
                bb.starts[far_water_group][k] = k == far_block_count ? 6 : 0;
            bb.boxes[far_water_group][63] = Box3{{184.0f, c.water, 56.0f}, {192.0f, c.water, 64.0f}};
        }
        FarPassPlan plan;
        plan.plain = {b};
        hide_blocks_behind_blocks(plan, swap, eye, 0.0f, everywhere, std::span(&ridge, 1), {});
        EXPECT_EQ(block_hidden(plan, b, 16), c.block_hidden);
        for (size_t p : {0, 1})
            EXPECT_FALSE(part_hidden(plan, b, 16, p)) << p;
        for (size_t p : {2, 3})
            EXPECT_EQ(part_hidden(plan, b, 16, p), c.quarters_hidden) << p;
        const auto lows = plan.hidden_parts.find(b);
        for (size_t p = 0; p < far_block_parts; ++p) {
            const size_t cut = p == 3 || (p == 2 && !c.one_part) ? c.cut : 0;
            EXPECT_EQ(lows == plan.hidden_parts.end() ? 0 : far_part_cut(lows->second[3], 16, p), cut) << p;
        }
        // The block within the span goes whole, its quarters unmarked; the one beside it stays.
        EXPECT_TRUE(block_hidden(plan, b, 24));
        for (size_t p = 0; p < far_block_parts; ++p)
            EXPECT_FALSE(part_hidden(plan, b, 24, p)) << p;
        EXPECT_FALSE(block_hidden(plan, b, 8));
    }
}

// A block's trees that show hide what lies behind their solid boxes once the walk has passed them.
// From (0, 20, 32) a solid wall 200 high over x 64..72, z 16..48 of tile A (its block 24, whose
// trees stand there) spans the low block 24 of tile B behind it (x 128..136, z 24..32) whole. A
// fading tile shows only some of its pixels and hides nothing.
TEST(FarTileBlocks, TheSolidBoxesOfTreesThatShowHideWhatLiesBehindThem) {
    const FarVoxelKey a{0, 1, 0}, b{0, 2, 0};
    const std::array<float, 3> eye{0.0f, 20.0f, 32.0f};
    std::array<glm::vec4, 6> everywhere;
    everywhere.fill(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    FarSwap swap;
    swap.resident[a] = quartered_tops(a);
    swap.resident[b] = quartered_tops(b);
    // Block 24 of tile A: its four quarters and one quad of its trees, the wall's top.
    FarTileBlocks& ab = swap.resident[a].blocks;
    for (size_t k = 25; k <= far_block_count; ++k)
        ab.starts[3][k] += 6;
    far_quarters(ab, 3, 24).boxes[far_tree_part] = {{0, 0, 16}, {8, 200, 48}};
    ab.boxes[3][24] = Box3{{64.0f, 0.0f, 16.0f}, {72.0f, 200.0f, 48.0f}};
    ab.solids = {{{0, 0, 16}, {8, 200, 48}}};
    for (size_t k = 0; k <= far_block_count; ++k)
        ab.solid_starts[k] = k > 24 ? 1 : 0;
    for (const bool fading : {false, true}) {
        SCOPED_TRACE(fading ? "tile A fading" : "tile A drawn whole");
        FarPassPlan plan;
        if (fading)
            plan.fading = {{a, 255u << 8}};
        else
            plan.plain = {a};
        plan.plain.push_back(b);
        hide_blocks_behind_blocks(plan, swap, eye, 0.0f, everywhere, {}, {});
        EXPECT_FALSE(block_hidden(plan, a, 24));
        for (size_t p = 0; p < far_block_parts; ++p)
            EXPECT_FALSE(part_hidden(plan, a, 24, p)) << p;
        EXPECT_EQ(block_hidden(plan, b, 24), !fading);
        EXPECT_FALSE(block_hidden(plan, b, 0));  // beside the wall's span (z 0..8)
    }
}

// Of a block the near land hides only in part, the quarters behind it are left out, each judged
// as its block would be (lowered by the curvature, water raised a block); a block whose quarters
// with quads all lie behind is left out as a block. The wall 20 ahead hides the low ground at
// z −104..−96 out to |x| 33; block 0 of tile (0, 0, −2) has a quarter there and one beyond.
TEST(FarTileBlocks, TheQuartersOfABlockBehindTheLandAreLeftOut) {
    const LandDepth land = wall_of_land();
    const FarVoxelKey key{0, 0, -2};
    FarBlockView view;
    view.frustum.fill(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    struct Case {
        const char* what;
        size_t group;
        int16_t top;  // of the quarter behind the wall
        float curvature;
        bool empty_beyond;   // the quarter beyond it holds no quads
        bool hidden_before;  // the plan hid that quarter already
        bool quarter_hidden;
        bool block_hidden;
        uint8_t low_top = far_no_low_top;  // of the quarter behind the wall's lower half, over its floor
        size_t cut = 0;                    // it is drawn from
        uint8_t steps = 0xff;              // its quarter's and three quarters' tops
        size_t cut_before = 0;             // the plan drew it from
    };
    const Case cases[] = {
        {"low ground", 3, 6, 0.0f, false, false, true, false},
        {"its walls too", 0, 6, 0.0f, false, false, true, false},
        {"over the sight line", 3, 20, 0.0f, false, false, false, false},
        // The line stands at 19.6 over the quarter's far edge: water's waves reach over it.
        {"ground just under the line", 3, 19, 0.0f, false, false, true, false},
        {"water just under the line", 6, 19, 0.0f, false, false, false, false},
        {"water a block lower", 6, 18, 0.0f, false, false, true, false},
        {"bent below the wall's foot", 3, 6, 0.01f, false, false, false, false},
        {"the other quarter empty", 3, 6, 0.0f, true, false, false, true},
        {"the other quarter hidden before", 3, 20, 0.0f, false, true, false, false},
        {"the other quarter hidden before, this one now", 3, 6, 0.0f, false, true, false, true},
        // Over the sight line a quarter still leaves out its lower half behind the wall.
        {"over the line, its lower half low", 3, 20, 0.0f, false, false, false, false, 4, 2},
        {"over the line, its lower half too", 3, 20, 0.0f, false, false, false, false, 18, 0},
        {"under the line, its lower half with it", 3, 6, 0.0f, false, false, true, false, 2, 0},
        // Steps of 2 under a half at 18 over the floor, of 1 over a half at 4 (to 20 − 6 = 14).
        {"its first quarter low", 3, 20, 0.0f, false, false, false, false, 18, 1, 0xf2},
        {"its first quarter over the line", 3, 20, 0.0f, false, false, false, false, 18, 0, 0xf9},
        {"three quarters under the line", 3, 20, 0.0f, false, false, false, false, 4, 3, 0xdf},
        {"three quarters over it", 3, 20, 0.0f, false, false, false, false, 4, 2, 0xef},
        // What the plan drew from already is raised, never lowered nor mixed with the new cut.
        {"the first quarter before, the half now", 3, 20, 0.0f, false, false, false, false, 4, 2, 0xf2, 1},
        {"the half before, three quarters now", 3, 20, 0.0f, false, false, false, false, 4, 3, 0xdf, 2},
        {"three quarters before, the half now", 3, 20, 0.0f, false, false, false, false, 4, 3, 0xef, 3},
        {"the first quarter before, nothing more", 3, 20, 0.0f, false, false, false, false, 18, 1, 0xff, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FarSwap swap;
        FarTileGpu& t = swap.resident[key];
        t.blocks.present = true;
        t.blocks.quarters.resize(7 * far_block_count);
        const size_t g = c.group;
        // Quarter 0 x −4..4, quarter 1 x 52..60, both z −104..−96 (−24..−32 from the tile's
        // corner at z −128); quarters 2 and 3 empty.
        for (size_t k = 0; k <= far_block_count; ++k)
            t.blocks.starts[g][k] = k == 0 ? 0 : 12;
        far_quarters(t.blocks, g, 0).starts = {6, 12, 12, 12};
        if (c.empty_beyond) far_quarters(t.blocks, g, 0).starts = {6, 6, 6, 12};
        far_quarters(t.blocks, g, 0).boxes[0] = {{-4, 2, 24}, {4, c.top, 32}};
        far_quarters(t.blocks, g, 0).low_tops[0] = c.low_top;
        far_quarters(t.blocks, g, 0).step_tops[0] = c.steps;
        far_quarters(t.blocks, g, 0).boxes[1] = {{52, 2, 24}, {60, 4, 32}};
        t.blocks.boxes[g][0] = Box3{{-4.0f, 2.0f, -104.0f}, {60.0f, float(c.top), -96.0f}};
        t.bounds_min = {-4.0f, 2.0f, -104.0f};
        t.bounds_max = {60.0f, 30.0f, -96.0f};
        FarPassPlan plan;
        plan.plain = {key};
        if (c.hidden_before) plan.hidden_parts[key][g][0] = 0b0010;
        if (c.cut_before > 0) far_add_part_cut(plan.hidden_parts[key][g], 0, 0, c.cut_before);
        FarBlockView v = view;
        v.curvature = c.curvature;
        hide_far_behind_land(plan, swap, kWallEye, v, land);
        const auto blocks = plan.hidden_blocks.find(key);
        EXPECT_EQ(blocks != plan.hidden_blocks.end() && (blocks->second[g] & 1u) != 0, c.block_hidden);
        const auto parts = plan.hidden_parts.find(key);
        const uint64_t bits = parts == plan.hidden_parts.end() ? 0 : parts->second[g][0];
        EXPECT_EQ(bits, (c.quarter_hidden ? 0b0001u : 0u) | (c.hidden_before ? 0b0010u : 0u));
        EXPECT_EQ(parts == plan.hidden_parts.end() ? 0 : far_part_cut(parts->second[g], 0, 0), c.cut);
    }
}

// A cut plan is taken again only for the same plan walk, the same drawing of the land and the
// same view; anything else is cut anew, and a depth drawn outside a cache always is.
TEST(FarTileBlocks, ACutPlanIsTakenAgainOnlyForTheSameWalkLandAndView) {
    LandCutFixture fx;
    LandDepth wall = wall_of_land(40.0f), open = wall_of_land(0.0f);
    wall.drawing = 101;
    open.drawing = 102;
    FarLandCuts cuts;
    auto cut = [&](const LandDepth& land, uint64_t walk, const std::array<float, 3>& eye,
                   const FarBlockView& view) {
        FarPassPlan plan = fx.plan();
        plan.walk = walk;
        hide_far_behind_land_cached(cuts, plan, fx.swap, eye, view, land);
        return plan;
    };
    auto hides_a = [&](const FarPassPlan& plan) {
        return plan.hidden_blocks.at(fx.a)[3] != FarBlockMask{1} << LandCutFixture::kHiddenBefore;
    };
    const FarBlockView view = fx.view();
    FarBlockView moved = view;
    moved.cover_radius = 2;
    struct Step {
        const char* what;
        const LandDepth* land;
        uint64_t walk;
        std::array<float, 3> eye;
        const FarBlockView* view;
        uint64_t cuts;  // after the step
        bool cut;       // tile B left out
    };
    const Step steps[] = {
        {"first", &wall, 7, kWallEye, &view, 1, true},
        {"again", &wall, 7, kWallEye, &view, 1, true},
        {"the land changed", &open, 7, kWallEye, &view, 2, false},
        {"the first land again", &wall, 7, kWallEye, &view, 2, true},
        {"another walk", &wall, 8, kWallEye, &view, 3, true},
        {"the eye moved", &wall, 8, {0.0f, 10.0f, 0.001f}, &view, 4, true},
        {"the cover moved", &wall, 8, kWallEye, &moved, 5, true},
        // Four cuts are kept: the first is among them, the one without ground no longer.
        {"the first land again", &wall, 7, kWallEye, &view, 5, true},
        {"the land without ground again", &open, 7, kWallEye, &view, 6, false},
    };
    for (const Step& s : steps) {
        const FarPassPlan plan = cut(*s.land, s.walk, s.eye, *s.view);
        EXPECT_EQ(cuts.cuts, s.cuts) << s.what;
        EXPECT_EQ(plan.plain.size(), s.cut ? 1u : 2u) << s.what;
        EXPECT_EQ(hides_a(plan), s.cut) << s.what;
        EXPECT_EQ(plan.walk, s.walk) << s.what;
    }
    // Not kept: a hand-made plan, or a depth drawn outside a cache.
    const LandDepth loose = wall_of_land(40.0f);
    cut(loose, 7, kWallEye, view);
    EXPECT_TRUE(hides_a(cut(loose, 7, kWallEye, view)));
    EXPECT_EQ(cuts.cuts, 8u);
    EXPECT_TRUE(hides_a(cut(wall, 0, kWallEye, view)));
    EXPECT_TRUE(hides_a(cut(wall, 0, kWallEye, view)));
    EXPECT_EQ(cuts.cuts, 10u);
}

constexpr uint32_t kBlocksW = 192, kBlocksH = 108;
constexpr uint64_t kBlocksBytes = uint64_t(kBlocksW) * kBlocksH * 4;

class FarBlockPicture : public testing::OffscreenPicture {
protected:
    void SetUp() override {
        rendu_test::LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        make_offscreen(kBlocksW, kBlocksH, RendererOptions{.stand_in_figures = true});
    }

    // Hands the mesh over as the workers would: a final batch wanting its key.
    void give(FarVoxelMesh mesh) {
        world::FarVoxelHandoff batch;
        batch.wanted = {mesh.key};
        batch.wanted_count = 1;
        batch.live_count = 1;
        batch.final = true;
        batch.generation = r_->far_swap.generation;
        batch.meshes.push_back(std::move(mesh));
        EXPECT_TRUE(far_swap_release(r_->far_swap, std::move(batch)).empty());
    }

    // The pictures' camera: from `eye` towards `target`, at mid-morning.
    static SceneInput scene_at(const glm::vec3& eye, const glm::vec3& target) {
        SceneInput scene;
        scene.eye = eye;
        scene.target = target;
        scene.fov_y = 1.0f;
        scene.day_clock = 150.0f;
        return scene;
    }

    // Uploads the near chunk at `at` seen from `eye`, then hands over the coast tile and draws a
    // few frames more, so that both are resident before a test compares its views.
    void settle_chunk_and_coast(world::BuiltChunk built, world::ChunkKey at, const glm::vec3& eye,
                                const glm::vec3& target) {
        pack_built_chunk(built);
        const SceneInput scene = scene_at(eye, target);
        StreamingUpdate update;
        update.meshes.push_back({at, std::move(built)});
        for (int frame = 0; frame < 4; ++frame) {
            auto stats = render_offscreen(*r_, ctx(), target_, &readback_, update, scene);
            ASSERT_TRUE(stats.has_value()) << stats.error().chain();
            if (stats->upload.queued == 0) break;
        }
        give(coast_mesh());
        StreamingUpdate none;
        for (int frame = 0; frame < 3; ++frame)
            ASSERT_TRUE(render_offscreen(*r_, ctx(), target_, &readback_, none, scene).has_value());
        ASSERT_TRUE(r_->meshes.chunks.contains(at));
    }

    std::vector<uint8_t> draw(const glm::vec3& eye, const glm::vec3& target) {
        SceneInput scene = scene_at(eye, target);
        StreamingUpdate none;
        for (int frame = 0; frame < 3; ++frame) {
            scene.now = frame * 0.016;
            auto stats = render_offscreen(*r_, ctx(), target_, &readback_, none, scene);
            EXPECT_TRUE(stats.has_value()) << stats.error().chain();
            if (!stats) return {};
        }
        auto bytes = rendu::read_buffer_bytes(readback_, ctx(), kBlocksBytes);
        EXPECT_TRUE(bytes.has_value());
        return bytes ? std::vector<uint8_t>(bytes->begin(), bytes->end()) : std::vector<uint8_t>{};
    }
};

uint64_t pixels_off(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance) {
    uint64_t off = 0;
    for (size_t p = 0; p + 3 < std::min(a.size(), b.size()); p += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a[p + c]) - int(b[p + c])) > tolerance) {
                ++off;
                break;
            }
    return off;
}

TEST_F(FarBlockPicture, BlocksLeftOutChangeNoPixel) {
    ASSERT_TRUE(ready_);
    give(coast_mesh());
    struct View {
        const char* name;
        glm::vec3 eye, target;
        bool fewer;  // some blocks are left out
    };
    // Over the tile looking along it (its near blocks out of view), from inside its square at
    // the level of the land (walls on both sides of the eye), and from afar.
    const View views[] = {
        {"above", {-96.0f, 60.0f, 120.0f}, {-96.0f, 0.0f, 175.0f}, true},
        {"inside", {-100.0f, 12.0f, 150.0f}, {-70.0f, 5.0f, 170.0f}, true},
        {"afar", {-40.0f, 30.0f, 100.0f}, {-96.0f, 0.0f, 160.0f}, false},
        {"west edge", {-127.0f, 14.0f, 150.0f}, {-90.0f, 4.0f, 160.0f}, true},
        {"low", {-100.0f, 5.0f, 140.0f}, {-100.0f, 3.0f, 180.0f}, true},
    };
    // The first frames upload the tile.
    draw(views[0].eye, views[0].target);
    ASSERT_TRUE(r_->far_swap.resident.contains(kCoast));
    ASSERT_TRUE(r_->far_swap.resident.at(kCoast).blocks.present);
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        r_->far_swap.resident.at(kCoast).blocks.present = true;
        const std::vector<uint8_t> by_blocks = draw(v.eye, v.target);
        const FarRegionStats culled = r_->far_swap.stats;
        FarTileBlocks kept = r_->far_swap.resident.at(kCoast).blocks;
        r_->far_swap.resident.at(kCoast).blocks.present = false;
        const std::vector<uint8_t> whole = draw(v.eye, v.target);
        const FarRegionStats all = r_->far_swap.stats;
        r_->far_swap.resident.at(kCoast).blocks = kept;
        ASSERT_EQ(by_blocks.size(), kBlocksBytes);
        ASSERT_EQ(whole.size(), kBlocksBytes);
        // A picture worth comparing: the tile covers much of it.
        EXPECT_GT(all.triangles, 0u);
        EXPECT_EQ(pixels_off(by_blocks, whole, 0), 0u);
        // ... drawn from fewer triangles where some blocks cannot show.
        if (v.fewer)
            EXPECT_LT(culled.triangles + culled.water_triangles, all.triangles + all.water_triangles);
        else
            EXPECT_EQ(culled.triangles + culled.water_triangles, all.triangles + all.water_triangles);
    }
}

// A coarse tile fading in dissolves: part way through its fade it covers only part of the pixels
// it covers once shown. (The finest level never fades.)
TEST_F(FarBlockPicture, AFadingTileCoversThePartOfItsPixelsItsFadeHasReached) {
    ASSERT_TRUE(ready_);
    const FarVoxelKey coarse{1, -1, 1};  // x −128..0, z 128..256: the coast and around it
    const uint64_t seed = blocks_seed();
    const world::FarVoxelTile tile = world::build_far_voxel_tile(seed, coarse, false);
    const glm::vec3 eye{-40.0f, 30.0f, 100.0f}, target{-96.0f, 0.0f, 160.0f};
    const std::vector<uint8_t> empty = draw(eye, target);
    give(world::mesh_far_voxel_tile(tile, seed, coarse, {}));
    draw(eye, target);  // the upload
    ASSERT_TRUE(r_->far_swap.resident.contains(coarse));
    const std::vector<uint8_t> shown = draw(eye, target);
    // The pixels a picture shares with `shown` and not with the empty one.
    auto tile_pixels = [&](const std::vector<uint8_t>& picture) {
        uint64_t n = 0;
        for (size_t p = 0; p + 3 < picture.size(); p += 4) {
            auto near = [&](const std::vector<uint8_t>& other) {
                for (size_t c = 0; c < 3; ++c)
                    if (std::abs(int(picture[p + c]) - int(other[p + c])) > 6) return false;
                return true;
            };
            n += near(shown) && !near(empty);
        }
        return n;
    };
    const uint64_t all = tile_pixels(shown);
    ASSERT_GT(all, uint64_t{kBlocksW} * kBlocksH / 10);
    // Half way in: the three frames of a picture take it a little further.
    r_->far_swap.fading[coarse] = {uint16_t(far_fade_frames / 2), false};
    const double share = double(tile_pixels(draw(eye, target))) / double(all);
    EXPECT_GT(share, 0.2);
    EXPECT_LT(share, 0.8);
}

// A tile's runs recorded as one multi-draw give the picture of one draw a run, over the same
// views: the runs keep their ranges and their order.
TEST_F(FarBlockPicture, OneMultiDrawGivesThePictureOfOneDrawARun) {
    ASSERT_TRUE(ready_);
    // Lavapipe offers the extension: without it the comparison would draw the same path twice.
    ASSERT_NE(r_->draw_multi_indexed, nullptr);
    const auto multi = r_->draw_multi_indexed;
    give(coast_mesh());
    const std::pair<glm::vec3, glm::vec3> views[] = {
        {{-96.0f, 60.0f, 120.0f}, {-96.0f, 0.0f, 175.0f}},
        {{-100.0f, 12.0f, 150.0f}, {-70.0f, 5.0f, 170.0f}},
        {{-127.0f, 14.0f, 150.0f}, {-90.0f, 4.0f, 160.0f}},
    };
    draw(views[0].first, views[0].second);
    ASSERT_TRUE(r_->far_swap.resident.contains(kCoast));
    for (const auto& [eye, target] : views) {
        SCOPED_TRACE(eye.y);
        r_->draw_multi_indexed = multi;
        const std::vector<uint8_t> joined = draw(eye, target);
        const FarRegionStats joined_stats = r_->far_swap.stats;
        r_->draw_multi_indexed = nullptr;
        const std::vector<uint8_t> apart = draw(eye, target);
        const FarRegionStats apart_stats = r_->far_swap.stats;
        ASSERT_EQ(joined.size(), kBlocksBytes);
        ASSERT_EQ(apart.size(), kBlocksBytes);
        EXPECT_GT(apart_stats.triangles, 0u);
        EXPECT_EQ(joined_stats.triangles, apart_stats.triangles);
        EXPECT_EQ(pixels_off(joined, apart, 0), 0u);
    }
    r_->draw_multi_indexed = multi;
}

// A tile's sea is recorded in the same draw as its land: by blocks and whole, the sea still
// reaches the picture and its triangles are counted as water.
TEST_F(FarBlockPicture, ATilesSeaDrawsWithItsLand) {
    ASSERT_TRUE(ready_);
    give(coast_mesh());
    // Looking down over the shore, sea and land both in view.
    const glm::vec3 eye{-96.0f, 60.0f, 120.0f}, target{-96.0f, 0.0f, 175.0f};
    draw(eye, target);
    ASSERT_TRUE(r_->far_swap.resident.contains(kCoast));
    FarTileGpu& tile = r_->far_swap.resident.at(kCoast);
    const world::IndexRange sea = tile.water_range;
    const FarTileBlocks blocks = tile.blocks;
    ASSERT_GT(sea.count, 0u);
    for (const bool by_blocks : {true, false}) {
        SCOPED_TRACE(by_blocks ? "by blocks" : "whole");
        tile.blocks = blocks;
        tile.blocks.present = by_blocks;
        tile.water_range = sea;
        const std::vector<uint8_t> with_sea = draw(eye, target);
        const FarRegionStats drawn = r_->far_swap.stats;
        EXPECT_GT(drawn.water_triangles, 0u);
        EXPECT_GT(drawn.triangles, 0u);
        // The same land without its sea.
        tile.water_range.count = 0;
        std::fill(tile.blocks.starts[far_water_group].begin(), tile.blocks.starts[far_water_group].end(),
                  sea.start);
        const std::vector<uint8_t> land_only = draw(eye, target);
        EXPECT_EQ(r_->far_swap.stats.water_triangles, 0u);
        ASSERT_EQ(with_sea.size(), kBlocksBytes);
        ASSERT_EQ(land_only.size(), kBlocksBytes);
        EXPECT_GT(pixels_off(with_sea, land_only, 0), uint64_t(kBlocksW) * kBlocksH / 50);
    }
    tile.blocks = blocks;
    tile.water_range = sea;
}

// A dry frame draws the far land through the far-voxel pipelines without the wetness, and a tile
// no lantern, mined block or pool reaches, short of the far map's colour, through their quiet twins
// without those steps: the open ones and (with the open ones set aside) the cut ones. The picture
// is the whole surface's, and it is theirs, as glass in their place shows. In the rain the dry ones
// stand aside and the land keeps its wetness, through the wet quiet ones; with those set aside
// too, through the whole pipelines.
TEST_F(FarBlockPicture, DryAndQuietTilesDrawTheFarLandAsTheWholeSurfaceDoes) {
    ASSERT_TRUE(ready_);
    give(coast_mesh());
    const glm::vec3 eye{-96.0f, 60.0f, 120.0f}, target{-96.0f, 0.0f, 175.0f};
    draw(eye, target);
    ASSERT_TRUE(r_->far_swap.resident.contains(kCoast));
    PipelineSet& set = r_->pipelines;
    const PipelineSet kept = set;
    for (const VkPipeline p : {set.far_voxels_dry, set.far_voxels_open_dry, set.far_voxels_quiet,
                               set.far_voxels_still, set.far_voxels_open_quiet, set.far_voxels_open_still})
        ASSERT_NE(p, VK_NULL_HANDLE);
    const uint64_t some = uint64_t(kBlocksW) * kBlocksH / 20;
    auto wet = std::make_unique<WeatherBlock>();
    wet->rain.x = 1.0f;
    struct Case {
        bool open, quiet;
    };
    for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(std::string(c.open ? "open" : "cut") + (c.quiet ? ", quiet" : ""));
        // The pipeline under test: the tile's quiet one for the weather, else the dry one (which
        // a rainy frame leaves aside).
        auto tested = [&](bool rain) -> VkPipeline PipelineSet::* {
            if (!c.quiet) return c.open ? &PipelineSet::far_voxels_open_dry : &PipelineSet::far_voxels_dry;
            VkPipeline PipelineSet::*slot =
                c.open ? (rain ? &PipelineSet::far_voxels_open_quiet : &PipelineSet::far_voxels_open_still)
                       : (rain ? &PipelineSet::far_voxels_quiet : &PipelineSet::far_voxels_still);
            EXPECT_EQ(&far_quiet_slot(set, c.open, !rain), &(set.*slot));
            return slot;
        };
        // Through that pipeline; without it; glass in its place.
        auto pictures = [&](bool rain) {
            std::array<std::vector<uint8_t>, 3> px;
            auto set_aside = [&] {
                if (!c.open)
                    set.far_voxels_open = set.far_voxels_open_dry = set.far_voxels_open_quiet =
                        set.far_voxels_open_still = VK_NULL_HANDLE;
                if (!c.quiet)
                    set.far_voxels_quiet = set.far_voxels_still = set.far_voxels_open_quiet =
                        set.far_voxels_open_still = VK_NULL_HANDLE;
            };
            set_aside();
            px[0] = draw(eye, target);
            VkPipeline PipelineSet::*slot = tested(rain);
            set.*slot = VK_NULL_HANDLE;
            px[1] = draw(eye, target);
            set.*slot = set.glass;
            px[2] = draw(eye, target);
            for (VkPipeline PipelineSet::*far :
                 {&PipelineSet::far_voxels_dry, &PipelineSet::far_voxels_open,
                  &PipelineSet::far_voxels_open_dry, &PipelineSet::far_voxels_quiet,
                  &PipelineSet::far_voxels_still, &PipelineSet::far_voxels_open_quiet,
                  &PipelineSet::far_voxels_open_still})
                set.*far = kept.*far;
            for (const auto& p : px)
                EXPECT_EQ(p.size(), kBlocksBytes);
            return px;
        };
        const auto fair = pictures(false);
        set_renderer_block(*r_, std::as_bytes(std::span(wet.get(), 1)));
        const auto rainy = pictures(true);
        set_renderer_block(*r_, {});
        EXPECT_EQ(pixels_off(fair[0], fair[1], 0), 0u);
        EXPECT_GT(pixels_off(fair[2], fair[0], 8), some);
        EXPECT_EQ(pixels_off(rainy[0], rainy[1], 0), 0u);
        if (c.quiet)
            EXPECT_GT(pixels_off(rainy[2], rainy[0], 8), some);
        else
            EXPECT_EQ(pixels_off(rainy[2], rainy[0], 0), 0u);
        EXPECT_GT(pixels_off(rainy[0], fair[0], 4), some);
    }
}

// A tile wholly beyond the near shadow map draws through the twin of its far-voxel pipeline
// without the near lookup: the picture is the one its plain pipeline draws (the twins set aside),
// and it is the twin's, as glass in its place shows, the one twin of the tile's module and weather.
// A tile the map reaches takes no twin: glass in any of them changes no pixel.
TEST_F(FarBlockPicture, OnlyTilesBeyondTheNearShadowMapLeaveOutItsLookup) {
    ASSERT_TRUE(ready_);
    give(coast_mesh());
    struct View {
        const char* name;
        glm::vec3 eye, target;
        bool beyond;
    };
    const View views[] = {
        {"over the tile", {-96.0f, 60.0f, 120.0f}, {-96.0f, 0.0f, 175.0f}, false},
        {"from afar", {-40.0f, 30.0f, 100.0f}, {-96.0f, 0.0f, 160.0f}, true},
    };
    draw(views[0].eye, views[0].target);
    ASSERT_TRUE(r_->far_swap.resident.contains(kCoast));
    PipelineSet& set = r_->pipelines;
    const PipelineSet kept = set;
    for (const VkPipeline p : set.far_voxels_beyond_near)
        ASSERT_NE(p, VK_NULL_HANDLE);
    const uint64_t some = uint64_t(kBlocksW) * kBlocksH / 20;
    auto wet = std::make_unique<WeatherBlock>();
    wet->rain.x = 1.0f;
    for (const View& v : views)
        for (const bool open : {true, false})
            for (const bool rain : {false, true}) {
                SCOPED_TRACE(std::string(v.name) + (open ? ", open" : ", cut") + (rain ? ", rain" : ""));
                if (rain) set_renderer_block(*r_, std::as_bytes(std::span(wet.get(), 1)));
                if (!open) set.far_voxels_open = set.far_voxels_open_dry = VK_NULL_HANDLE;
                const std::vector<uint8_t> through = draw(v.eye, v.target);
                auto block = std::make_unique<Frame>();
                block->sun_projection = r_->near_cache.matrix;
                EXPECT_EQ(far_tile_is_beyond_near_shadow(*block, r_->far_swap.resident.at(kCoast)), v.beyond);
                set.far_voxels_beyond_near.fill(VK_NULL_HANDLE);
                EXPECT_EQ(pixels_off(through, draw(v.eye, v.target), 0), 0u);
                std::vector<size_t> shown;
                for (size_t i = 0; i < set.far_voxels_beyond_near.size(); ++i) {
                    set.far_voxels_beyond_near = kept.far_voxels_beyond_near;
                    set.far_voxels_beyond_near[i] = set.glass;
                    const uint64_t off = pixels_off(draw(v.eye, v.target), through, 8);
                    if (off > some) shown.push_back(i);
                    if (off > some || off == 0) continue;
                    ADD_FAILURE() << "glass in twin " << i << " changes " << off << " pixels";
                }
                set.far_voxels_beyond_near = kept.far_voxels_beyond_near;
                set.far_voxels_open = kept.far_voxels_open;
                set.far_voxels_open_dry = kept.far_voxels_open_dry;
                set_renderer_block(*r_, {});
                if (!v.beyond) {
                    EXPECT_TRUE(shown.empty());
                    continue;
                }
                ASSERT_EQ(shown.size(), 1u);
                const bool quiet = (shown[0] & far_beyond_near_index(false, false, true)) != 0;
                EXPECT_EQ(shown[0], far_beyond_near_index(open, !rain, quiet));
            }
}

// Every value a far vertex carries to the pixels reaches them: changing it over the whole tile
// changes more than a hundredth of the picture. Water quads (tile 20) keep theirs, the sea being drawn apart.
TEST_F(FarBlockPicture, EachValueOfAFarVertexReachesThePicture) {
    ASSERT_TRUE(ready_);
    const glm::vec3 eye{-96.0f, 60.0f, 120.0f}, target{-96.0f, 0.0f, 175.0f};
    const FarVoxelMesh base = coast_mesh();
    give(base);
    const std::vector<uint8_t> plain = draw(eye, target);
    ASSERT_EQ(plain.size(), kBlocksBytes);
    constexpr uint8_t water_tile = 20;
    uint8_t first_land = 0;
    for (const auto& v : base.vertices)
        if (v.tile != water_tile) {
            first_land = v.tile;
            break;
        }
    // The packed shade word: 1 + tint byte 2 · 65536 + face byte · 256 + corner byte, negated.
    auto with_bytes = [](world::FarVoxelVertex& v, int face_byte, int corner_byte) {
        auto w = uint32_t(-v.packed_shade) - 1u;
        if (face_byte >= 0) w = (w & ~0xff00u) | uint32_t(face_byte) << 8;
        if (corner_byte >= 0) w = (w & ~0xffu) | uint32_t(corner_byte);
        v.packed_shade = -float(w + 1u);
    };
    struct Case {
        const char* name;
        void (*change)(world::FarVoxelVertex&, uint8_t first_land, decltype(with_bytes)&);
    };
    const Case cases[] = {
        {"corner shade",
         [](world::FarVoxelVertex& v, uint8_t, decltype(with_bytes)& set) { set(v, -1, 40); }},
        {"face sky exposure",
         [](world::FarVoxelVertex& v, uint8_t, decltype(with_bytes)& set) { set(v, 0, -1); }},
        {"material tile",
         [](world::FarVoxelVertex& v, uint8_t land, decltype(with_bytes)&) { v.tile = land; }},
        // A forest's colour: less red, more green and blue.
        {"tint",
         [](world::FarVoxelVertex& v, uint8_t, decltype(with_bytes)&) {
             v.tint_r = 96;
             v.tint_g = 160;
             auto w = uint32_t(-v.packed_shade) - 1u;
             v.packed_shade = -float(((w & 0xffffu) | 160u << 16) + 1u);
         }},
        // Tops turned to face down: the sun and the sky then light their other side.
        {"face direction",
         [](world::FarVoxelVertex& v, uint8_t, decltype(with_bytes)&) {
             if ((v.face_code & 7u) == 3u) v.face_code = uint8_t((v.face_code & ~7u) | 2u);
         }},
    };
    const uint64_t pixels = uint64_t(kBlocksW) * kBlocksH;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FarVoxelMesh changed = base;
        for (auto& v : changed.vertices)
            if (v.tile != water_tile) c.change(v, first_land, with_bytes);
        give(std::move(changed));
        const std::vector<uint8_t> picture = draw(eye, target);
        ASSERT_EQ(picture.size(), kBlocksBytes);
        EXPECT_GT(pixels_off(plain, picture, 2), pixels / 100) << pixels_off(plain, picture, 2);
        if (std::string_view(c.name) == "tint") {
            // Each byte scales its own channel: red falls, green rises.
            int64_t red = 0, green = 0;
            for (size_t p = 0; p + 3 < picture.size(); p += 4) {
                red += int(picture[p]) - int(plain[p]);
                green += int(picture[p + 1]) - int(plain[p + 1]);
            }
            EXPECT_LT(red, 0);
            EXPECT_GT(green, 0);
        }
    }
}

// A wall is banded, and so untinted, by the in-plane word of its own axis (u on x faces, v on z
// faces) alone: a tint on a wall so marked changes no pixel, on a wall marked by the other word
// it shows.
TEST_F(FarBlockPicture, OnlyTheWordOfAWallsOwnAxisMarksItBanded) {
    ASSERT_TRUE(ready_);
    const glm::vec3 eye{-96.0f, 60.0f, 120.0f}, target{-96.0f, 0.0f, 175.0f};
    const FarVoxelMesh base = coast_mesh();
    auto walls = [&](bool own_axis, bool tinted) {
        FarVoxelMesh changed = base;
        for (auto& v : changed.vertices) {
            const uint8_t face = v.face_code & 7u;
            if (face == 2u || face == 3u) continue;
            const bool marks_u = (face < 2u) == own_axis;
            v.plane_u = marks_u ? 1 : 0;
            v.plane_v = marks_u ? 0 : 1;
            if (tinted) {
                v.tint_r = 40;
                v.tint_g = 220;
            }
        }
        give(std::move(changed));
        std::vector<uint8_t> picture = draw(eye, target);
        EXPECT_EQ(picture.size(), kBlocksBytes);
        return picture;
    };
    EXPECT_EQ(pixels_off(walls(true, false), walls(true, true), 0), 0u);
    EXPECT_GT(pixels_off(walls(false, false), walls(false, true), 2), 10u);
}

// A quick tile (one sample a column, no tree or light pass) shows its sea like the full tile
// built later in its place: only the land may differ a little.
TEST_F(FarBlockPicture, AQuickTileShowsItsWater) {
    ASSERT_TRUE(ready_);
    const glm::vec3 eye{-96.0f, 60.0f, 120.0f}, target{-96.0f, 0.0f, 175.0f};
    const std::vector<uint8_t> bare = draw(eye, target);
    give(coast_mesh(true));
    const std::vector<uint8_t> quick = draw(eye, target);
    give(coast_mesh(false));
    const std::vector<uint8_t> full = draw(eye, target);
    ASSERT_EQ(quick.size(), kBlocksBytes);
    ASSERT_EQ(full.size(), kBlocksBytes);
    const uint64_t pixels = uint64_t(kBlocksW) * kBlocksH;
    // The tile fills much of the picture.
    EXPECT_GT(pixels_off(bare, full, 8), pixels / 4);
    EXPECT_LT(pixels_off(quick, full, 24), pixels / 10);
}

}  // namespace
}  // namespace mf::gpu

namespace mf::gpu {
namespace {

// Flat stone up to 9 (its top at 10) over chunk (−3, 4) (x −72..−48, z 96..120), with its
// border: the near ground between an eye on it and the coast tile 10 to 70 ahead.
world::Chunk near_ground_chunk() {
    world::Chunk chunk{world::ChunkKey{-3, 4}};
    for (int32_t z = 95; z <= 120; ++z)
        for (int32_t x = -73; x <= -48; ++x)
            for (int32_t y = -60; y <= 9; ++y)
                chunk.set_block({x, y, z}, world::Block::Stone);
    return chunk;
}

// Seen from low over the near ground, only a sliver of the coast tile shows over it, and from
// higher its sea and cliff: the tile's parts behind the ground are left out, and the picture is
// the one the tile drawn without the ground's help gives.
TEST_F(FarBlockPicture, BlocksBehindTheNearGroundLeftOutChangeNoPixel) {
    ASSERT_TRUE(ready_);
    settle_chunk_and_coast(world::build_chunk(5, -3, 4, near_ground_chunk()), {-3, 4},
                           {-60.0f, 10.6f, 100.0f}, {-96.0f, 5.0f, 160.0f});
    if (HasFatalFailure()) return;
    struct View {
        const char* name;
        glm::vec3 eye, target;
    };
    const View views[] = {
        {"low", {-60.0f, 10.6f, 100.0f}, {-96.0f, 5.0f, 160.0f}},
        {"over the ground", {-55.0f, 14.0f, 98.0f}, {-100.0f, 4.0f, 170.0f}},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        r_->hide_behind_land = true;
        const std::vector<uint8_t> culled = draw(v.eye, v.target);
        const FarRegionStats on = r_->far_swap.stats;
        r_->hide_behind_land = false;
        const std::vector<uint8_t> whole = draw(v.eye, v.target);
        const FarRegionStats off = r_->far_swap.stats;
        r_->hide_behind_land = true;
        ASSERT_EQ(culled.size(), kBlocksBytes);
        ASSERT_EQ(whole.size(), kBlocksBytes);
        EXPECT_EQ(pixels_off(culled, whole, 0), 0u);
        // The tile is drawn, from fewer triangles.
        EXPECT_GT(on.triangles, 0u);
        EXPECT_LT(on.triangles + on.water_triangles, off.triangles + off.water_triangles);
    }
}

// Stone up to −12 over chunk (−4, 6) (x −96..−72, z 144..168), inside the coast tile's square,
// with its border: a near cover in the far land, which closes round it.
world::Chunk inner_ground_chunk() {
    world::Chunk chunk{world::ChunkKey{-4, 6}};
    for (int32_t z = 143; z <= 168; ++z)
        for (int32_t x = -97; x <= -72; ++x)
            for (int32_t y = -60; y <= -12; ++y)
                chunk.set_block({x, y, z}, world::Block::Stone);
    return chunk;
}

// Over near ground inside the far land the sky leaves out the blocks the far tile covers, drawn
// through fewer blocks: the picture is the one drawn with nothing left out, but at the cracks of
// the tile's surface (single pixels between its quads), which there show the haze the far land
// fades into instead of the sky behind, within 24 levels.
TEST_F(FarBlockPicture, TheSkyLeftOutUnderTheFarLandChangesNoPixel) {
    ASSERT_TRUE(ready_);
    settle_chunk_and_coast(world::build_chunk(5, -4, 6, inner_ground_chunk()), {-4, 6},
                           {-84.0f, 20.0f, 150.0f}, {-120.0f, -10.0f, 185.0f});
    if (HasFatalFailure()) return;
    struct View {
        const char* name;
        glm::vec3 eye, target;
        uint64_t cracks;  // pixels of cracks in view
    };
    const View views[] = {
        {"over the sea", {-84.0f, 20.0f, 150.0f}, {-120.0f, -10.0f, 185.0f}, 0},
        {"over the shore", {-78.0f, 14.0f, 146.0f}, {-80.0f, -4.0f, 190.0f}, 1},
        {"low over the sea", {-90.0f, -4.0f, 160.0f}, {-125.0f, -12.0f, 175.0f}, 1},
    };
    // The sky's pixels, through its blocks with the far cover and without.
    auto sky_area = [&](const FarSkyCover* far) {
        uint64_t area = 0;
        for (const VkRect2D& s : sky_scissors(r_->land_cache.kept.front().depth, kBlocksW, kBlocksH, far))
            area += uint64_t(s.extent.width) * s.extent.height;
        return area;
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        r_->hide_behind_land = true;
        const std::vector<uint8_t> culled = draw(v.eye, v.target);
        const uint64_t with_far = sky_area(&r_->far_plan_cache.sky), without = sky_area(nullptr);
        r_->hide_behind_land = false;
        const std::vector<uint8_t> whole = draw(v.eye, v.target);
        r_->hide_behind_land = true;
        ASSERT_EQ(culled.size(), kBlocksBytes);
        ASSERT_EQ(whole.size(), kBlocksBytes);
        EXPECT_EQ(pixels_off(culled, whole, 0), v.cracks);
        EXPECT_EQ(pixels_off(culled, whole, 24), 0u);
        EXPECT_LT(with_far, without);
        std::printf("%s: the sky through %llu pixels' blocks, %llu without the far cover\n", v.name,
                    (unsigned long long)with_far, (unsigned long long)without);
    }
}

}  // namespace
}  // namespace mf::gpu
