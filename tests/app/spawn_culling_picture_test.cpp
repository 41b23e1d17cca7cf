// The spawn view of the bench's own game, and views in a wood, a town and on the coast of its
// seed, offscreen on lavapipe at 640 × 360, drawn with the renderer's culling of hidden work on
// and again with it off, the same instant: what it leaves out lies behind what is drawn, so at
// most 1 % of the pixels may differ by more than 16 levels in a channel. The same holds against
// the view drawn with nothing left out, every tree at full detail (its whole shape, its roots at
// their finest step), every creature and prop part at its full shape and every plant blade
// whole. The interface is not painted offscreen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../gpu/offscreen_picture.h"
#include "app/play/open_world.h"
#include "app/scene/scene.h"
#include "app/scene/tree_parts.h"
#include "app/window/app.h"
#include "app/window/drawing.h"
#include "app/worlds/saves.h"
#include "cosmetics/worn.h"
#include "game/avatar/avatar_view.h"
#include "game/game_states.h"
#include "game/tick.h"
#include "gpu/frame/renderer.h"
#include "probe/performance/perf.h"
#include "probe/shared/shots.h"
#include "probe/terrain/geography.h"
#include "world/core/switches.h"
#include "world/gen/structures/settlements.h"
#include "world/stream/feeds/tree_feed.h"
#include "world/stream/streaming/readiness.h"
#include "world/stream/world.h"

// Own namespace: the unity build puts this file beside others with the same short names.
namespace mf::app::spawn_culling_picture {
namespace {

constexpr uint32_t kW = 640, kH = 360;
constexpr uint64_t kSeed = 20261216;
// The instant of every picture: past the longest settle (4,000 frames at 60 Hz), so the clock
// never runs back.
constexpr double kPictureClock = 100.0;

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
        gpu::SceneInput input = build_scene(*a_.world, cosmetics::Equipped{});
        if (view_) {
            input.eye = *view_;
            input.target = look_;
        }
        hand_tree_crowns(a_.world->world, input.eye, r_->light_field.occluders);
        return input;
    }

    // One frame of the shell, drawn with what the streaming handed over.
    rendu::Result<gpu::RenderStats> step() {
        gpu::StreamingUpdate none;
        const gpu::SceneInput input = stage();
        gpu::StreamingUpdate& update = a_.world->pending ? *a_.world->pending : none;
        auto stats = gpu::render_offscreen(*r_, ctx(), target_, nullptr, update, input);
        a_.world->pending.reset();
        return stats;
    }

    // The picture's instant, whatever came before it: how many frames the streaming takes to
    // settle varies run to run, and with it the clock the near crowns sway by, the levels the
    // trees and parts keep while they stay within their thresholds and the shadows kept while
    // their casters move less than a texel.
    void hold_picture_instant() {
        a_.world->clock = kPictureClock;
        gpu::reset_render_scratch(*r_);
        world::reset_tree_lod_state(a_.world->world);
    }

    // Frames until the spawn's chunks and far land stand whole, 60 quiet frames in a row; then
    // the picture's instant.
    bool settle() {
        for (int f = 0, quiet = 0; f < 4000; ++f) {
            auto stats = step();
            if (!stats) return false;
            const glm::vec3 p = focus_point(*a_.world);
            const auto [ready, total] = world::chunks_ready_around(a_.world->world, p.x, p.y, p.z, 5);
            const world::StreamCounts counts = a_.world->world.stream_counts();
            const bool whole = ready >= total && counts.in_flight == 0 && stats->upload.queued == 0 &&
                               stats->upload.meshes == 0 && stats->far_voxels.complete &&
                               stats->far_voxels.queued == 0 && stats->far_voxels.fading == 0;
            quiet = whole ? quiet + 1 : 0;
            if (quiet >= 60) {
                hold_picture_instant();
                return true;
            }
        }
        return false;
    }

public:
    gpu::Renderer& renderer() { return *r_; }
    // The scene of the instant the last stage() reached, built again (the world is not stepped):
    // with every tree at full detail it is the reference view.
    gpu::SceneInput full_detail_scene() {
        world::set_tree_lod_override(0);
        gpu::SceneInput input = build_scene(*a_.world, cosmetics::Equipped{});
        world::set_tree_lod_override(255);
        if (view_) {
            input.eye = *view_;
            input.target = look_;
        }
        return input;
    }
    std::vector<uint8_t> picture_of(const gpu::SceneInput& input, uint64_t bytes) {
        return picture(input, bytes, 3);
    }
    auto render(gpu::StreamingUpdate& update, const gpu::SceneInput& input) {
        return gpu::render_offscreen(*r_, ctx(), target_, nullptr, update, input);
    }

protected:
    App a_;
    std::filesystem::path folder_;
    // A camera of its own in place of the player's, once the test moves away from the spawn.
    std::optional<glm::vec3> view_;
    glm::vec3 look_{0.0f};
};

