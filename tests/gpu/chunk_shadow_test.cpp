// Near chunks cast into the sun's shadow maps: a stone pillar standing on a flat grass chunk
// darkens the ground on the side away from a low sun, and nowhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "gpu/terrain/geometry.h"
#include "gpu/frame/renderer.h"
#include "gpu/frame/timings.h"
#include "offscreen_picture.h"
#include "world/mesh/chunk_build.h"

namespace mf::gpu {
namespace {

constexpr uint32_t kCasterW = 160, kCasterH = 120;
constexpr uint64_t kCasterBytes = uint64_t(kCasterW) * kCasterH * 4;

// Dirt up to 9 and Grass at 10 over the bordered chunk (0, 0), with a 2 × 2 Stone pillar up to
// 22 at x, z 11..12 when `pillar`.
world::Chunk caster_chunk(bool pillar) {
    world::Chunk chunk{world::ChunkKey{0, 0}};
    for (int32_t z = -1; z <= 24; ++z)
        for (int32_t x = -1; x <= 24; ++x)
            for (int32_t y = 0; y <= 10; ++y)
                chunk.set_block({x, y, z}, y == 10 ? world::Block::Grass : world::Block::Dirt);
    if (pillar)
        for (int32_t z = 11; z <= 12; ++z)
            for (int32_t x = 11; x <= 12; ++x)
                for (int32_t y = 11; y <= 22; ++y)
                    chunk.set_block({x, y, z}, world::Block::Stone);
    return chunk;
}

class ChunkShadowPicture : public testing::OffscreenPicture {
protected:
    void SetUp() override {
        rendu_test::LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        make_offscreen(kCasterW, kCasterH, RendererOptions{.stand_in_figures = true});
    }

    // The chunk uploaded alone, then seen from high over its south side at clock 380 (the sun low
    // in the east-south-east) once the upload queue has drained.
    std::vector<uint8_t> picture(bool pillar) {
        StreamingUpdate update = caster_upload(pillar);
        return six_frames(update);
    }

    // The caster chunk's upload and the view from high over its south side.
    StreamingUpdate caster_upload(bool pillar) {
        world::BuiltChunk built = world::build_chunk(5, 0, 0, caster_chunk(pillar));
        pack_built_chunk(built);
        StreamingUpdate update;
        update.meshes.push_back({{0, 0}, std::move(built)});
        return update;
    }
    static SceneInput caster_view() {
        SceneInput scene;
        scene.eye = {12.0f, 46.0f, 40.0f};
        scene.target = {12.0f, 10.0f, 10.0f};
        scene.fov_y = 1.0f;
        scene.day_clock = 380.0f;
        return scene;
    }

    // Six frames drawn, the first taking `first` (nothing after), then the picture read back.
    std::vector<uint8_t> six_frames(StreamingUpdate& first) {
        SceneInput scene = caster_view();
        StreamingUpdate none;
        for (int frame = 0; frame < 6; ++frame) {
            scene.now = frame * 0.016;
            auto stats = render_offscreen(*r_, ctx(), target_, &readback_, frame == 0 ? first : none, scene);
            EXPECT_TRUE(stats.has_value()) << stats.error().chain();
            if (!stats) return {};
        }
        auto bytes = rendu::read_buffer_bytes(readback_, ctx(), kCasterBytes);
        EXPECT_TRUE(bytes.has_value());
        return bytes ? std::vector<uint8_t>(bytes->begin(), bytes->end()) : std::vector<uint8_t>{};
    }

    // The same, with the chunk's upload recorded by frames that draw nothing (a loading screen
    // covers the window) until its queue has drained; then the six frames are drawn.
    std::vector<uint8_t> picture_uploaded_while_covered(bool pillar) {
        StreamingUpdate update = caster_upload(pillar);
        const SceneInput scene = caster_view();
        StreamingUpdate none;
        for (int frame = 0; frame < 6 && (frame == 0 || !r_->meshes.queue.empty()); ++frame) {
            const bool ok = uploads_only(frame == 0 ? update : none, scene);
            EXPECT_TRUE(ok);
            if (!ok) return {};
        }
        EXPECT_TRUE(r_->meshes.queue.empty());
        EXPECT_TRUE(r_->meshes.chunks.contains(world::ChunkKey{0, 0})) << "the chunk never became resident";
        return six_frames(none);
    }

