// The frame bench counts each pass's vertices, primitives and fragments with pipeline-statistics
// queries the renderer opens around its passes: counting leaves the picture as it was, and each
// count lands on the pass that drew it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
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

class PassCounting : public testing::OffscreenPicture {
protected:
    void SetUp() override {
        rendu_test::LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        if (!ctx().optional_features.pipeline_statistics_query)
            GTEST_SKIP() << "the device has no pipeline-statistics queries";
        make_offscreen(kCountedW, kCountedH, RendererOptions{.stand_in_figures = true});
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

    // One more frame of the settled view; with `counting` its passes are counted (counts_) and
    // its fragments a pixel kept (overdraw_).
    std::vector<uint8_t> picture(bool counting) {
        if (counting) {
            auto started = start_pass_statistics(*r_, ctx());
            EXPECT_TRUE(started.has_value() && *started);
        }
        StreamingUpdate none;
        auto stats = render_offscreen(*r_, ctx(), target_, &readback_, none, scene_);
        counts_ = r_->offscreen_counts;
        stop_pass_statistics(*r_, ctx());
        EXPECT_TRUE(stats.has_value()) << stats.error().chain();
        if (!stats) return {};
        overdraw_ = stats->pass_overdraw;
        auto bytes = rendu::read_buffer_bytes(readback_, ctx(), kCountedBytes);
        EXPECT_TRUE(bytes.has_value());
        return bytes ? std::vector<uint8_t>(bytes->begin(), bytes->end()) : std::vector<uint8_t>{};
    }

    static size_t index_of(std::string_view pass) {
        const auto& names = pass_names();
        return size_t(std::find(names.begin(), names.end(), pass) - names.begin());
    }

    std::optional<PassStatistics> counts_;
    std::optional<std::array<float, 14>> overdraw_;
    SceneInput scene_;
};

TEST_F(PassCounting, CountingLeavesThePictureAndCountsEachPassApart) {
    ASSERT_TRUE(ready_);
    settle();
    const std::vector<uint8_t> before = picture(false);
    EXPECT_FALSE(counts_ || overdraw_) << "a frame not counted has no counts";
    const std::vector<uint8_t> counted = picture(true);
    ASSERT_TRUE(counts_ && overdraw_);
    const PassStatistics counts = *counts_;
    const std::array<float, 14> overdraw = *overdraw_;
    const std::vector<uint8_t> after = picture(false);
    EXPECT_FALSE(counts_ || overdraw_) << "counting stopped";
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
        const size_t k = index_of(e.pass);
        const std::optional<PassCount>& c = counts[k];
        EXPECT_EQ(c.has_value(), e.counted) << e.pass;
        if (!c) continue;
        const uint64_t vertices = (*c)[1], fragments = (*c)[3];
        EXPECT_GE(fragments, e.least_fragments) << e.pass;
        EXPECT_LE(fragments, e.most_fragments) << e.pass;
        EXPECT_GE(vertices, e.least_vertices) << e.pass;
        if (e.least_vertices == 0) EXPECT_EQ(vertices, 0u) << e.pass;
        // The frame's own figure is the pass's fragments over the camera's pixels.
        EXPECT_FLOAT_EQ(overdraw[k], float(double(fragments) / double(pixels))) << e.pass;
    }
    // The shadow maps are drawn to targets of their own: no camera figure for them.
    for (std::string_view shadow : {"shadow_far", "shadow_near"})
        EXPECT_TRUE(std::isnan(overdraw[index_of(shadow)])) << shadow;
}

}  // namespace
}  // namespace mf::gpu