// The renderer's switches that leave out hidden work, all on or all off.
void set_culling(gpu::Renderer& r, bool on) {
    r.hide_floors = on;
    r.hide_behind_land = on;
    r.hide_turned_away = on;
}

// One instant drawn with the switches on and off: the pixels that differ, by more than 16 levels in
// a channel and at all, and what the switches left out.
struct Comparison {
    uint64_t off = 0;
    uint64_t changed = 0;
    uint64_t terrain_left_out = 0;
    uint64_t triangles_on = 0;
    uint64_t triangles_off = 0;
    // Against the view with the switches off and every tree, part and plant at full detail.
    uint64_t full_off = 0;
    uint64_t full_changed = 0;
    uint64_t triangles_full = 0;
};

Comparison compare_switches(SpawnCullingPicture& t, const gpu::SceneInput& input,
                            const gpu::SceneInput& full_input, const std::string& name) {
    const uint64_t bytes = uint64_t(kW) * kH * 4;
    // The picture, the terrain triangles the frame left out and all it drew, for one setting.
    auto draw = [&](const gpu::SceneInput& scene, bool on, uint64_t& skipped, uint64_t& triangles) {
        set_culling(t.renderer(), on);
        std::vector<uint8_t> pixels = t.picture_of(scene, bytes);
        gpu::StreamingUpdate none;
        gpu::SceneInput again = scene;
        again.now = 0.032;
        auto stats = t.render(none, again);
        EXPECT_TRUE(stats.has_value());
        skipped = stats ? stats->chunk_triangles_skipped : 0;
        triangles = stats ? stats->triangles : 0;
        return pixels;
    };
    Comparison c;
    uint64_t skipped_on = 0, skipped_off = 0;
    const std::vector<uint8_t> culled = draw(input, true, skipped_on, c.triangles_on);
    const std::vector<uint8_t> whole = draw(input, false, skipped_off, c.triangles_off);
    uint64_t skipped_full = 0;
    t.renderer().coarse_plants = false;
    t.renderer().coarse_parts = false;
    const std::vector<uint8_t> full = draw(full_input, false, skipped_full, c.triangles_full);
    t.renderer().coarse_plants = true;
    t.renderer().coarse_parts = true;
    set_culling(t.renderer(), true);
    EXPECT_EQ(culled.size(), bytes);
    EXPECT_EQ(whole.size(), bytes);
    EXPECT_EQ(full.size(), bytes);
    if (culled.size() != bytes || whole.size() != bytes || full.size() != bytes) return c;
    if (const char* dir = std::getenv("MF_SPAWN_CULLING_SHOTS"); dir && *dir) {
        EXPECT_TRUE(probe::write_shot_png(dir, name + "_culled", culled, kW, kH).has_value());
        EXPECT_TRUE(probe::write_shot_png(dir, name + "_whole", whole, kW, kH).has_value());
        EXPECT_TRUE(probe::write_shot_png(dir, name + "_full_detail", full, kW, kH).has_value());
    }
    c.terrain_left_out = skipped_on - std::min(skipped_on, skipped_off);
    for (size_t p = 0; p < size_t(kW) * kH; ++p) {
        int gap = 0, full_gap = 0;
        for (size_t ch = 0; ch < 3; ++ch) {
            gap = std::max(gap, std::abs(int(culled[4 * p + ch]) - int(whole[4 * p + ch])));
            full_gap = std::max(full_gap, std::abs(int(culled[4 * p + ch]) - int(full[4 * p + ch])));
        }
        c.off += gap > 16;
        c.changed += gap > 0;
        c.full_off += full_gap > 16;
        c.full_changed += full_gap > 0;
    }
    EXPECT_LE(c.off * 100, uint64_t(kW) * kH)
        << name << ": " << c.changed << " pixels changed, " << c.off << " by more than 16";
    EXPECT_LE(c.full_off * 100, uint64_t(kW) * kH) << name << " against full detail: " << c.full_changed
                                                   << " pixels changed, " << c.full_off << " by more than 16";
    std::printf(
        "%s: %llu triangles (%llu culling off, %llu at full detail); %llu pixels changed, %llu by "
        "more than 16; against full detail %llu, %llu by more than 16\n",
        name.c_str(), (unsigned long long)c.triangles_on, (unsigned long long)c.triangles_off,
        (unsigned long long)c.triangles_full, (unsigned long long)c.changed, (unsigned long long)c.off,
        (unsigned long long)c.full_changed, (unsigned long long)c.full_off);
    return c;
}