    bool uploads_only(StreamingUpdate& update, const SceneInput& scene) {
        VkCommandPoolCreateInfo pool_info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
        pool_info.queueFamilyIndex = ctx().queue_family;
        VkCommandPool pool = VK_NULL_HANDLE;
        if (vkCreateCommandPool(ctx().device, &pool_info, nullptr, &pool) != VK_SUCCESS) return false;
        VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
        alloc.commandPool = pool;
        alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        alloc.commandBufferCount = 1;
        VkCommandBuffer cmd = VK_NULL_HANDLE;
        bool ok = vkAllocateCommandBuffers(ctx().device, &alloc, &cmd) == VK_SUCCESS &&
                  begin_frame_commands(ctx(), cmd) == VK_SUCCESS;
        if (ok) {
            auto recorded = record_stream_uploads(*r_, ctx(), 0, cmd, scene, update);
            EXPECT_TRUE(recorded.has_value()) << recorded.error().chain();
            ok = recorded.has_value() && vkEndCommandBuffer(cmd) == VK_SUCCESS;
        }
        if (ok) {
            VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
            submit.commandBufferCount = 1;
            submit.pCommandBuffers = &cmd;
            ok = vkQueueSubmit(ctx().queue, 1, &submit, VK_NULL_HANDLE) == VK_SUCCESS &&
                 vkQueueWaitIdle(ctx().queue) == VK_SUCCESS;
        }
        vkDestroyCommandPool(ctx().device, pool, nullptr);
        return ok;
    }
};

struct CasterShade {
    uint64_t west = 0;  // grass pixels darkened left of the pillar's column on screen
    uint64_t east = 0;  // and right of it, toward the sun
};

// Grass pixels (green the largest channel) of `b` darker than in `a` by more than `by` in the sum
// of the three channels, split by the picture's middle column.
CasterShade caster_shade(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int by) {
    CasterShade n;
    for (std::size_t p = 0; p + 3 < std::min(a.size(), b.size()); p += 4) {
        const int sa = a[p] + a[p + 1] + a[p + 2];
        const int sb = b[p] + b[p + 1] + b[p + 2];
        const bool grass = b[p + 1] > b[p] && b[p + 1] > b[p + 2];
        if (sa - sb <= by || !grass) continue;
        if ((p / 4) % kCasterW < kCasterW / 2)
            ++n.west;
        else
            ++n.east;
    }
    return n;
}

TEST_F(ChunkShadowPicture, APillarShadesTheGroundAwayFromTheSun) {
    ASSERT_TRUE(ready_);
    const std::vector<uint8_t> flat = picture(false);
    const std::vector<uint8_t> standing = picture(true);
    ASSERT_EQ(flat.size(), kCasterBytes);
    ASSERT_EQ(standing.size(), kCasterBytes);
    // ~220 grass pixels darken west-north-west of the pillar and none toward the sun; casters lifted
    // off their place shade the flat ground itself, moved aside they shade the sun's side.
    const CasterShade shade = caster_shade(flat, standing, 30);
    EXPECT_GT(shade.west, 150u);
    EXPECT_LT(shade.east, shade.west / 8) << shade.west;
}

// Frames under a covering loading screen only upload: what they uploaded is drawn once the screen
// is gone, the same picture as a chunk uploaded by drawn frames.
TEST_F(ChunkShadowPicture, AChunkUploadedWhileTheScreenIsCoveredIsDrawnAfterwards) {
    ASSERT_TRUE(ready_);
    // The covered frames first, on the fresh renderer: nothing resident yet.
    const std::vector<uint8_t> covered = picture_uploaded_while_covered(true);
    const std::vector<uint8_t> drawn = picture(true);
    ASSERT_EQ(drawn.size(), kCasterBytes);
    ASSERT_EQ(covered.size(), kCasterBytes);
    uint64_t grass = 0, differing = 0;
    for (std::size_t p = 0; p + 3 < kCasterBytes; p += 4) {
        if (covered[p + 1] > covered[p] && covered[p + 1] > covered[p + 2]) ++grass;
        int d = 0;
        for (int c = 0; c < 3; ++c)
            d += std::abs(int(covered[p + c]) - int(drawn[p + c]));
        if (d > 30) ++differing;
    }
    EXPECT_GT(grass, uint64_t(kCasterW) * kCasterH / 4) << "the ground is missing";
    EXPECT_LT(differing, uint64_t(kCasterW) * kCasterH / 100) << "grass pixels " << grass;
}

}  // namespace
}  // namespace mf::gpu
