// Which far tiles lie wholly beyond the near chunks' cover, and so go through the pipeline that
// cuts no fragment: a tile reaching one covered chunk must never be taken for one beyond it. And
// the walls that close the far land along the cover's edge.
#include "gpu/terrain/far_tiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "rendu/contexte.h"
#include "rendu/lavapipe.h"
#include "world/lod/far_key.h"
#include "world/lod/far_voxel_mesh.h"
#include "world/lod/far_voxel_tiles.h"

namespace {

using mf::gpu::far_tile_beyond_cover;
using mf::gpu::FarTileGpu;
using mf::world::FarVoxelKey;

// A tile whose box is its key's square, from height 0 to 40.
FarTileGpu square_tile(const FarVoxelKey& key) {
    const float size = float(64 << key.lod);
    FarTileGpu t;
    t.bounds_min = {float(key.x) * size, 0.0f, float(key.z) * size};
    t.bounds_max = {float(key.x) * size + size, 40.0f, float(key.z) * size + size};
    return t;
}

// The rule the fragments follow, chunk by chunk over the box: some chunk it reaches is covered.
bool reaches_cover(const FarTileGpu& t, int32_t fx, int32_t fz, int32_t r) {
    if (r < 0) return false;
    const auto x0 = int32_t(std::floor(t.bounds_min[0] / 24.0f)),
               x1 = int32_t(std::floor(t.bounds_max[0] / 24.0f));
    const auto z0 = int32_t(std::floor(t.bounds_min[2] / 24.0f)),
               z1 = int32_t(std::floor(t.bounds_max[2] / 24.0f));
    for (int32_t cx = x0; cx <= x1; ++cx)
        for (int32_t cz = z0; cz <= z1; ++cz) {
            const int64_t dx = cx - fx, dz = cz - fz;
            if (dx * dx + dz * dz <= int64_t(r) * (r + 1)) return true;
        }
    return false;
}

TEST(FarTileCover, OnlyTilesReachingNoCoveredChunkAreBeyond) {
    struct Case {
        FarVoxelKey key;
        float low_x;  // the box's lowest x when below the key square (a waterfall reaching back)
        int32_t fx, fz, r;
        bool beyond;
    };
    // Radius 5 covers the chunks with dx² + dz² ≤ 30.
    const Case cases[] = {
        {{0, 2, 0}, 0.0f, 0, 0, 5, false},     // chunks 5..8 along x: (5, 0) is covered
        {{0, 3, 0}, 0.0f, 0, 0, 5, true},      // nearest chunk 7 (the edge on x = 192 counts as 7 and 8)
        {{0, 2, 1}, 0.0f, 0, 0, 5, false},     // (5, 2): 29
        {{0, 2, 2}, 0.0f, 0, 0, 5, true},      // (5, 5): 50
        {{0, 3, 0}, 140.0f, 0, 0, 5, false},   // the box reaches back into chunk 5
        {{0, 3, 0}, 150.0f, 0, 0, 5, true},    // ... only into chunk 6: 36
        {{1, 1, 0}, 0.0f, 0, 0, 5, false},     // a coarse tile from x = 128: chunk 5
        {{0, 0, 0}, 0.0f, -2, -2, 1, false},   // radius 1 covers (1, 1) from the focus: 2 ≤ 2
        {{0, 0, 0}, 0.0f, 0, 0, -1, true},     // nothing covered
        {{0, 0, 0}, 0.0f, 0, 0, 0, false},     // the focus chunk alone
        {{0, 1, 0}, 0.0f, 0, 0, 0, true},      // chunks 2..5
        {{0, 4, -1}, 0.0f, 10, -4, 2, false},  // around focus chunk (10, -4): (10, -3)
        {{0, 5, -1}, 0.0f, 10, -4, 2, true},   // (13, -3): 10 > 6
    };
    for (const Case& c : cases) {
        FarTileGpu t = square_tile(c.key);
        if (c.low_x != 0.0f) t.bounds_min[0] = c.low_x;
        SCOPED_TRACE(::testing::Message() << "tile " << c.key.x << "," << c.key.z << " lod " << int(c.key.lod)
                                          << " radius " << c.r);
        EXPECT_EQ(far_tile_beyond_cover(t, c.key, c.fx, c.fz, c.r), c.beyond);
    }
    // Over a sweep of tiles, focus chunks and radii, a tile beyond never reaches a covered chunk.
    for (uint8_t lod = 0; lod < 3; ++lod)
        for (int32_t x = -6; x <= 6; ++x)
            for (int32_t z = -6; z <= 6; ++z)
                for (const auto& [fx, fz] : {std::pair{0, 0}, std::pair{3, -2}, std::pair{-7, 5}})
                    for (int32_t r = -1; r <= 8; ++r) {
                        const FarVoxelKey key{lod, x, z};
                        const FarTileGpu t = square_tile(key);
                        if (far_tile_beyond_cover(t, key, fx, fz, r)) {
                            EXPECT_FALSE(reaches_cover(t, fx, fz, r))
                                << "tile " << x << "," << z << " lod " << int(lod) << " radius " << r;
                        }
                    }
}

}  // namespace