TEST_F(SpawnCullingPicture, LeavingOutHiddenWorkChangesAtMostOnePercentOfThePixelsByMoreThan16) {
    if (!ready_) GTEST_SKIP();
    ASSERT_TRUE(a_.world);
    ASSERT_TRUE(settle());
    const gpu::SceneInput input = stage();
    const Comparison c = compare_switches(*this, input, full_detail_scene(), "spawn");
    // The switches leave work out at spawn: the test compares something.
    EXPECT_GT(c.terrain_left_out, 0u);
    EXPECT_LT(c.triangles_on, c.triangles_off);
    RecordProperty("terrain_triangles_left_out", std::to_string(c.terrain_left_out));
    RecordProperty("triangles", std::to_string(c.triangles_on) + " of " + std::to_string(c.triangles_off));
    RecordProperty("pixels_changed", std::to_string(c.changed));
    RecordProperty("pixels_off_by_more_than_16", std::to_string(c.off));
    RecordProperty("full_detail_pixels_off_by_more_than_16", std::to_string(c.full_off));
}

// The spawn's picture at its instant is the same bytes after other frames have run on from it,
// and one at a later instant is not: the crowns sway by the clock the picture is given.
TEST_F(SpawnCullingPicture, ThePictureOfAnInstantIsTheSameBytesWhateverFramesCameBefore) {
    if (!ready_) GTEST_SKIP();
    ASSERT_TRUE(a_.world);
    ASSERT_TRUE(settle());
    const uint64_t bytes = uint64_t(kW) * kH * 4;
    const std::vector<uint8_t> first = picture_of(stage(), bytes);
    for (int f = 0; f < 45; ++f)
        ASSERT_TRUE(step().has_value());
    const std::vector<uint8_t> later = picture_of(stage(), bytes);
    hold_picture_instant();
    const std::vector<uint8_t> again = picture_of(stage(), bytes);
    ASSERT_EQ(first.size(), bytes);
    ASSERT_EQ(later.size(), bytes);
    ASSERT_EQ(again.size(), bytes);
    const auto differing = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        uint64_t n = 0;
        for (size_t p = 0; p < size_t(kW) * kH; ++p)
            n += a[4 * p] != b[4 * p] || a[4 * p + 1] != b[4 * p + 1] || a[4 * p + 2] != b[4 * p + 2];
        return n;
    };
    EXPECT_GT(differing(first, later), 0u);
    EXPECT_EQ(differing(first, again), 0u);
}

