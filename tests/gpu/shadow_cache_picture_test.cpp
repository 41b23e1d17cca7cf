// The renderer keeps its shadow maps from frame to frame: an unchanged scene redraws neither, a
// caster that moves or terrain that changes inside a map and a sun that turns by a step redraw
// the maps that show them, and the picture drawn with kept maps is the one fresh maps give.
// Offscreen frames all go through the first frame slot: a change redraws a map once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <vector>

#include "gpu/frame/frame.h"
#include "gpu/frame/passes.h"
#include "gpu/frame/renderer.h"
#include "gpu/frame/timings.h"
#include "gpu/lights/shadow_cascades.h"
#include "gpu/terrain/geometry.h"
#include "offscreen_picture.h"
#include "rendu/contexte.h"
#include "rendu/ressources.h"
#include "world/mesh/chunk_build.h"

namespace mf::gpu {
namespace {

constexpr uint32_t kCacheW = 160, kCacheH = 120;
constexpr uint64_t kCacheBytes = uint64_t(kCacheW) * kCacheH * 4;

// Dirt up to 9 and Grass at 10 over the bordered chunk `key` (blocks 0..23 of it), with a 2 × 2
// Stone pillar up to 22 at x, z 11..12.
world::BuiltChunk pillar_chunk(world::ChunkKey key) {
    world::Chunk chunk{key};
    for (int32_t z = -1; z <= 24; ++z)
        for (int32_t x = -1; x <= 24; ++x) {
            for (int32_t y = 0; y <= 10; ++y)
                chunk.set_block({x, y, z}, y == 10 ? world::Block::Grass : world::Block::Dirt);
            if (x >= 11 && x <= 12 && z >= 11 && z <= 12)
                for (int32_t y = 11; y <= 22; ++y)
                    chunk.set_block({x, y, z}, world::Block::Stone);
        }
    world::BuiltChunk built = world::build_chunk(5, key.cx, key.cz, chunk);
    pack_built_chunk(built);
    return built;
}

// A 1.5-block cube of the first figure page standing on the grass at `at`.
models::PosedPart post_at(glm::vec3 at) {
    models::PosedPart p;
    p.model = glm::scale(glm::translate(glm::mat4(1.0f), at), glm::vec3(1.5f));
    p.packed_material = 80;
    p.tint = {1.0f, 0.3f, 0.1f, 1.0f};
    return p;
}

// The depths of a shadow map between frames, in `layout` (the still map stays in the copy's source
// layout, the live one in the sampled one), a float a texel.
std::vector<float> read_depths(const rendu::Contexte& ctx, const rendu::CibleRendu& map,
                               VkImageLayout layout) {
    const uint64_t bytes = uint64_t(map.width) * map.height * 4;
    auto buffer =
        rendu::create_buffer(ctx, bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                             VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    EXPECT_TRUE(buffer.has_value());
    if (!buffer) return {};
    auto ran = rendu::run_one_time_commands(ctx, [&](VkCommandBuffer cmd) {
        image_barrier(cmd, map.image, VK_IMAGE_ASPECT_DEPTH_BIT, layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                      VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_NONE, VK_PIPELINE_STAGE_2_COPY_BIT,
                      VK_ACCESS_2_TRANSFER_READ_BIT);
        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 0, 1};
        region.imageExtent = {map.width, map.height, 1};
        vkCmdCopyImageToBuffer(cmd, map.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer->buffer, 1,
                               &region);
        image_barrier(cmd, map.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, layout,
                      VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_READ_BIT,
                      VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_NONE);
    });
    EXPECT_TRUE(ran.has_value());
    auto read = rendu::read_buffer_bytes(*buffer, ctx, bytes);
    rendu::destroy_buffer(*buffer, ctx);
    EXPECT_TRUE(read.has_value());
    std::vector<float> depths(bytes / 4);
    if (read && read->size() == bytes) std::memcpy(depths.data(), read->data(), bytes);
    return depths;
}

class ShadowCachePicture : public testing::OffscreenPicture {
protected:
    void SetUp() override {
        rendu_test::LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        make_offscreen(kCacheW, kCacheH, RendererOptions{.stand_in_figures = true});
        if (HasFatalFailure()) return;
        scene_.eye = {12.0f, 24.0f, 26.0f};
        scene_.target = {12.0f, 10.0f, 10.0f};
        scene_.fov_y = 1.0f;
        scene_.day_clock = 380.0f;  // the sun low in the east-south-east
        scene_.parts = {post_at({8.0f, 11.0f, 14.0f})};
        // The chunk uploaded, then frames until the upload queue has drained and both slots drew.
        StreamingUpdate update;
        update.meshes.push_back({{0, 0}, pillar_chunk({0, 0})});
        frame(update);
        ASSERT_EQ(last_.shadow_actor_instances, 1u) << "the post casts no shadow";
        for (int i = 0; i < 5; ++i)
            frame();
    }