namespace {

// A tile's skirt on one side is drawn, and counted by its triangles, while the faces looking out
// of that side can be seen and no shown tile lies beyond it.
TEST(FarTileDraw, SkirtsShowOnTheSidesTheEyeSees) {
    ::setenv("VK_DRIVER_FILES", rendu_test::lavapipe_icd, 0);
    auto made = rendu::create_vulkan_context(true, {}, {});
    ASSERT_TRUE(made.has_value()) << made.error().chain();
    const rendu::Contexte& ctx = **made;
    VkCommandPoolCreateInfo pool_info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    pool_info.queueFamilyIndex = ctx.queue_family;
    VkCommandPool pool = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateCommandPool(ctx.device, &pool_info, nullptr, &pool), VK_SUCCESS);
    VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    alloc.commandPool = pool;
    alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    alloc.commandBufferCount = 1;
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    ASSERT_EQ(vkAllocateCommandBuffers(ctx.device, &alloc, &cmd), VK_SUCCESS);
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    ASSERT_EQ(vkBeginCommandBuffer(cmd, &begin), VK_SUCCESS);

    const FarVoxelKey key{0, 0, 0};
    const auto tile = [&key] {
        FarTileGpu t = square_tile(key);
        t.face_starts = {0, 6, 12, 18, 24, 30, 36};
        // Sides −x, +x, −z, +z with 4, 2, 6 and 8 triangles.
        t.skirt_ranges = {{{36, 12}, {48, 6}, {54, 18}, {72, 24}}};
        return t;
    };
    struct Case {
        const char* what;
        std::array<float, 3> eye;
        std::optional<FarVoxelKey> shown;  // a neighbour in front
        uint64_t skirts;
        uint8_t hidden = 0;  // the sides the plan hides behind nearer land
    };
    const Case cases[] = {
        {"off to -x", {-10, 20, 32}, std::nullopt, 4 + 6 + 8},
        {"off to +x", {80, 20, 32}, std::nullopt, 2 + 6 + 8},
        {"off to -x and -z", {-10, 20, -10}, std::nullopt, 4 + 6},
        {"over the middle", {32, 80, 32}, std::nullopt, 4 + 2 + 6 + 8},
        {"the -x neighbour shown", {-10, 20, 32}, FarVoxelKey{0, -1, 0}, 6 + 8},
        {"the +z neighbour shown", {-10, 20, 32}, FarVoxelKey{0, 0, 1}, 4 + 6},
        {"the -x skirt hidden", {-10, 20, 32}, std::nullopt, 6 + 8, 0b0001},
        {"the +x and -z skirts hidden", {32, 80, 32}, std::nullopt, 4 + 8, 0b0110},
        {"the +z skirt hidden", {-10, 20, 32}, std::nullopt, 4 + 6, 0b1000},
    };
    mf::gpu::FarBlockView view;
    view.frustum.fill(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mf::gpu::FarSwap swap;
        swap.resident.emplace(key, tile());
        swap.front.insert(key);
        if (c.shown) swap.front.insert(*c.shown);
        view.hidden_skirts = c.hidden;
        const mf::gpu::FarTileDrawn drawn =
            mf::gpu::draw_far_voxel_tile(cmd, swap, key, c.eye, c.hidden ? &view : nullptr, nullptr);
        EXPECT_EQ(drawn.skirts, c.skirts);
    }
    vkEndCommandBuffer(cmd);
    vkDestroyCommandPool(ctx.device, pool, nullptr);
}

// A quad of a far mesh as drawn: its plane, its span along the plane and the face it shows.
struct DrawnQuad {
    int axis = 0;  // 0 x, 2 z
    float plane = 0.0f;
    float u0 = 0.0f, u1 = 0.0f, y0 = 0.0f, y1 = 0.0f;
    int face = 0;  // 0 −X, 1 +X, 4 −Z, 5 +Z
};

