// The frame bench counts each pass's vertices, primitives and fragments with pipeline-statistics
// queries the renderer opens around its passes: counting leaves the picture as it was, and each
// count lands on the pass that drew it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "gpu/frame/renderer.h"
#include "gpu/frame/timings.h"
#include "gpu/offscreen_picture.h"
#include "gpu/terrain/geometry.h"
#include "world/mesh/chunk_build.h"

namespace mf::gpu {
namespace {

constexpr uint32_t kCountedW = 96, kCountedH = 64;
constexpr uint64_t kCountedBytes = uint64_t(kCountedW) * kCountedH * 4;

// Grass over dirt up to 10 across the bordered chunk (0, 0), a stone post up to 18 in its middle.
world::Chunk counted_chunk() {
    world::Chunk chunk{world::ChunkKey{0, 0}};
    for (int32_t z = -1; z <= 24; ++z)
        for (int32_t x = -1; x <= 24; ++x)
            for (int32_t y = 0; y <= 10; ++y)
                chunk.set_block({x, y, z}, y == 10 ? world::Block::Grass : world::Block::Dirt);
    for (int32_t y = 11; y <= 18; ++y)
        chunk.set_block({11, y, 11}, world::Block::Stone);
    return chunk;
}

// Per pass: vertex-shader invocations, primitives out of clipping, fragment-shader invocations,
// and whether the frame counted the pass at all.
struct PassCount {
    uint64_t vertices = 0, primitives = 0, fragments = 0;
    bool counted = false;
};

class PassStatistics : public testing::OffscreenPicture {
protected:
    void SetUp() override {
        rendu_test::LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        if (!ctx().optional_features.pipeline_statistics_query)
            GTEST_SKIP() << "the device has no pipeline-statistics queries";
        make_offscreen(kCountedW, kCountedH, RendererOptions{.stand_in_figures = true});
    }
    void TearDown() override {
        if (pool_) vkDestroyQueryPool(ctx().device, pool_, nullptr);
        OffscreenPicture::TearDown();
    }

    // The chunk uploaded and every mesh of it shown, seen from above its south side.
    void settle() {
        world::BuiltChunk built = world::build_chunk(5, 0, 0, counted_chunk());
        pack_built_chunk(built);
        StreamingUpdate update;
        update.meshes.push_back({{0, 0}, std::move(built)});
        scene_.eye = {12.0f, 40.0f, 36.0f};
        scene_.target = {12.0f, 10.0f, 10.0f};
        scene_.fov_y = 1.2f;
        scene_.day_clock = 380.0f;
        StreamingUpdate none;
        for (int frame = 0; frame < 40; ++frame) {
            auto stats = render_offscreen(*r_, ctx(), target_, nullptr, frame == 0 ? update : none, scene_);
            ASSERT_TRUE(stats.has_value()) << stats.error().chain();
            if (frame >= 8 && stats->upload.queued == 0) break;
        }
    }

    // One more frame of the settled view; with `counting` its passes are counted.
    std::vector<uint8_t> picture(bool counting) {
        if (counting && pool_ == VK_NULL_HANDLE) {
            VkQueryPoolCreateInfo q{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
            q.queryType = VK_QUERY_TYPE_PIPELINE_STATISTICS;
            q.queryCount = uint32_t(pass_names().size());
            q.pipelineStatistics = VK_QUERY_PIPELINE_STATISTIC_VERTEX_SHADER_INVOCATIONS_BIT |
                                   VK_QUERY_PIPELINE_STATISTIC_CLIPPING_PRIMITIVES_BIT |
                                   VK_QUERY_PIPELINE_STATISTIC_FRAGMENT_SHADER_INVOCATIONS_BIT;
            EXPECT_EQ(vkCreateQueryPool(ctx().device, &q, nullptr, &pool_), VK_SUCCESS);
        }
        r_->statistics_pool = counting ? pool_ : VK_NULL_HANDLE;
        StreamingUpdate none;
        auto stats = render_offscreen(*r_, ctx(), target_, &readback_, none, scene_);
        r_->statistics_pool = VK_NULL_HANDLE;
        EXPECT_TRUE(stats.has_value()) << stats.error().chain();
        if (!stats) return {};
        auto bytes = rendu::read_buffer_bytes(readback_, ctx(), kCountedBytes);
        EXPECT_TRUE(bytes.has_value());
        return bytes ? std::vector<uint8_t>(bytes->begin(), bytes->end()) : std::vector<uint8_t>{};
    }

    PassCount count_of(std::string_view pass) {
        const auto& names = pass_names();
        const uint32_t k = uint32_t(std::find(names.begin(), names.end(), pass) - names.begin());
        std::array<uint64_t, 4> raw{};
        vkGetQueryPoolResults(ctx().device, pool_, k, 1, sizeof(raw), raw.data(), sizeof(raw),
                              VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WITH_AVAILABILITY_BIT);
        return {raw[0], raw[1], raw[2], raw[3] != 0};
    }

    VkQueryPool pool_ = VK_NULL_HANDLE;
    SceneInput scene_;
};

TEST_F(PassStatistics, CountingLeavesThePictureAndCountsEachPassApart) {
    ASSERT_TRUE(ready_);
    settle();
    const std::vector<uint8_t> before = picture(false);
    const std::vector<uint8_t> counted = picture(true);
    const std::vector<uint8_t> after = picture(false);
    ASSERT_EQ(before.size(), kCountedBytes);
    ASSERT_TRUE(before == after) << "the view is not settled";
    EXPECT_TRUE(before == counted) << "counting changed the picture";

    const uint64_t pixels = uint64_t(kCountedW) * kCountedH;
    // The full-screen steps cover every pixel with one triangle; the chunk's faces fill part of
    // the view and its meadow's blades and plants some of it; no model part stands in it; the
    // uploads and the exposure step are never counted.
    struct Expect {
        std::string_view pass;
        bool counted;
        uint64_t least_fragments, most_fragments, least_vertices;
    };
    const Expect table[] = {
        {"terrain", true, pixels / 8, 4 * pixels, 12},
        {"sky", true, pixels, 2 * pixels, 3},
        {"display", true, pixels, 2 * pixels, 3},
        {"models", true, 0, 0, 0},
        {"plants", true, 1, 4 * pixels, 3},
        {"grass", true, 1, 4 * pixels, 3},
        {"uploads", false, 0, 0, 0},
        {"exposure", false, 0, 0, 0},
    };
    for (const Expect& e : table) {
        const PassCount c = count_of(e.pass);
        EXPECT_EQ(c.counted, e.counted) << e.pass;
        EXPECT_GE(c.fragments, e.least_fragments) << e.pass;
        EXPECT_LE(c.fragments, e.most_fragments) << e.pass;
        EXPECT_GE(c.vertices, e.least_vertices) << e.pass;
        if (e.least_vertices == 0 && e.counted) EXPECT_EQ(c.vertices, 0u) << e.pass;
    }
}

}  // namespace
}  // namespace mf::gpu