    void frame(StreamingUpdate& update) {
        scene_.now += 0.016;
        auto stats = render_offscreen(*r_, ctx(), target_, &readback_, update, scene_);
        ASSERT_TRUE(stats.has_value()) << stats.error().chain();
        last_ = *stats;
    }
    void frame() {
        StreamingUpdate none;
        frame(none);
    }

    // The redraws of (near, far) over `frames` frames of the current scene, the first taking in
    // `update` when given.
    std::pair<uint64_t, uint64_t> redraws_over(int frames, StreamingUpdate* update = nullptr) {
        const ShadowRedraws before = r_->shadow_redraws;
        for (int i = 0; i < frames; ++i) {
            if (i == 0 && update)
                frame(*update);
            else
                frame();
        }
        return {r_->shadow_redraws.near_count - before.near_count,
                r_->shadow_redraws.far_count - before.far_count};
    }

    std::vector<uint8_t> read_picture() {
        auto bytes = rendu::read_buffer_bytes(readback_, ctx(), kCacheBytes);
        EXPECT_TRUE(bytes.has_value());
        return bytes ? std::vector<uint8_t>(bytes->begin(), bytes->end()) : std::vector<uint8_t>{};
    }

    // The angle the shadow light turns by from the scene's clock to `clock`.
    float light_turn_to(float clock) const {
        const glm::vec3 a = shadow_light_direction(raw_sun_direction(scene_.day_clock));
        const glm::vec3 b = shadow_light_direction(raw_sun_direction(clock));
        return std::acos(std::min(1.0f, glm::dot(glm::normalize(a), glm::normalize(b))));
    }
    // The first clock after the scene's at which the light has turned by `angle`.
    float clock_turned_by(float angle) const {
        float clock = scene_.day_clock;
        while (light_turn_to(clock) < angle)
            clock += 0.05f;
        return clock;
    }

    float near_extent() { return ctx().logiciel ? near_shadow_extent_cpu : near_shadow_extent_gpu; }

    // The pixels of two pictures whose colour differs by more than 12 in some channel.
    static uint64_t off_pixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        uint64_t off = 0;
        for (size_t p = 0; p + 3 < std::min(a.size(), b.size()); p += 4) {
            int most = 0;
            for (int c = 0; c < 3; ++c)
                most = std::max(most, std::abs(int(a[p + c]) - int(b[p + c])));
            off += most > 12;
        }
        return off;
    }