// The same in a wood, in the town and on the coast of the seed, from the places and cameras the
// performance scene takes there (the geography survey's woodland and coast columns, the town's
// centre).
TEST_F(SpawnCullingPicture, ElsewhereLeavingOutHiddenWorkChangesAtMostOnePercentOfThePixelsByMoreThan16) {
    if (!ready_) GTEST_SKIP();
    ASSERT_TRUE(a_.world);
    world::World& world = a_.world->world;
    auto geo = probe::find_geography_spots(folder_, world);
    ASSERT_TRUE(geo.has_value());
    probe::PerfPlaces places;
    places.beach = {geo->coast[0], geo->coast[2]};
    places.wood = {geo->wood[0], geo->wood[2]};
    places.peak = {geo->peak[0], geo->peak[2]};
    places.focus = world.spawn_point();
    // The seed's town; an Islands world has none, and there the town pad nearest the spawn, the
    // level site its settlement ground keeps.
    if (const auto town = world::settlement_info(world.seed())) {
        places.town = {(*town)[0] + (*town)[2] / 2, (*town)[1] + (*town)[3] / 2};
    } else {
        const int32_t sx = int32_t(std::floor(places.focus[0])), sz = int32_t(std::floor(places.focus[2]));
        std::optional<std::pair<int32_t, int32_t>> nearest;
        const auto far = [&](const std::pair<int32_t, int32_t>& p) {
            return int64_t(p.first - sx) * (p.first - sx) + int64_t(p.second - sz) * (p.second - sz);
        };
        for (int32_t cz = sz / 128 - 8; cz <= sz / 128 + 8; ++cz)
            for (int32_t cx = sx / 128 - 8; cx <= sx / 128 + 8; ++cx)
                if (const auto site = world::settlement_site_in_cell(world.seed(), cx, cz);
                    site && (!nearest || far(*site) < far(*nearest)))
                    nearest = site;
        ASSERT_TRUE(nearest.has_value());
        places.town = {nearest->first, nearest->second};
    }
    const std::vector<probe::PerfSpot> spots =
        probe::perf_spots(places, [&](int32_t x, int32_t z) { return world::world_height_at(world, x, z); });
    // Triangles the switches left out over the views: the comparisons are not all empty.
    uint64_t left_out = 0;
    for (const std::string_view name : {"forest", "town", "coast_water"}) {
        const auto spot =
            std::find_if(spots.begin(), spots.end(), [&](const auto& s) { return s.name == name; });
        ASSERT_NE(spot, spots.end()) << name;
        view_ = glm::vec3(spot->eye[0], spot->eye[1], spot->eye[2]);
        look_ = glm::vec3(spot->target[0], spot->target[1], spot->target[2]);
        game::place_player_at(game::player_of(*a_.world->game), game::avatar_of(*a_.world->game),
                              game::events_of(*a_.world->game), world,
                              {view_->x,
                               std::max(float(world::world_height_at(world, int32_t(std::floor(view_->x)),
                                                                     int32_t(std::floor(view_->z)))),
                                        3.0f),
                               view_->z},
                              0.0f, 0.0f);
        game::hand_notices(*a_.world->game, world);
        ASSERT_TRUE(settle()) << name;
        std::printf("%s: eye (%.1f, %.1f, %.1f) toward (%.1f, %.1f, %.1f)\n", std::string(name).c_str(),
                    view_->x, view_->y, view_->z, look_.x, look_.y, look_.z);
        const gpu::SceneInput input = stage();
        const Comparison c = compare_switches(*this, input, full_detail_scene(), std::string(name));
        EXPECT_LE(c.triangles_on, c.triangles_off) << name;
        left_out += c.triangles_off - std::min(c.triangles_on, c.triangles_off);
        RecordProperty(std::string(name) + "_triangles",
                       std::to_string(c.triangles_on) + " of " + std::to_string(c.triangles_off));
        RecordProperty(std::string(name) + "_pixels_changed", std::to_string(c.changed));
        RecordProperty(std::string(name) + "_pixels_off_by_more_than_16", std::to_string(c.off));
        RecordProperty(std::string(name) + "_full_detail_pixels_off_by_more_than_16",
                       std::to_string(c.full_off));
    }
    EXPECT_GT(left_out, 0u);
}

}  // namespace
}  // namespace mf::app::spawn_culling_picture