void add_walls(const mf::world::FarVoxelMesh& m, uint32_t first, uint32_t count,
               std::vector<DrawnQuad>& out) {
    for (uint32_t q = first; q < first + count; q += 6) {
        std::array<float, 3> lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        for (uint32_t k = 0; k < 6; ++k) {
            const auto& p = m.vertices[m.indices[q + k]].position;
            for (size_t c = 0; c < 3; ++c)
                lo[c] = std::min(lo[c], p[c]), hi[c] = std::max(hi[c], p[c]);
        }
        const int face = m.vertices[m.indices[q]].face_code & 7;
        if (face == 2 || face == 3) continue;
        const int axis = face < 2 ? 0 : 2;
        const int along = axis == 0 ? 2 : 0;
        out.push_back({axis, lo[size_t(axis)], lo[size_t(along)], hi[size_t(along)], lo[1], hi[1], face});
    }
}

bool chunk_covered(int32_t cx, int32_t cz, int32_t fx, int32_t fz, int32_t r) {
    const int64_t dx = cx - fx, dz = cz - fz;
    return r >= 0 && dx * dx + dz * dz <= int64_t(r) * (r + 1);
}

TEST(FarSeam, EveryRayOverTheNearGroundMeetsAFarWallAlongTheCoverEdge) {
    // Far ground in three steps across x: 68 west of the chunk border x = 24, 67 up to x = 48,
    // 66 beyond; a ditch 6 deep across z 40..42, and from z = 48 on a slope falling 3 a block.
    // The near chunks replace the far cells they cover. Their ground at the border lies between
    // the far cells there and the next ones along the border, and a block lower (a cell's median
    // hides its lower column); they draw no face on the border, the block beyond being solid.
    // So from the near ground up to the far cell beyond, the far mesh must show a wall facing the
    // near side.
    const FarVoxelKey key{0, 0, 0};
    auto far_ground = [](float x, float z) {
        const float cx = 2.0f * std::floor(x / 2.0f), cz = 2.0f * std::floor(z / 2.0f);
        const float step = cx < 24.0f ? 68.0f : cx < 48.0f ? 67.0f : 66.0f;
        return step - (cz == 40.0f ? 6.0f : 0.0f) - (cz < 48.0f ? 0.0f : 3.0f * (cz - 46.0f));
    };
    mf::world::FarVoxelTile tile;
    tile.key = key;
    tile.columns.resize(mf::world::kFarColumnCount);
    for (int32_t j = 0; j < mf::world::kFarTileColumns; ++j)
        for (int32_t i = 0; i < mf::world::kFarTileColumns; ++i) {
            mf::world::FarVoxelColumn& c = tile.columns[size_t(i + mf::world::kFarTileColumns * j)];
            c.height = int16_t(far_ground(float(2 * i - 2), float(2 * j - 2)));
            c.top_tile = 1, c.side_tile = 2, c.under_tile = 3, c.deep_tile = 4;
        }
    const mf::world::FarVoxelMesh mesh = mesh_far_voxel_tile(tile, 12345, key, {});
    ASSERT_FALSE(mesh.seam_runs.empty());

    struct Cover {
        const char* what;
        int32_t fx, fz, r;
    };
    const Cover covers[] = {
        {"edge x = 24, the higher far side covered", -2, 1, 2},
        {"edge x = 48, the lower far side covered", 4, 1, 2},
        {"edge z = 24 across the steps", 1, -2, 2},
        {"a corner: edges x = 48 and z = 48", 0, 0, 1},
        {"no cover", 0, 0, -1},
    };
    const std::array<bool, 6> all{true, true, true, true, true, true};
    for (const Cover& cover : covers) {
        SCOPED_TRACE(cover.what);
        const auto seams = mf::gpu::far_seam_draws(mesh.seam_runs, all, cover.fx, cover.fz, cover.r);
        std::vector<DrawnQuad> seam_quads, drawn;
        for (const auto& [first, count] : seams)
            add_walls(mesh, first, count, seam_quads);
        // The walls of the face ranges that the fragments keep: those standing beyond the cover
        // (judged a quarter block behind their face).
        for (const int face : {0, 1, 4, 5}) {
            std::vector<DrawnQuad> walls;
            add_walls(mesh, mesh.face_starts[size_t(face)],
                      mesh.face_starts[size_t(face) + 1] - mesh.face_starts[size_t(face)], walls);
            for (const DrawnQuad& w : walls) {
                const float behind = w.plane - ((face & 1) ? 0.25f : -0.25f);
                const float mid = (w.u0 + w.u1) / 2.0f;
                const auto cx = int32_t(std::floor((w.axis == 0 ? behind : mid) / 24.0f));
                const auto cz = int32_t(std::floor((w.axis == 0 ? mid : behind) / 24.0f));
                if (!chunk_covered(cx, cz, cover.fx, cover.fz, cover.r)) drawn.push_back(w);
            }
        }
        // Every seam quad drawn stands in a chunk beyond the cover and faces a covered one.
        for (const DrawnQuad& q : seam_quads) {
            const float sign = (q.face & 1) ? 1.0f : -1.0f;
            const float mid = (q.u0 + q.u1) / 2.0f;
            auto chunk_at = [&](float across) {
                return std::pair{int32_t(std::floor((q.axis == 0 ? across : mid) / 24.0f)),
                                 int32_t(std::floor((q.axis == 0 ? mid : across) / 24.0f))};
            };
            const auto [bx, bz] = chunk_at(q.plane - 0.5f * sign);
            const auto [ax, az] = chunk_at(q.plane + 0.5f * sign);
            EXPECT_FALSE(chunk_covered(bx, bz, cover.fx, cover.fz, cover.r)) << q.plane;
            EXPECT_TRUE(chunk_covered(ax, az, cover.fx, cover.fz, cover.r)) << q.plane;
        }
        if (cover.r < 0) EXPECT_TRUE(seam_quads.empty());
        // A side the eye cannot see draws none of its runs and leaves the others as they were.
        for (const int face : {0, 1, 4, 5}) {
            std::array<bool, 6> shown = all;
            shown[size_t(face)] = false;
            std::vector<DrawnQuad> some;
            for (const auto& [first, count] :
                 mf::gpu::far_seam_draws(mesh.seam_runs, shown, cover.fx, cover.fz, cover.r))
                add_walls(mesh, first, count, some);
            EXPECT_EQ(some.size(), size_t(std::count_if(seam_quads.begin(), seam_quads.end(),
                                                        [&](const DrawnQuad& q) { return q.face != face; })))
                << "face " << face;
            EXPECT_TRUE(
                std::none_of(some.begin(), some.end(), [&](const DrawnQuad& q) { return q.face == face; }));
        }
        drawn.insert(drawn.end(), seam_quads.begin(), seam_quads.end());

        // Each border plane of the tile's square, each block along it: where the cover ends there.
        size_t edges = 0;
        for (const int axis : {0, 2})
            for (const float plane : {24.0f, 48.0f})
                for (float u = 0.5f; u < 64.0f; u += 1.0f) {
                    auto chunk_of = [&](float across) {
                        return axis == 0 ? std::pair{int32_t(std::floor(across / 24.0f)), int32_t(u / 24.0f)}
                                         : std::pair{int32_t(u / 24.0f), int32_t(std::floor(across / 24.0f))};
                    };
                    const auto [lx, lz] = chunk_of(plane - 0.5f);
                    const auto [hx, hz] = chunk_of(plane + 0.5f);
                    const bool low_in = chunk_covered(lx, lz, cover.fx, cover.fz, cover.r);
                    const bool high_in = chunk_covered(hx, hz, cover.fx, cover.fz, cover.r);
                    if (low_in == high_in) continue;
                    ++edges;
                    const float inside = low_in ? plane - 0.5f : plane + 0.5f;
                    const float beyond = low_in ? plane + 0.5f : plane - 0.5f;
                    const int face = (axis == 0 ? 0 : 4) + (low_in ? 0 : 1);
                    auto ground = [&](float across, float along) {
                        return axis == 0 ? far_ground(across, along) : far_ground(along, across);
                    };
                    // The next cell along the border on the block's side.
                    const float side = std::fmod(u, 2.0f) < 1.0f ? -2.0f : 2.0f;
                    const float far_beyond = ground(beyond, u);
                    const float near = std::min({ground(inside, u), far_beyond, ground(inside, u + side),
                                                 ground(beyond, u + side)}) -
                                       1.0f;
                    for (float y = near + 0.25f; y < far_beyond; y += 0.5f) {
                        const bool met = std::any_of(drawn.begin(), drawn.end(), [&](const DrawnQuad& q) {
                            return q.axis == axis && q.plane == plane && q.face == face && q.u0 <= u &&
                                   u <= q.u1 && q.y0 <= y && y <= q.y1;
                        });
                        EXPECT_TRUE(met) << "axis " << axis << " plane " << plane << " at " << u << ", " << y;
                    }
                }
        if (cover.r >= 0) EXPECT_GT(edges, 0u);
    }
}

}  // namespace