    SceneInput scene_;
    RenderStats last_;
};

TEST_F(ShadowCachePicture, OnlyWhatAMapShowsRedrawsIt) {
    ASSERT_TRUE(ready_);
    const uint32_t near_texels = r_->near_still_shadow.width, far_texels = r_->far_shadow.width;
    const float near_step = sun_step_angle(near_extent(), near_texels);
    const float far_step = sun_step_angle(far_shadow_extent, far_texels);
    ASSERT_LT(1.5f * near_step, far_step);
    using Redraws = std::pair<uint64_t, uint64_t>;

    // Frames of an unchanged scene, the clocks going on, redraw nothing.
    EXPECT_EQ(redraws_over(6), Redraws(0, 0));

    // A caster nudged by less than a texel is left as drawn; moved by half a block it redraws the
    // near map, which alone draws model casters.
    scene_.parts[0].model[3].x += 0.01f;
    EXPECT_EQ(redraws_over(4), Redraws(0, 0));
    scene_.parts[0].model[3].x += 0.5f;
    EXPECT_EQ(redraws_over(4), Redraws(1, 0));

    // The sun turning within the near map's step leaves it; past it, the near maps; past the far
    // map's step, both.
    scene_.day_clock = clock_turned_by(0.7f * near_step);
    EXPECT_EQ(redraws_over(4), Redraws(0, 0));
    scene_.day_clock = clock_turned_by(1.5f * near_step);
    EXPECT_EQ(redraws_over(4), Redraws(1, 0));
    scene_.day_clock = clock_turned_by(1.2f * far_step);
    EXPECT_EQ(redraws_over(4), Redraws(1, 1));

    // Terrain changing far beyond both maps leaves them; the chunk under them changing redraws
    // both (the far map holds the near one's volume).
    StreamingUpdate far_chunk;
    far_chunk.meshes.push_back({{30, 0}, pillar_chunk({30, 0})});
    EXPECT_EQ(redraws_over(4, &far_chunk), Redraws(0, 0));
    StreamingUpdate near_chunk;
    near_chunk.meshes.push_back({{0, 0}, pillar_chunk({0, 0})});
    EXPECT_EQ(redraws_over(4, &near_chunk), Redraws(1, 1));
}

TEST_F(ShadowCachePicture, KeptMapsDrawTheFreshPicture) {
    ASSERT_TRUE(ready_);
    const float near_step = sun_step_angle(near_extent(), r_->near_still_shadow.width);
    // The sun turned by most of a step and the post nudged: both maps are kept as drawn before.
    scene_.day_clock = clock_turned_by(0.9f * near_step);
    scene_.parts[0].model[3].z += 0.02f;
    ASSERT_EQ(redraws_over(2), (std::pair<uint64_t, uint64_t>(0, 0)));
    const std::vector<uint8_t> kept = read_picture();
    // The same frame with both maps drawn afresh.
    r_->near_cache.valid = r_->far_cache.valid = false;
    ASSERT_EQ(redraws_over(2), (std::pair<uint64_t, uint64_t>(1, 1)));
    const std::vector<uint8_t> fresh = read_picture();
    ASSERT_EQ(kept.size(), kCacheBytes);
    ASSERT_EQ(fresh.size(), kCacheBytes);
    uint64_t off = 0;
    for (size_t p = 0; p + 3 < kCacheBytes; p += 4) {
        int most = 0;
        for (int c = 0; c < 3; ++c)
            most = std::max(most, std::abs(int(kept[p + c]) - int(fresh[p + c])));
        off += most > 12;
    }
    // Only shadow edges may shift, by under a texel: a few pixels at most.
    EXPECT_LT(off, kCacheBytes / 4 / 100) << off;
}

// A caster that walks leaves the still map once; from then on its shadow follows it in the live
// map, the frame it moves, with the still map kept: the picture is the one fresh maps give, and
// its shadow is not where it was.
TEST_F(ShadowCachePicture, AMovingCastersShadowFollowsIt) {
    ASSERT_TRUE(ready_);
    // The post on open grass, out of the pillar's shadow, in maps drawn afresh.
    scene_.parts[0] = post_at({17.0f, 11.0f, 7.0f});
    r_->near_cache.valid = r_->far_cache.valid = false;
    frame();
    frame();
    const std::vector<uint8_t> standing = read_picture();
    scene_.parts[0].model[3].z += 1.0f;
    frame();
    const ShadowRedraws walked = r_->shadow_redraws;
    EXPECT_TRUE(walked.near && walked.live);
    std::vector<uint8_t> walking = read_picture();
    for (int step = 0; step < 3; ++step) {
        const std::vector<uint8_t> before = walking;
        scene_.parts[0].model[3].z += 1.0f;
        frame();
        EXPECT_FALSE(r_->shadow_redraws.near || r_->shadow_redraws.far) << step;
        EXPECT_TRUE(r_->shadow_redraws.live) << step;
        walking = read_picture();
        // The post and its shadow moved on.
        EXPECT_GT(off_pixels(before, walking), 40u) << step;
    }
    EXPECT_EQ(r_->shadow_redraws.near_count, walked.near_count);
    EXPECT_EQ(r_->shadow_redraws.live_count, walked.live_count + 3);
    // Back where it stood, it draws the picture it had standing: its shadow there, none left on
    // its way.
    const glm::vec4 walked_to = scene_.parts[0].model[3];
    scene_.parts[0].model[3].z -= 4.0f;
    frame();
    EXPECT_FALSE(r_->shadow_redraws.near);
    EXPECT_LT(off_pixels(standing, read_picture()), 8u);
    scene_.parts[0].model[3] = walked_to;
    frame();
    // Standing, it costs nothing more.
    frame();
    EXPECT_FALSE(r_->shadow_redraws.near || r_->shadow_redraws.live);
    // The same frame with every map drawn afresh.
    r_->near_cache.valid = r_->far_cache.valid = false;
    frame();
    EXPECT_TRUE(r_->shadow_redraws.near && r_->shadow_redraws.live);
    const std::vector<uint8_t> fresh = read_picture();
    ASSERT_EQ(walking.size(), kCacheBytes);
    ASSERT_EQ(fresh.size(), kCacheBytes);
    EXPECT_LT(off_pixels(walking, fresh), kCacheBytes / 4 / 100);
    EXPECT_GT(off_pixels(standing, walking), 40u);
}

}  // namespace
}  // namespace mf::gpu

