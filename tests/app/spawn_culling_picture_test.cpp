// The spawn view of the bench's own game, offscreen on lavapipe at 640 × 360, drawn with the
// renderer's culling of hidden work on and again with it off, the same instant: what it leaves out
// lies behind what is drawn, so at most 1 % of the pixels may differ by more than 16 levels in a
// channel. The interface is not painted offscreen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../gpu/offscreen_picture.h"
#include "app/app.h"
#include "app/drawing.h"
#include "app/open_world.h"
#include "app/saves.h"
#include "app/scene.h"
#include "app/tree_parts.h"
#include "gpu/renderer.h"
#include "probe/shared/shots.h"
#include "world/stream/readiness.h"
#include "world/stream/world.h"

// Own namespace: the unity build puts this file beside others with the same short names.
namespace mf::app::spawn_culling_picture {
namespace {

constexpr uint32_t kW = 640, kH = 360;
constexpr uint64_t kSeed = 20261216;

class SpawnCullingPicture : public gpu::testing::OffscreenPicture {
protected:
    void SetUp() override {
        rendu_test::LavapipeTest::SetUp();
        if (HasFatalFailure()) return;
        make_offscreen(kW, kH, gpu::RendererOptions{});
        if (HasFatalFailure()) return;
        folder_ = std::filesystem::temp_directory_path() / ("mf-spawn-culling-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        a_.args.seed = kSeed;
        a_.settings_dir = folder_;
        load_settings_at_start(a_);
        open_free_camera_world(a_);
    }

    void TearDown() override {
        gpu::testing::OffscreenPicture::TearDown();
        a_.world.reset();
        std::filesystem::remove_all(folder_);
    }

    // One frame of the shell before drawing, on a steady 60 Hz clock.
    gpu::SceneInput stage() {
        update_free_camera_world(a_, 1.0 / 60.0);
        hand_view_setting(a_, *r_);
        update_open_weather(a_, *r_);
        const gpu::SkyOverride sky = open_world_sky(a_);
        gpu::set_sky_override(*r_, sky.clock, sky.weather);
        gpu::SceneInput input = build_scene(*a_.world);
        hand_tree_crowns(a_.world->world, input.eye, r_->light_field.occluders);
        return input;
    }

    // Frames until the spawn's chunks and far land stand whole: 60 quiet frames in a row.
    bool settle() {
        gpu::StreamingUpdate none;
        for (int f = 0, quiet = 0; f < 4000; ++f) {
            const gpu::SceneInput input = stage();
            gpu::StreamingUpdate& update = a_.world->pending ? *a_.world->pending : none;
            auto stats = gpu::render_offscreen(*r_, ctx(), target_, nullptr, update, input);
            a_.world->pending.reset();
            if (!stats) return false;
            const glm::vec3 p = focus_point(*a_.world);
            const auto [ready, total] = world::chunks_ready_around(a_.world->world, p.x, p.y, p.z, 5);
            const world::StreamCounts counts = a_.world->world.stream_counts();
            const bool whole = ready >= total && counts.in_flight == 0 && stats->upload.queued == 0 &&
                               stats->upload.meshes == 0 && stats->far_voxels.complete &&
                               stats->far_voxels.queued == 0 && stats->far_voxels.fading == 0;
            quiet = whole ? quiet + 1 : 0;
            if (quiet >= 60) return true;
        }
        return false;
    }

    App a_;
    std::filesystem::path folder_;
};

// The renderer's switches that leave out hidden work, all on or all off.
void set_culling(gpu::Renderer& r, bool on) {
    r.hide_floors = on;
}

TEST_F(SpawnCullingPicture, LeavingOutHiddenWorkChangesAtMostOnePercentOfThePixelsByMoreThan16) {
    if (!ready_) GTEST_SKIP();
    ASSERT_TRUE(a_.world);
    ASSERT_TRUE(settle());
    const uint64_t bytes = uint64_t(kW) * kH * 4;
    const gpu::SceneInput input = stage();
    // The picture and the terrain triangles the frame left out, for one setting of the switches.
    auto draw = [&](bool on, uint64_t& skipped) {
        set_culling(*r_, on);
        std::vector<uint8_t> pixels = picture(input, bytes, 3);
        gpu::StreamingUpdate none;
        gpu::SceneInput again = input;
        again.now = 0.032;
        auto stats = gpu::render_offscreen(*r_, ctx(), target_, nullptr, none, again);
        EXPECT_TRUE(stats.has_value());
        skipped = stats ? stats->chunk_triangles_skipped : 0;
        return pixels;
    };
    uint64_t skipped_on = 0, skipped_off = 0;
    const std::vector<uint8_t> culled = draw(true, skipped_on);
    const std::vector<uint8_t> whole = draw(false, skipped_off);
    set_culling(*r_, true);
    ASSERT_EQ(culled.size(), bytes);
    ASSERT_EQ(whole.size(), bytes);
    if (const char* dir = std::getenv("MF_SPAWN_CULLING_SHOTS"); dir && *dir) {
        EXPECT_TRUE(probe::write_shot_png(dir, "spawn_culled", culled, kW, kH).has_value());
        EXPECT_TRUE(probe::write_shot_png(dir, "spawn_whole", whole, kW, kH).has_value());
    }
    // The switches leave work out at spawn: the test compares something.
    EXPECT_GT(skipped_on, skipped_off);
    RecordProperty("terrain_triangles_left_out", std::to_string(skipped_on - skipped_off));
    uint64_t off = 0, changed = 0;
    for (size_t p = 0; p < size_t(kW) * kH; ++p) {
        int gap = 0;
        for (size_t c = 0; c < 3; ++c)
            gap = std::max(gap, std::abs(int(culled[4 * p + c]) - int(whole[4 * p + c])));
        off += gap > 16;
        changed += gap > 0;
    }
    RecordProperty("pixels_changed", std::to_string(changed));
    RecordProperty("pixels_off_by_more_than_16", std::to_string(off));
    EXPECT_LE(off * 100, uint64_t(kW) * kH) << changed << " pixels changed, " << off << " by more than 16";
}

}  // namespace
}  // namespace mf::app::spawn_culling_picture
