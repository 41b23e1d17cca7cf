// Which far tiles lie wholly beyond the near chunks' cover, and so go through the pipeline that
// cuts no fragment: a tile reaching one covered chunk must never be taken for one beyond it.
#include "gpu/terrain/far_tiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "rendu/lavapipe.h"
#include "rendu/contexte.h"
#include "world/lod/far_key.h"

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
    };
    const Case cases[] = {
        {"off to -x", {-10, 20, 32}, std::nullopt, 4 + 6 + 8},
        {"off to +x", {80, 20, 32}, std::nullopt, 2 + 6 + 8},
        {"off to -x and -z", {-10, 20, -10}, std::nullopt, 4 + 6},
        {"over the middle", {32, 80, 32}, std::nullopt, 4 + 2 + 6 + 8},
        {"the -x neighbour shown", {-10, 20, 32}, FarVoxelKey{0, -1, 0}, 6 + 8},
        {"the +z neighbour shown", {-10, 20, 32}, FarVoxelKey{0, 0, 1}, 4 + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mf::gpu::FarSwap swap;
        swap.resident.emplace(key, tile());
        swap.front.insert(key);
        if (c.shown) swap.front.insert(*c.shown);
        const mf::gpu::FarTileDrawn drawn = mf::gpu::draw_far_voxel_tile(cmd, swap, key, c.eye, nullptr, nullptr);
        EXPECT_EQ(drawn.skirts, c.skirts);
    }
    vkEndCommandBuffer(cmd);
    vkDestroyCommandPool(ctx.device, pool, nullptr);
}

}  // namespace