namespace mf::gpu {
namespace {

constexpr VkImageLayout kStillLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
constexpr VkImageLayout kLiveLayout = VK_IMAGE_LAYOUT_DEPTH_READ_ONLY_OPTIMAL;

// A slot's live near map starts as the still map, texel for texel, and the moving casters are
// drawn over it: it differs only where a mover stands nearer the sun.
TEST_F(ShadowCachePicture, TheLiveMapIsTheStillMapWithTheMoversOver) {
    ASSERT_TRUE(ready_);
    scene_.parts[0] = post_at({17.0f, 11.0f, 7.0f});
    r_->near_cache.valid = r_->far_cache.valid = false;
    frame();
    ASSERT_TRUE(r_->shadow_redraws.near && r_->shadow_redraws.live);
    const std::vector<float> still = read_depths(ctx(), r_->near_still_shadow, kStillLayout);
    const std::vector<float> live = read_depths(ctx(), r_->frames[0].near_shadow, kLiveLayout);
    ASSERT_EQ(still.size(), size_t(r_->near_still_shadow.width) * r_->near_still_shadow.height);
    ASSERT_EQ(live.size(), still.size());
    // The standing post is one of the still casters: nothing moves.
    size_t lit = 0, same = 0;
    for (size_t i = 0; i < still.size(); ++i) {
        lit += still[i] == 1.0f;
        same += std::memcmp(&still[i], &live[i], 4) == 0;
    }
    EXPECT_EQ(same, still.size());
    EXPECT_GT(lit, 0u);
    EXPECT_LT(lit, still.size());

    // It walks: the still map is drawn without it once, and it goes into the live map alone.
    scene_.parts[0].model[3].z += 1.0f;
    frame();
    scene_.parts[0].model[3].z += 1.0f;
    frame();
    ASSERT_TRUE(r_->shadow_redraws.live && !r_->shadow_redraws.near);
    const std::vector<float> still_after = read_depths(ctx(), r_->near_still_shadow, kStillLayout);
    const std::vector<float> walking = read_depths(ctx(), r_->frames[0].near_shadow, kLiveLayout);
    ASSERT_EQ(walking.size(), still_after.size());
    size_t nearer = 0, farther = 0;
    for (size_t i = 0; i < walking.size(); ++i) {
        nearer += walking[i] < still_after[i];
        farther += walking[i] > still_after[i];
    }
    EXPECT_EQ(farther, 0u);
    EXPECT_GT(nearer, 0u);
    EXPECT_LT(nearer, walking.size() / 100);
}

}  // namespace
}  // namespace mf::gpu
