#include "gpu/frame/renderer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>
#include <optional>
#include <span>
#include <thread>

#include "gpu/frame/frame.h"
#include "gpu/frame/timings.h"
#include "gpu/offscreen_picture.h"
#include "rendu/contexte.h"
#include "rendu/lavapipe.h"
#include "rendu/memoire.h"
#include "sky/sky_record.h"
#include "world/far/far_pool.h"
#include "world/gen/maps/planet_bake.h"
#include "world/lod/far_voxel_tiles.h"
#include "world/planets/body_relief.h"
#include "world/seeds/seed_caches.h"
#include "world/seeds/world_kind.h"
#include "world/stream/streaming/readiness.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"
#include "world/trees/tree_lod.h"

namespace mf::gpu {
namespace {

TEST(EnvIsZero, OnlyATrimmedZero) {
    struct Case {
        const char* value;
        bool zero;
    };
    const Case cases[] = {{nullptr, false}, {"", false},   {"1", false},    {"00", false},
                          {"0", true},      {" 0 ", true}, {"\t0\n", true}, {"0 1", false}};
    for (const Case& c : cases)
        EXPECT_EQ(env_is_zero(c.value), c.zero) << (c.value ? c.value : "unset");
}

TEST(GpuTimings, TicksBecomeMillisecondsPerPass) {
    // The ticks as a frame writes them: one millisecond apart in the write order, in which the
    // horizon's stamp follows the models' and the plants'.
    std::array<uint64_t, kTimestampsPerSlot> ticks{};
    for (size_t i = 0; i < ticks.size(); ++i)
        ticks[timestamp_write_order_of({})[i]] = i * 1'000'000;
    RenderStats stats;
    fill_gpu_timings(ticks, 1.0f, stats);
    ASSERT_TRUE(stats.gpu_ms && stats.gpu_pass_ms && stats.gpu_passes);
    EXPECT_FLOAT_EQ(*stats.gpu_ms, 14.0f);
    EXPECT_EQ(*stats.gpu_pass_ms, (std::array<float, 3>{3.0f, 7.0f, 4.0f}));
    for (float v : *stats.gpu_passes)
        EXPECT_FLOAT_EQ(v, 1.0f);
    EXPECT_EQ(pass_names()[0], "uploads");
    EXPECT_EQ(pass_names()[13], "front_glass");

    // Each pass runs from the stamp written before its own: the horizon from the plants' stamp.
    ticks[5] += 500'000;
    fill_gpu_timings(ticks, 1.0f, stats);
    EXPECT_FLOAT_EQ((*stats.gpu_passes)[4], 1.5f);  // horizon: stamp 7 to stamp 5
    EXPECT_FLOAT_EQ((*stats.gpu_passes)[5], 1.0f);  // models: stamp 4 to stamp 6
    EXPECT_FLOAT_EQ((*stats.gpu_passes)[7], 0.5f);  // grass: stamp 5 to stamp 8
    ticks[5] -= 500'000;

    // With the sky drawn first its stamp follows the shadow maps' and the terrain runs from it.
    std::array<uint64_t, kTimestampsPerSlot> sky_ticks{};
    for (size_t i = 0; i < sky_ticks.size(); ++i)
        sky_ticks[timestamp_write_order_of({.sky_first = true})[i]] = i * 1'000'000;
    sky_ticks[9] += 250'000;
    RenderStats sky_stats;
    fill_gpu_timings(sky_ticks, 1.0f, sky_stats, {.sky_first = true});
    ASSERT_TRUE(sky_stats.gpu_passes && sky_stats.gpu_pass_ms);
    EXPECT_FLOAT_EQ((*sky_stats.gpu_passes)[8], 1.25f);  // sky: stamp 3 to stamp 9
    EXPECT_FLOAT_EQ((*sky_stats.gpu_passes)[3], 0.75f);  // terrain: stamp 9 to stamp 4
    EXPECT_FLOAT_EQ((*sky_stats.gpu_passes)[9], 1.0f);   // glass: stamp 8 to stamp 10
    EXPECT_EQ(*sky_stats.gpu_pass_ms, (std::array<float, 3>{3.0f, 7.0f, 4.0f}));

    // The grass right after the terrain as well: its stamp follows the terrain's, the models run
    // from it and the glass from the horizon's.
    const ScenePassOrder cpu{.sky_first = true, .grass_early = true};
    EXPECT_EQ(timestamp_write_order_of(cpu),
              (std::array<uint8_t, kTimestampsPerSlot>{0, 1, 2, 3, 9, 4, 8, 6, 7, 5, 10, 11, 12, 13, 14}));
    std::array<uint64_t, kTimestampsPerSlot> cpu_ticks{};
    for (size_t i = 0; i < cpu_ticks.size(); ++i)
        cpu_ticks[timestamp_write_order_of(cpu)[i]] = i * 1'000'000;
    cpu_ticks[8] += 250'000;
    RenderStats cpu_stats;
    fill_gpu_timings(cpu_ticks, 1.0f, cpu_stats, cpu);
    ASSERT_TRUE(cpu_stats.gpu_passes);
    EXPECT_FLOAT_EQ((*cpu_stats.gpu_passes)[7], 1.25f);  // grass: stamp 4 to stamp 8
    EXPECT_FLOAT_EQ((*cpu_stats.gpu_passes)[5], 0.75f);  // models: stamp 8 to stamp 6
    EXPECT_FLOAT_EQ((*cpu_stats.gpu_passes)[9], 1.0f);   // glass: stamp 5 to stamp 10

    // A stretch that ends before it starts reads 0, and the whole frame stays non-negative.
    ticks[7] = ticks[6] - 10;
    fill_gpu_timings(ticks, 1.0f, stats);
    EXPECT_EQ((*stats.gpu_passes)[6], 0.0f);
    EXPECT_GT((*stats.gpu_passes)[4], 1.0f);
    EXPECT_FLOAT_EQ(*stats.gpu_ms, 14.0f);
}

QueuedChunkMesh marked_mesh(int32_t cx, uint64_t mark) {
    QueuedChunkMesh m;
    m.key = {cx, 0};
    m.mesh.cx = cx;
    m.mesh.extra = mark;
    return m;
}

TEST(ApplyViewUpdate, QueueOrderReplacementAndEviction) {
    Renderer r;
    FrameResources slot;
    StreamingUpdate first;
    for (int32_t cx : {1, 2, 3})
        first.meshes.push_back(marked_mesh(cx, 10 + cx));
    apply_view_update(r, slot, first);
    EXPECT_TRUE(first.meshes.empty());

    // A newer mesh of a queued chunk takes the older one's place; an evicted key leaves the queue.
    StreamingUpdate second;
    second.meshes.push_back(marked_mesh(2, 99));
    second.evicted.push_back({3, 0});
    apply_view_update(r, slot, second);
    ASSERT_EQ(r.meshes.queue.size(), 2u);
    EXPECT_EQ(r.meshes.queue[0].key, (world::ChunkKey{1, 0}));
    EXPECT_EQ(r.meshes.queue[1].key, (world::ChunkKey{2, 0}));
    EXPECT_EQ(r.meshes.queue[1].mesh.extra, 99u);
    EXPECT_TRUE(r.eviction_set.empty());

    // A remesh of a resident chunk jumps the queue, dropping its queued older mesh.
    r.meshes.chunks[{5, 0}] = ChunkGpu{};
    StreamingUpdate third;
    third.meshes.push_back(marked_mesh(5, 7));
    third.meshes.push_back(marked_mesh(5, 8));
    apply_view_update(r, slot, third);
    ASSERT_EQ(r.meshes.queue.size(), 3u);
    EXPECT_EQ(r.meshes.queue[0].key, (world::ChunkKey{5, 0}));
    EXPECT_EQ(r.meshes.queue[0].mesh.extra, 8u);

    // Evicting a resident chunk without a buffer drops its entry.
    StreamingUpdate fourth;
    fourth.evicted.push_back({5, 0});
    apply_view_update(r, slot, fourth);
    EXPECT_FALSE(r.meshes.chunks.contains({5, 0}));
    EXPECT_EQ(r.meshes.queue.size(), 2u);
    EXPECT_TRUE(slot.release_list.empty());
}

bool write_png(const std::filesystem::path& path, uint32_t w, uint32_t h, const uint8_t* rgba) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < h; ++y)
        png_write_row(png, const_cast<uint8_t*>(rgba + size_t(y) * w * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

struct Rgb {
    double r = 0, g = 0, b = 0;
};

Rgb mean_rows(const std::vector<uint8_t>& px, uint32_t w, uint32_t y0, uint32_t y1) {
    Rgb m;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* p = &px[(size_t(y) * w + x) * 4];
            m.r += p[0];
            m.g += p[1];
            m.b += p[2];
        }
    const double n = double(w) * (y1 - y0);
    return {m.r / n, m.g / n, m.b / n};
}

constexpr uint32_t kIslandsW = 320, kIslandsH = 180;

// The picture of a streamed Islands world: its colours, depths and the last frame's figures.
struct IslandsShot {
    std::vector<uint8_t> px;
    std::vector<float> depth;
    std::optional<RenderStats> last;
    // The last frame's raw pass timestamps, and its hand-over queries that were written.
    std::array<uint64_t, kTimestampsPerSlot> ticks{};
    std::vector<uint64_t> hand_over_ticks;
    ScenePassOrder order;
};

// The pixels whose four bytes differ between two shots of one size.
size_t differing_pixels(const IslandsShot& a, const IslandsShot& b) {
    size_t differing = 0;
    for (size_t i = 0; i < a.px.size(); i += 4)
        differing += !std::equal(a.px.begin() + i, a.px.begin() + i + 4, b.px.begin() + i);
    return differing;
}

// The shot's pass stamps come in the order its frame wrote them.
void expect_stamps_in_write_order(const IslandsShot& shot) {
    const auto order = timestamp_write_order_of(shot.order);
    for (size_t i = 1; i < kTimestampsPerSlot; ++i)
        EXPECT_LE(shot.ticks[order[i - 1]], shot.ticks[order[i]]) << "stamp " << int(order[i]);
}

// The tests that need one fixed-size offscreen renderer make it with make_offscreen.
class RendererTest : public testing::OffscreenPicture {
protected:
    // Streams seed 424242's Islands world around its spawn until everything a picture shows has
    // arrived, then draws it from above the spawn until every mesh is resident. With
    // `hand_over_triangles` the renderer hands work over at that many triangles, and with
    // `order` draws the sky first or not and the grass after the terrain or not, instead of its
    // own choices.
    void shoot_streamed_islands(IslandsShot& shot, std::optional<uint64_t> hand_over_triangles = {},
                                std::optional<ScenePassOrder> order = {}, uint64_t workers = 2);
};

void RendererTest::shoot_streamed_islands(IslandsShot& shot, std::optional<uint64_t> hand_over_triangles,
                                          std::optional<ScenePassOrder> order, uint64_t workers) {
    constexpr uint32_t kW = kIslandsW, kH = kIslandsH;
    world::World w = world::World::create(424242, world::ForestGenerator::Models, world::WorldKind::Islands,
                                          3, workers, &pack_built_chunk);
    const auto spawn = w.spawn_point();
    StreamingUpdate update;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    for (;;) {
        StreamingUpdate got = streaming_update_from(world::stream_world(w, spawn[0], spawn[1], spawn[2]));
        const bool fresh = !got.meshes.empty();
        merge_streaming_update(update, std::move(got));
        // The horizon is baked in the background, a quick bake and then its follow-up, and lands
        // when it lands: the picture waits for the last (the sea or the far land beyond the
        // island), for the far-voxel tiles (the renderer takes what the workers have finished
        // when its first frame begins), and for the last chunk meshes in flight.
        const auto [ready, total] = world::chunks_ready_around(w, spawn[0], spawn[1], spawn[2], 3);
        const world::StreamCounts counts = w.stream_counts();
        if (total > 0 && ready == total && world::horizon_ready(w) && world::far_voxels_ready(w) && !fresh &&
            counts.in_flight == 0 && !counts.built_waiting)
            break;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << ready << " of " << total << " chunks, horizon " << world::horizon_ready(w) << ", far voxels "
            << world::far_voxels_ready(w);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(update.meshes.empty());
    // The workers finish chunks in any order and the frames take a bounded share of them each:
    // in key order the first frames, and so the light measured over them, are the same every run.
    std::stable_sort(update.meshes.begin(), update.meshes.end(),
                     [](const QueuedChunkMesh& a, const QueuedChunkMesh& b) { return a.key < b.key; });

    auto made =
        create_renderer(ctx(), kW, kH, offscreen_display_format, RendererOptions{.stand_in_figures = true});
    ASSERT_TRUE(made.has_value()) << made.error().chain();
    Renderer& r = *made;
    r.view = world::view_range_of(5);  // the offscreen pictures' view
    if (hand_over_triangles) r.hand_over_triangles = *hand_over_triangles;
    if (order) {
        r.sky_first_pixels = order->sky_first ? uint64_t(kW) * kH : 0;
        r.grass_after_terrain = order->grass_early;
    }
    auto target = rendu::create_render_target(ctx(), kW, kH, offscreen_display_format, false);
    ASSERT_TRUE(target.has_value()) << target.error().chain();
    const uint64_t color_bytes = uint64_t(kW) * kH * target->bytes_per_pixel;
    auto readback =
        rendu::create_buffer(ctx(), color_bytes + uint64_t(kW) * kH * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                             VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    ASSERT_TRUE(readback.has_value()) << readback.error().chain();

    // Looking across the island from above the spawn, a little downward, at midday.
    SceneInput scene;
    scene.eye = glm::vec3(spawn[0], spawn[1] + 14.0f, spawn[2]);
    scene.target = scene.eye + glm::vec3(1.0f, -0.35f, 0.6f);
    scene.fov_y = 1.2f;
    scene.day_clock = 158.0f;  // the sun near its highest

    // Uploads are bounded per frame: render until every mesh is resident.
    std::optional<RenderStats> last;
    for (int frame = 0; frame < 12; ++frame) {
        scene.now = frame * 0.016;
        auto stats = render_offscreen(r, ctx(), *target, &*readback, update, scene);
        ASSERT_TRUE(stats.has_value()) << stats.error().chain();
        last = *stats;
        if (frame == 0) {
            // The first measurement replaces the meter's start value (1, 0, 0, 0) with the goal.
            auto first = read_measured(r, ctx());
            ASSERT_TRUE(first.has_value());
            EXPECT_GT((*first)[3], 0.0f) << "the exposure pass measured nothing";
            EXPECT_NEAR((*first)[0], std::exp2((*first)[2]), 1e-3f * (*first)[0]);
        }
        if (stats->upload.queued == 0 && frame > 0) break;
    }
    ASSERT_TRUE(last);
    EXPECT_EQ(last->upload.queued, 0u);
    EXPECT_GT(last->upload.resident, 0u);
    EXPECT_GT(last->visible_chunks, 0u);
    EXPECT_GT(last->triangles, 0u);
    EXPECT_EQ(last->fullscreen_passes, 3u);

    if (ctx().timestamp_period > 0.0f) {
        ASSERT_TRUE(last->gpu_ms && last->gpu_passes && last->gpu_pass_ms);
        EXPECT_GE(*last->gpu_ms, 0.0f);
        for (float v : *last->gpu_passes)
            EXPECT_GE(v, 0.0f);
        for (float v : *last->gpu_pass_ms)
            EXPECT_GE(v, 0.0f);
    } else {
        EXPECT_FALSE(last->gpu_ms);
    }
    auto measured = read_measured(r, ctx());
    ASSERT_TRUE(measured.has_value());
    EXPECT_GT((*measured)[0], 0.0f);
    EXPECT_GT((*measured)[3], 0.0f);

    auto bytes = rendu::read_buffer_bytes(*readback, ctx(), color_bytes + uint64_t(kW) * kH * 4);
    ASSERT_TRUE(bytes.has_value());
    std::vector<uint8_t> px(bytes->begin(), bytes->begin() + color_bytes);
    std::vector<float> depth(size_t(kW) * kH);
    std::memcpy(depth.data(), bytes->data() + color_bytes, depth.size() * 4);
    shot.px = std::move(px);
    shot.depth = std::move(depth);
    shot.last = last;
    shot.order = r.frames[0].order;
    if (r.query_pool != VK_NULL_HANDLE) {
        // Offscreen frames take slot 0: its pass timestamps, then its hand-over queries with
        // their availability (those the frame did not write are unavailable).
        ASSERT_EQ(vkGetQueryPoolResults(ctx().device, r.query_pool, 0, kTimestampsPerSlot, sizeof(shot.ticks),
                                        shot.ticks.data(), sizeof(uint64_t), VK_QUERY_RESULT_64_BIT),
                  VK_SUCCESS);
        std::array<uint64_t, 2 * kHandOversPerSlot> handed{};
        const VkResult e = vkGetQueryPoolResults(
            ctx().device, r.query_pool, kTimestampsPerSlot, kHandOversPerSlot, sizeof(handed), handed.data(),
            2 * sizeof(uint64_t), VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WITH_AVAILABILITY_BIT);
        ASSERT_TRUE(e == VK_SUCCESS || e == VK_NOT_READY) << e;
        for (uint32_t k = 0; k < kHandOversPerSlot; ++k)
            if (handed[2 * k + 1] != 0) shot.hand_over_ticks.push_back(handed[2 * k]);
    }

    rendu::destroy_buffer(*readback, ctx());
    vkDestroyImageView(ctx().device, target->view, nullptr);
    vkDestroyImage(ctx().device, target->image, nullptr);
    rendu::free_device_memory(ctx(), target->memory);
    destroy_renderer(r, ctx());
}

// A settled view hands a slot's staging pages back on a software device: after
// kStagingIdleFrames frames in a row of the slot that staged nothing, not one sooner, its staging
// reads zeros (bar the partial pages at its ends); a frame that stages starts the count again.
TEST_F(RendererTest, AnIdleSlotHandsItsStagingPagesBack) {
    ASSERT_TRUE(ctx().logiciel);
    auto made =
        create_renderer(ctx(), 64, 36, offscreen_display_format, RendererOptions{.stand_in_figures = true});
    ASSERT_TRUE(made.has_value()) << made.error().chain();
    Renderer& r = *made;
    FrameResources& slot = r.frames[0];
    const uint64_t size = slot.staging.size;
    ASSERT_GE(size, uint64_t{1} << 20);
    auto with_mapped = [&](auto fn) {
        void* at = nullptr;
        ASSERT_EQ(vkMapMemory(ctx().device, slot.staging.memory, slot.staging.offset, size, 0, &at),
                  VK_SUCCESS);
        fn(static_cast<uint8_t*>(at));
        vkUnmapMemory(ctx().device, slot.staging.memory);
    };
    auto fill = [&] { with_mapped([&](uint8_t* p) { std::memset(p, 0xAB, size); }); };
    auto kept_bytes = [&] {
        uint64_t kept = 0;
        with_mapped([&](uint8_t* p) { kept = uint64_t(std::count(p, p + size, uint8_t{0xAB})); });
        return kept;
    };
    const uint64_t ends = 2 * 4096;
    for (const uint64_t staged_first : {uint64_t{4096}, uint64_t{1}}) {
        fill();
        release_idle_staging(ctx(), slot, staged_first);
        for (uint32_t f = 0; f + 1 < kStagingIdleFrames; ++f)
            release_idle_staging(ctx(), slot, 0);
        EXPECT_FALSE(slot.staging_released) << staged_first;
        EXPECT_EQ(kept_bytes(), size) << staged_first;
        release_idle_staging(ctx(), slot, 0);
        EXPECT_TRUE(slot.staging_released) << staged_first;
        EXPECT_LE(kept_bytes(), ends) << staged_first;
    }
    destroy_renderer(r, ctx());
}

// A frame whose pass timings nobody reads reports no GPU times, and an older frame's copied
// stamps never stand for it; read again, the times return. It writes its stamps all the same
// where they hand the work over (a CPU device), and none elsewhere.
TEST_F(RendererTest, PassTimingsComeOnlyFromFramesWhoseTimingsAreRead) {
    ASSERT_TRUE(ctx().logiciel);
    auto made =
        create_renderer(ctx(), 64, 36, offscreen_display_format, RendererOptions{.stand_in_figures = true});
    ASSERT_TRUE(made.has_value()) << made.error().chain();
    Renderer& r = *made;
    auto target = rendu::create_render_target(ctx(), 64, 36, offscreen_display_format, false);
    ASSERT_TRUE(target.has_value()) << target.error().chain();
    SceneInput scene;
    scene.target = scene.eye + glm::vec3(1.0f, 0.0f, 0.0f);
    const bool timed = ctx().timestamp_period > 0.0f;
    struct Case {
        bool read, hand_over;
    };
    for (const Case c : {Case{true, false}, Case{false, false}, Case{true, false}, Case{false, true},
                         Case{true, true}, Case{false, true}}) {
        r.pass_timings = c.read;
        r.stamps_hand_over = c.hand_over;
        const bool written = c.read || c.hand_over;
        StreamingUpdate update;
        auto stats = render_offscreen(r, ctx(), *target, nullptr, update, scene);
        ASSERT_TRUE(stats.has_value()) << stats.error().chain();
        EXPECT_EQ(stats->gpu_ms.has_value(), c.read && timed) << c.read << c.hand_over;
        EXPECT_EQ(stats->gpu_passes.has_value(), c.read && timed) << c.read << c.hand_over;
        EXPECT_EQ(r.frames[0].timestamps_recorded, written && r.query_pool != VK_NULL_HANDLE)
            << c.read << c.hand_over;
        if (r.query_pool == VK_NULL_HANDLE) continue;
        // Each pass stamp's availability: all written, or none (the frame reset them).
        std::array<uint64_t, 2 * kTimestampsPerSlot> got{};
        const VkResult e = vkGetQueryPoolResults(
            ctx().device, r.query_pool, slot_first_query(0), kTimestampsPerSlot, sizeof got, got.data(), 16,
            VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WITH_AVAILABILITY_BIT);
        ASSERT_TRUE(e == VK_SUCCESS || e == VK_NOT_READY) << e;
        for (uint32_t k = 0; k < kTimestampsPerSlot; ++k)
            EXPECT_EQ(got[2 * k + 1] != 0, written) << "stamp " << k << " read " << c.read << c.hand_over;
    }
    // The slot's next frame copies nothing from a frame without stamps, nor stamps nobody reads.
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        r.pass_timings = c.read;
        r.frames[0].timings_copied = true;
        r.frames[0].timestamps_recorded = c.hand_over;
        copy_slot_timestamps(r, VK_NULL_HANDLE, 0);
        EXPECT_FALSE(r.frames[0].timings_copied) << c.read;
    }
    rendu::destroy_render_target(ctx(), *target);
    destroy_renderer(r, ctx());
}

// A streamed Islands world seen from above its spawn: sky over land, on lavapipe with validation.
TEST_F(RendererTest, OffscreenFrameOfAStreamedIslandsWorld) {
    constexpr uint32_t kW = kIslandsW, kH = kIslandsH;
    IslandsShot shot;
    shoot_streamed_islands(shot);
    if (HasFatalFailure()) return;
    const std::vector<uint8_t>& px = shot.px;
    const std::vector<float>& depth = shot.depth;

    const auto dir = std::filesystem::temp_directory_path() / "mf_renderer_test";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(write_png(dir / "islands.png", kW, kH, px.data()));
    if (const char* out = std::getenv("MF_RENDER_PNG")) {
        EXPECT_TRUE(write_png(out, kW, kH, px.data()));
    }

    // Sky above: bright and bluish, at infinite depth.
    const Rgb top = mean_rows(px, kW, 0, kH / 8);
    EXPECT_GT(top.b, 120.0) << top.r << " " << top.g << " " << top.b;
    EXPECT_GE(top.b, top.r);
    EXPECT_EQ(depth[kW / 2], 0.0f);
    // Land below: something drew there, nearer than the sky, and it is not sky-coloured.
    const Rgb bottom = mean_rows(px, kW, kH - kH / 8, kH);
    EXPECT_GT(depth[size_t(kH - 2) * kW + kW / 2], 0.0f);
    const double diff = std::abs(top.r - bottom.r) + std::abs(top.g - bottom.g) + std::abs(top.b - bottom.b);
    EXPECT_GT(diff, 30.0) << "bottom " << bottom.r << " " << bottom.g << " " << bottom.b;
}

// Handing the work recorded so far to the rasterisers in the middle of the scene's passes changes
// no pixel and no depth, though each hand-over ends a batch of tiles mid pass and the next one
// carries on from what it left: never, after every draw until the slot's hand-over queries run
// out, or every few thousand triangles. The pass timestamps still come in their write order, the hand-overs
// in theirs, all after the shadow maps and before the scene's end, and the validation layer sees no query
// written twice.
TEST_F(RendererTest, HandingTheWorkOverMidPassChangesNoPixel) {
    if (ctx().timestamp_period <= 0.0f) GTEST_SKIP() << "no timestamps, no hand-overs";
    IslandsShot never;
    shoot_streamed_islands(never, 0);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(never.hand_over_ticks.empty());
    expect_stamps_in_write_order(never);
    for (const uint64_t every : {uint64_t{1}, uint64_t{3'000}}) {
        IslandsShot shot;
        shoot_streamed_islands(shot, every);
        if (HasFatalFailure()) return;
        if (every == 1) EXPECT_EQ(shot.hand_over_ticks.size(), kHandOversPerSlot) << "a draw each";
        EXPECT_GE(shot.hand_over_ticks.size(), 1u) << every;
        for (size_t k = 0; k < shot.hand_over_ticks.size(); ++k) {
            if (k > 0) EXPECT_LE(shot.hand_over_ticks[k - 1], shot.hand_over_ticks[k]) << every << " " << k;
            EXPECT_GE(shot.hand_over_ticks[k], shot.ticks[3]) << every << " " << k;  // after the shadow maps
            EXPECT_LE(shot.hand_over_ticks[k], shot.ticks[10])
                << every << " " << k;  // before the scene's end
        }
        EXPECT_EQ(differing_pixels(never, shot), 0u) << every;
        EXPECT_EQ(never.depth, shot.depth) << every;
        expect_stamps_in_write_order(shot);
    }
}

// A CPU device's scene pass, the sky drawn before the terrain and the grass right after it, shows
// the same pixels and depths as the usual one (the grass after the far land and the sky after the
// grass), and the frame's stamps come in the order that each way writes them: the sky's follows
// the shadow maps' and precedes the terrain's, the grass's follows the terrain's and precedes the
// models'.
TEST_F(RendererTest, TheSkyFirstAndTheGrassEarlyChangeNoPixel) {
    IslandsShot last, first;
    shoot_streamed_islands(last, {}, ScenePassOrder{});
    if (HasFatalFailure()) return;
    shoot_streamed_islands(first, {}, ScenePassOrder{.sky_first = true, .grass_early = true});
    if (HasFatalFailure()) return;
    EXPECT_EQ(last.order, ScenePassOrder{});
    EXPECT_EQ(first.order, (ScenePassOrder{.sky_first = true, .grass_early = true}));
    EXPECT_EQ(differing_pixels(last, first), 0u);
    EXPECT_EQ(last.depth, first.depth);
    // The sky covers the top of the picture and the meadow lies in it: both were drawn either way.
    EXPECT_EQ(first.depth[kIslandsW / 2], 0.0f);
    ASSERT_TRUE(last.last && first.last);
    EXPECT_GT(last.last->meadow_blades, 0u);
    EXPECT_EQ(first.last->meadow_blades, last.last->meadow_blades);
    if (ctx().timestamp_period <= 0.0f) return;
    EXPECT_LE(first.ticks[3], first.ticks[9]);
    EXPECT_LE(first.ticks[9], first.ticks[4]);
    EXPECT_LE(first.ticks[4], first.ticks[8]);
    EXPECT_LE(first.ticks[8], first.ticks[6]);
    EXPECT_LE(last.ticks[5], last.ticks[8]);
    EXPECT_LE(last.ticks[8], last.ticks[9]);
    expect_stamps_in_write_order(last);
    expect_stamps_in_write_order(first);
}

// The world and its picture are the same on every run: a second world of the seed, streamed and
// drawn again, gives the same bytes, however its background bakes and tile builds were timed.
TEST_F(RendererTest, AStreamedIslandsWorldGivesThePictureOfEveryRun) {
    IslandsShot first, second;
    shoot_streamed_islands(first);
    if (HasFatalFailure()) return;
    shoot_streamed_islands(second);
    if (HasFatalFailure()) return;
    EXPECT_EQ(differing_pixels(first, second), 0u);
    EXPECT_EQ(first.depth, second.depth);
}

// One picture however many workers stream the world and bake its far terrain: twice on one worker
// and twice on eight, each from empty caches, so that the seed's tables and the far tiles are made
// anew by whichever job comes first.
TEST_F(RendererTest, AStreamedIslandsWorldGivesOnePictureOnOneWorkerOrEight) {
    std::vector<IslandsShot> shots;
    for (const uint64_t workers : {1, 1, 8, 8}) {
        world::clear_seed_caches();
        world::clear_far_tile_table();
        world::register_world_kind(424242, world::WorldKind::Islands);
        world::set_far_worker_count(workers);
        shoot_streamed_islands(shots.emplace_back(), {}, {}, workers);
        world::set_far_worker_count(0);
        if (HasFatalFailure()) return;
    }
    for (size_t k = 1; k < shots.size(); ++k) {
        EXPECT_EQ(differing_pixels(shots[0], shots[k]), 0u) << "shot " << k;
        EXPECT_EQ(shots[0].depth, shots[k].depth) << "shot " << k;
    }
}

// A new size replaces only the scene targets of both slots; frames at the new size still record
// cleanly (the descriptor sets point at the new targets), and unchanged values change nothing.
TEST_F(RendererTest, RebuildForANewSizeKeepsShadowMapsAndRewritesDescriptors) {
    auto made =
        create_renderer(ctx(), 64, 36, offscreen_display_format, RendererOptions{.stand_in_figures = true});
    ASSERT_TRUE(made.has_value()) << made.error().chain();
    Renderer& r = *made;
    r.view = world::view_range_of(5);  // the offscreen pictures' view
    // Lavapipe is a CPU device: both shadow maps are 640 x 640.
    EXPECT_TRUE(ctx().logiciel);
    EXPECT_EQ(r.frames[0].near_shadow.width, 640u);
    EXPECT_EQ(r.far_shadow.height, 640u);
    EXPECT_EQ(r.near_still_shadow.width, 640u);
    // Its rasterisers get the first terrain chunks while the rest of the frame is recorded and the
    // work before each pass stamp, read or not; a target this small draws the sky first, and the
    // grass follows the near terrain.
    EXPECT_GT(r.hand_over_triangles, 0u);
    EXPECT_TRUE(r.stamps_hand_over);
    EXPECT_TRUE(sky_goes_first(r));
    EXPECT_TRUE(r.grass_after_terrain);
    EXPECT_EQ(r.wave_mode, 0.0f);
    EXPECT_EQ(r.query_pool != VK_NULL_HANDLE, ctx().timestamp_period > 0.0f);
    // Until the first bake the far map is a zeroed 1 x 1 image of two 16-bit layers, generation 0,
    // that no frame slot holds yet.
    constexpr uint64_t kNone = ~uint64_t{0};
    EXPECT_NE(r.far_map.image.view, VK_NULL_HANDLE);
    EXPECT_EQ(r.far_map.image.edge, 1u);
    EXPECT_EQ(r.far_map.image.layers, 2u);
    EXPECT_FALSE(r.far_map.image.eight_bit);
    EXPECT_EQ(r.far_map.generation, 0u);
    EXPECT_EQ(r.far_map.bound, (std::array<uint64_t, 2>{kNone, kNone}));
    EXPECT_EQ(far_map_uniforms(r.far_map, 100.0f), (std::array<float, 8>{}));

    const VkImage old_color = r.scene_color.image;
    const VkImage old_shadow = r.frames[1].near_shadow.image;
    const VkPipeline old_terrain = r.pipelines.terrain;
    ASSERT_TRUE(rebuild_world_gpu(r, ctx(), 64, 36, offscreen_display_format).has_value());
    EXPECT_EQ(r.scene_color.image, old_color);

    // The sky goes first up to 640 x 480; at 960 x 540 shading all of it no longer pays.
    ASSERT_TRUE(rebuild_world_gpu(r, ctx(), 640, 480, offscreen_display_format).has_value());
    EXPECT_TRUE(sky_goes_first(r));
    ASSERT_TRUE(rebuild_world_gpu(r, ctx(), 960, 540, offscreen_display_format).has_value());
    EXPECT_FALSE(sky_goes_first(r));

    ASSERT_TRUE(rebuild_world_gpu(r, ctx(), 96, 54, offscreen_display_format).has_value());
    EXPECT_EQ(r.width, 96u);
    EXPECT_EQ(r.height, 54u);
    EXPECT_EQ(r.scene_color.width, 96u);
    EXPECT_EQ(r.scene_depth.height, 54u);
    EXPECT_EQ(r.depth_copy.width, 96u);
    EXPECT_EQ(r.frames[1].near_shadow.image, old_shadow);
    EXPECT_EQ(r.pipelines.terrain, old_terrain);

    auto target = rendu::create_render_target(ctx(), 96, 54, offscreen_display_format, false);
    ASSERT_TRUE(target.has_value());
    // A far-terrain horizon mesh of one quad ahead of the camera is drawn by the horizon pass.
    StreamingUpdate with_horizon;
    world::HorizonMesh horizon;
    for (auto [y, z] : {std::pair{60.0f, -50.0f}, {60.0f, 50.0f}, {100.0f, 50.0f}, {100.0f, -50.0f}})
        horizon.vertices.push_back(world::MeshVertex{400.0f, y, z, -1, 0, 0, 0, 0, 1, 1.0f});
    horizon.indices = {0, 1, 2, 0, 2, 3};
    with_horizon.horizon = horizon;
    SceneInput scene;
    scene.eye = glm::vec3(0.0f, 80.0f, 0.0f);
    scene.target = glm::vec3(1.0f, 80.0f, 0.0f);
    auto stats = render_offscreen(r, ctx(), *target, nullptr, with_horizon, scene);
    ASSERT_TRUE(stats.has_value()) << stats.error().chain();
    EXPECT_EQ(stats->visible_chunks, 0u);
    EXPECT_EQ(stats->upload.meshes, 0u);
    EXPECT_EQ(stats->horizon_triangles, 2u);
    EXPECT_GT(stats->upload.horizon_bytes, 0u);
    // The far-map record: the placeholder image (one level of two layers, no bake taken yet) and
    // the drawn horizon mesh.
    EXPECT_EQ(stats->far_map.vertices, 4u);
    EXPECT_EQ(stats->far_map.cards, 0u);
    EXPECT_EQ(stats->far_map.uploads, 0u);
    EXPECT_EQ(stats->far_map.gpu_bytes, r.far_map.image.memory_size);
    EXPECT_GT(stats->far_map.gpu_bytes, 0u);
    // The frame's slot now holds the placeholder; the other slot not yet.
    EXPECT_EQ(std::count(r.far_map.bound.begin(), r.far_map.bound.end(), 0u), 1);
    EXPECT_EQ(std::count(r.far_map.bound.begin(), r.far_map.bound.end(), kNone), 1);
    StreamingUpdate empty;
    EXPECT_TRUE(stats->shadow_updated);
    // The same view again: both shadow matrices are cached, so no shadow pass is recorded.
    auto again = render_offscreen(r, ctx(), *target, nullptr, empty, scene);
    ASSERT_TRUE(again.has_value()) << again.error().chain();
    EXPECT_FALSE(again->shadow_updated);
    EXPECT_LT(again->pipeline_binds, stats->pipeline_binds);

    vkDestroyImageView(ctx().device, target->view, nullptr);
    vkDestroyImage(ctx().device, target->image, nullptr);
    rendu::free_device_memory(ctx(), target->memory);
    destroy_renderer(r, ctx());
}

// The home world's map picture: the zeroed placeholder until a bake is offered, then the bake's
// mip chain; each slot rewrites its descriptor once per image, and the replaced image is released
// only after both slots have moved on. A bake already offered, or one whose levels do not add up
// to its size, is not taken.
TEST_F(RendererTest, PlanetPictureFollowsTheBakes) {
    auto made =
        create_renderer(ctx(), 32, 18, offscreen_display_format, RendererOptions{.stand_in_figures = true});
    ASSERT_TRUE(made.has_value()) << made.error().chain();
    Renderer& r = *made;
    r.view = world::view_range_of(5);  // the offscreen pictures' view
    PlanetImages& p = r.planet_images;
    EXPECT_EQ(p.image.edge, 1u);
    EXPECT_EQ(p.generation, 0u);
    EXPECT_EQ(p.binding, planet_image_binding);

    std::vector<rendu::Tampon> release;
    auto record = [&](uint32_t slot) {
        auto ran = rendu::run_one_time_commands(ctx(), [&](VkCommandBuffer cmd) {
            auto up = upload_planet_textures(p, ctx(), cmd, slot, r.frames[slot].descriptor_set, release);
            ASSERT_TRUE(up.has_value()) << up.error().chain();
        });
        ASSERT_TRUE(ran.has_value()) << ran.error().chain();
    };
    auto bake_of = [](uint32_t size, size_t bytes) {
        auto b = std::make_shared<world::PlanetBake>();
        b->size = size;
        b->mips.assign(bytes, 0x40);
        return std::shared_ptr<const world::PlanetBake>(b);
    };
    record(0);
    record(1);
    EXPECT_EQ(p.bound, (std::array<uint64_t, 2>{0, 0}));
    EXPECT_TRUE(release.empty());

    const auto first = bake_of(512, 1'398'100);
    offer_planet_bake(p, first);
    record(0);
    EXPECT_EQ(p.bakes_taken, 1u);
    EXPECT_EQ(p.generation, 1u);
    EXPECT_EQ(p.image.edge, 512u);
    EXPECT_EQ(p.mip_count, 10u);
    ASSERT_EQ(release.size(), 1u);
    EXPECT_GE(release.back().size, 1'398'100u);
    EXPECT_EQ(p.bound, (std::array<uint64_t, 2>{1, 0}));
    ASSERT_EQ(p.retired.size(), 1u) << "slot 1 may still read the placeholder";
    record(1);
    EXPECT_EQ(p.bound, (std::array<uint64_t, 2>{1, 1}));
    EXPECT_TRUE(p.retired.empty());

    // The same bake offered again, and a bake short of its smallest levels, change nothing.
    offer_planet_bake(p, first);
    offer_planet_bake(p, bake_of(4, 16 * 4 + 4 * 4));
    record(0);
    EXPECT_EQ(p.bakes_taken, 1u);
    EXPECT_EQ(p.generation, 1u);

    // A second bake replaces the first in the frame that takes it; each slot rewrites once.
    offer_planet_bake(p, bake_of(4, (16 + 4 + 1) * 4));
    record(1);
    EXPECT_EQ(p.generation, 2u);
    EXPECT_EQ(p.mip_count, 3u);
    EXPECT_EQ(p.bound, (std::array<uint64_t, 2>{1, 2}));
    EXPECT_EQ(p.retired.size(), 1u);
    record(0);
    EXPECT_EQ(p.bound, (std::array<uint64_t, 2>{2, 2}));
    EXPECT_TRUE(p.retired.empty());
    for (const rendu::Tampon& b : release)
        rendu::destroy_buffer(b, ctx());
    destroy_renderer(r, ctx());
}

// A slab floating over a floor in the afternoon sun: the floor where the slab's shadow falls is
// darker than the floor as far off on the sun's side.
TEST_F(RendererTest, APartShadesTheFloorWhereItsShadowFalls) {
    constexpr uint32_t kW = 160, kH = 160;
    make_offscreen(kW, kH, RendererOptions{.stand_in_figures = true});
    ASSERT_TRUE(ready_);
    Renderer& r = *r_;
    const uint64_t color_bytes = uint64_t(kW) * kH * target_.bytes_per_pixel;

    // Unit-cube parts, far from any chunk: a floor 30 x 30 at y 0 and a 3 x 3 slab 4 above it.
    const auto box = [](glm::vec3 centre, glm::vec3 size) {
        models::PosedPart p;
        p.model = glm::scale(glm::translate(glm::mat4(1.0f), centre), size);
        p.packed_material = 1;
        p.shape = 0;
        return p;
    };
    SceneInput scene;
    scene.parts = {box({0.0f, -0.1f, 0.0f}, {30.0f, 0.2f, 30.0f}),
                   box({0.0f, 4.0f, 0.0f}, {3.0f, 0.2f, 3.0f})};
    scene.day_clock = 300.0f;
    const glm::vec3 sun = raw_sun_direction(scene.day_clock);
    ASSERT_GT(sun.y, 0.5f);
    // The slab's shadow on the floor, and a floor point as far off toward the sun.
    const glm::vec3 reach = 3.9f / sun.y * glm::vec3(sun.x, 0.0f, sun.z);
    const glm::vec3 shaded = -reach, lit = reach;
    scene.eye = glm::vec3(0.0f, 9.0f, 0.0f) + 0.8f * glm::vec3(-sun.z, 0.0f, sun.x);
    scene.target = glm::vec3(0.0f, 0.0f, 0.0f);
    scene.fov_y = 1.4f;
    StreamingUpdate none;
    for (int frame = 0; frame < 4; ++frame) {
        scene.now = frame * 0.016;
        auto stats = render_offscreen(r, ctx(), target_, &readback_, none, scene);
        ASSERT_TRUE(stats.has_value()) << stats.error().chain();
    }
    // Each frame leaves the size of its pixels for the trees' detail levels.
    EXPECT_FLOAT_EQ(world::tree_pixel_angle(), 2.0f * std::tan(0.7f) / float(kH));
    auto bytes = rendu::read_buffer_bytes(readback_, ctx(), color_bytes);
    ASSERT_TRUE(bytes.has_value());
    const std::vector<uint8_t> px(bytes->begin(), bytes->begin() + color_bytes);
    const auto dir = std::filesystem::temp_directory_path() / "mf_renderer_test";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(write_png(dir / "part_shadow.png", kW, kH, px.data()));

    // The mean red of the 5 x 5 pixels around a floor point's place on the screen: the shade takes
    // the sun's warm light away and leaves the bluish sky.
    const glm::mat4 view_projection =
        camera_projection(scene.fov_y, kW, kH) * camera_view(scene.eye, scene.target);
    const auto brightness = [&](glm::vec3 p) {
        const glm::vec4 c = view_projection * glm::vec4(p, 1.0f);
        const int32_t x = int32_t((c.x / c.w * 0.5f + 0.5f) * float(kW));
        const int32_t y = int32_t((c.y / c.w * 0.5f + 0.5f) * float(kH));
        EXPECT_TRUE(x >= 2 && x < int32_t(kW) - 2 && y >= 2 && y < int32_t(kH) - 2) << x << ", " << y;
        double sum = 0.0;
        for (int32_t dy = -2; dy <= 2; ++dy)
            for (int32_t dx = -2; dx <= 2; ++dx) {
                const size_t i = (size_t(std::clamp(y + dy, 0, int32_t(kH) - 1)) * kW +
                                  size_t(std::clamp(x + dx, 0, int32_t(kW) - 1))) *
                                 4;
                sum += double(px[i]);
            }
        return sum / 25.0;
    };
    const double in_shadow = brightness(shaded), in_sun = brightness(lit);
    EXPECT_GT(in_sun, 60.0);
    EXPECT_LT(in_shadow, 0.9 * in_sun) << "shadow " << in_shadow << ", sun " << in_sun;
}

// The Moon at night through a narrow view: grey cratered rock until its relief map is on the
// device, then the map's colours; a map with a slope facing away from the sun shades the globe.
TEST_F(RendererTest, TheMoonWearsItsReliefMapOnceItIsUploaded) {
    constexpr uint32_t kW = 96, kH = 96;
    make_offscreen(kW, kH, RendererOptions{.stand_in_figures = true});
    ASSERT_TRUE(ready_);
    Renderer& r = *r_;
    SceneInput scene;
    scene.day_clock = 0.0f;
    while (raw_sun_direction(scene.day_clock).y > -0.6f && scene.day_clock < 2000.0f)
        scene.day_clock += 5.0f;
    ASSERT_LT(raw_sun_direction(scene.day_clock).y, -0.6f);
    const glm::vec3 moon = moon_direction(raw_sun_direction(scene.day_clock));
    scene.eye = {0.0f, 200.0f, 0.0f};
    scene.target = scene.eye + moon;
    scene.fov_y = 0.2f;  // the disc (0.06 rad across) fills about a third of the view
    const auto picture = [&] {
        StreamingUpdate none;
        for (int frame = 0; frame < 3; ++frame) {
            scene.now = frame * 0.016;
            auto stats = render_offscreen(r, ctx(), target_, &readback_, none, scene);
            EXPECT_TRUE(stats.has_value()) << stats.error().chain();
        }
        auto bytes = rendu::read_buffer_bytes(readback_, ctx(), uint64_t(kW) * kH * 4);
        EXPECT_TRUE(bytes.has_value());
        // The mean colour of the 9 x 9 pixels at the disc's centre.
        std::array<double, 3> mean{};
        for (uint32_t y = kH / 2 - 4; y <= kH / 2 + 4; ++y)
            for (uint32_t x = kW / 2 - 4; x <= kW / 2 + 4; ++x)
                for (size_t c = 0; c < 3; ++c)
                    mean[c] += double((*bytes)[(size_t(y) * kW + x) * 4 + c]) / 81.0;
        return mean;
    };
    // A 4 x 4 map of one colour; `slope` raises the heights along x by that many levels a texel.
    const auto relief = [](int slope) {
        auto m = std::make_shared<world::BodyRelief>();
        m->size = 4;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                for (const int v : {200, 70, 40, 64 + slope * c})
                    m->pixels.push_back(uint8_t(v));
        m->mips = world::body_relief_mips(m->pixels, 4);
        return std::shared_ptr<const world::BodyRelief>(m);
    };
    const auto rock = picture();
    EXPECT_NEAR(rock[0], rock[2], 0.2 * rock[0] + 2.0) << "grey rock before the map";
    EXPECT_GT(rock[0], 20.0);
    offer_body_relief(r.body_relief, relief(0));
    const auto flat = picture();
    EXPECT_EQ(r.body_relief.generation, 1u);
    EXPECT_GT(flat[0], 2.0 * flat[2]) << flat[0] << " " << flat[1] << " " << flat[2];
    EXPECT_GT(flat[0], 20.0);
    // Slopes change the light the globe takes.
    offer_body_relief(r.body_relief, relief(20));
    const auto sloped = picture();
    EXPECT_EQ(r.body_relief.generation, 2u);
    EXPECT_GT(std::abs(sloped[0] - flat[0]), 3.0) << flat[0] << " " << sloped[0];
}

// Hell's sky clock stands at midnight, yet Hell has no night sky: where the roof is out of sight
// the sky is a dark red haze with no stars and no Moon, while the overworld at the same clock
// shows both.
TEST_F(RendererTest, HellShowsNoNightSky) {
    constexpr uint32_t kW = 96, kH = 96;
    make_offscreen(kW, kH, RendererOptions{.stand_in_figures = true});
    ASSERT_TRUE(ready_);
    Renderer& r = *r_;
    const float midnight = played_world_sky(10, 0.0, {}).clock;
    ASSERT_LT(raw_sun_direction(midnight).y, -0.6f);
    struct Sky {
        std::array<double, 3> mean{};
        int brightest = 0;
    };
    const auto picture = [&](uint8_t dimension, const glm::vec3& look, float fov) {
        SceneInput scene;
        scene.day_clock = midnight;
        scene.world.dimension = dimension;
        scene.eye = {0.0f, 200.0f, 0.0f};
        scene.target = scene.eye + look;
        scene.fov_y = fov;
        StreamingUpdate none;
        for (int frame = 0; frame < 3; ++frame) {
            scene.now = frame * 0.016;
            auto stats = render_offscreen(r, ctx(), target_, &readback_, none, scene);
            EXPECT_TRUE(stats.has_value()) << stats.error().chain();
        }
        auto bytes = rendu::read_buffer_bytes(readback_, ctx(), uint64_t(kW) * kH * 4);
        EXPECT_TRUE(bytes.has_value());
        Sky out;
        for (size_t p = 0; p < size_t(kW) * kH; ++p)
            for (size_t c = 0; c < 3; ++c) {
                const int v = int((*bytes)[p * 4 + c]);
                out.mean[c] += double(v) / double(kW * kH);
                out.brightest = std::max(out.brightest, v);
            }
        return out;
    };
    const glm::vec3 moon = moon_direction(raw_sun_direction(midnight));
    const glm::vec3 up = glm::normalize(glm::vec3(0.1f, 1.0f, 0.05f));
    const Sky home_moon = picture(8, moon, 0.2f);
    const Sky home_up = picture(8, up, 1.2f);
    EXPECT_GT(home_moon.mean[0], 20.0) << "the Moon fills the narrow view at home";
    EXPECT_GT(home_up.brightest, 3 * int(home_up.mean[1]) + 20) << "stars at home";
    // The haze glows red toward the horizon and darkens overhead.
    const Sky hell_up = picture(9, up, 1.2f);
    const Sky hell_level = picture(9, glm::vec3(1.0f, 0.0f, 0.0f), 0.4f);
    EXPECT_GT(hell_level.mean[0], hell_up.mean[0] + 5.0) << hell_level.mean[0] << " " << hell_up.mean[0];
    for (const Sky& hell : {picture(9, moon, 0.2f), hell_up, hell_level}) {
        // Nothing stands out of the haze: no star, no lit disc.
        EXPECT_LT(hell.brightest, 1.3 * hell.mean[0] + 8.0) << hell.brightest << " " << hell.mean[0];
        EXPECT_GT(hell.mean[0], 1.5 * hell.mean[2] + 0.5) << hell.mean[0] << " " << hell.mean[2];
    }
}

// The rainbow rings the point opposite the sun, red outside and violet inside, with the weather's
// rainbow strength, and only while the sun is up: in the morning it shows, at night (when the
// point opposite the sun stands high in the sky) it does not, whatever the strength.
TEST_F(RendererTest, ARainbowShowsOppositeTheSunOnlyByDay) {
    constexpr uint32_t kW = 64, kH = 96;
    make_offscreen(kW, kH, RendererOptions{.stand_in_figures = true});
    ASSERT_TRUE(ready_);
    Renderer& r = *r_;
    struct Case {
        const char* name;
        float clock;
        bool shows;
    };
    const Case cases[] = {{"morning", 1035.0f, true}, {"night", 570.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const glm::vec3 anti = -raw_sun_direction(c.clock);
        ASSERT_EQ(c.shows, anti.y < -0.2f) << anti.y;
        // The ray `deg` degrees from the point opposite the sun, turned toward the zenith.
        const glm::vec3 up = glm::normalize(glm::vec3(0.0f, 1.0f, 0.0f) - anti.y * anti);
        const auto ray = [&](float deg) {
            const float a = glm::radians(deg);
            return std::cos(a) * anti + std::sin(a) * up;
        };
        SceneInput scene;
        scene.day_clock = c.clock;
        scene.eye = {0.0f, 300.0f, 0.0f};
        scene.target = scene.eye + ray(41.5f);
        scene.fov_y = glm::radians(12.0f);
        const auto picture = [&](float strength) {
            WeatherBlock block{};
            block.magic.y = strength;
            set_renderer_block(r, std::as_bytes(std::span(&block, 1)));
            StreamingUpdate none;
            for (int frame = 0; frame < 3; ++frame) {
                scene.now = frame * 0.016;
                auto stats = render_offscreen(r, ctx(), target_, &readback_, none, scene);
                EXPECT_TRUE(stats.has_value()) << stats.error().chain();
            }
            auto bytes = rendu::read_buffer_bytes(readback_, ctx(), uint64_t(kW) * kH * 4);
            EXPECT_TRUE(bytes.has_value());
            return bytes.value_or(std::vector<uint8_t>(size_t(kW) * kH * 4));
        };
        const std::vector<uint8_t> plain = picture(0.0f), bow = picture(1.0f);
        // The mean gain of one channel over the 9 pixels across the screen's centre column at the
        // place of the ray `deg` degrees out.
        const glm::mat4 view_projection =
            camera_projection(scene.fov_y, kW, kH) * camera_view(scene.eye, scene.target);
        const auto gain = [&](float deg, size_t channel) {
            const glm::vec4 p = view_projection * glm::vec4(scene.eye + 100.0f * ray(deg), 1.0f);
            const int32_t y = int32_t((p.y / p.w * 0.5f + 0.5f) * float(kH));
            EXPECT_TRUE(y >= 0 && y < int32_t(kH)) << y;
            double sum = 0.0;
            for (uint32_t x = kW / 2 - 4; x <= kW / 2 + 4; ++x) {
                const size_t i = (size_t(std::clamp(y, 0, int32_t(kH) - 1)) * kW + x) * 4 + channel;
                sum += double(bow[i]) - double(plain[i]);
            }
            return sum / 9.0;
        };
        if (c.shows) {
            EXPECT_GT(gain(42.8f, 0), 10.0) << "red outside";
            EXPECT_GT(gain(41.4f, 1), 5.0) << "green between";
            EXPECT_GT(gain(40.4f, 2), 1.5) << "violet inside";
            EXPECT_GT(gain(42.8f, 0), gain(40.4f, 0) + 8.0);
            EXPECT_GT(gain(40.4f, 2), gain(42.8f, 2) + 1.5);
            // Off the band the sky is as before.
            for (const float off : {38.5f, 44.5f})
                EXPECT_LT(std::abs(gain(off, 0)) + std::abs(gain(off, 1)) + std::abs(gain(off, 2)), 1.0)
                    << off;
        } else {
            for (const float deg : {40.3f, 41.5f, 42.5f})
                for (const size_t channel : {0u, 1u, 2u})
                    EXPECT_LT(std::abs(gain(deg, channel)), 1.0) << deg << " " << channel;
        }
    }
}

TEST(FarMapSampler, AnisotropyOnlyOnAGpuThatOffersIt) {
    EXPECT_EQ(far_map_anisotropy(true, false), 8.0f);
    EXPECT_EQ(far_map_anisotropy(true, true), 1.0f);  // a CPU device
    EXPECT_EQ(far_map_anisotropy(false, false), 1.0f);
}

TEST(SkyOverride, SettersClampTheWeatherAndKeepTheBlock) {
    Renderer r;
    set_sky_override(r, 275.5f, {-0.5f, 0.5f, 1.5f, 1.0f});
    const FrameSettings on = frame_settings(r, 0, true);
    EXPECT_EQ(on.sky.enabled, 1u);
    EXPECT_EQ(on.sky.clock, 275.5f);
    EXPECT_EQ(on.sky.weather, (std::array<float, 4>{0.0f, 0.5f, 1.0f, 1.0f}));
    clear_sky_override(r);
    EXPECT_EQ(frame_settings(r, 0, true).sky.enabled, 0u);

    // Each replacement of the sky-effects block is a new generation, an empty one too.
    const uint64_t g = r.sky_effects_generation;
    std::vector<std::byte> bytes(65647, std::byte{3});
    set_renderer_block(r, bytes);
    EXPECT_EQ(r.sky_effects, bytes);
    EXPECT_EQ(r.sky_effects_generation, g + 1);
    set_renderer_block(r, {});
    EXPECT_TRUE(r.sky_effects.empty());
    EXPECT_EQ(r.sky_effects_generation, g + 2);
    // A slot has taken no block yet.
    EXPECT_NE(FrameResources{}.sky_effects_generation, r.sky_effects_generation);
}

TEST(SkyOverride, PlayedWorldsByKind) {
    const std::array<float, 4> rain{0.9f, 0.6f, 0.1f, 0.0f};
    const std::array<float, 4> calm{};
    struct Case {
        uint8_t kind;
        double minutes;
        float clock;
        std::array<float, 4> weather;
    };
    const Case cases[] = {
        {10, 360.0, 708.0f, calm},  // Hell keeps its clock whatever the hour
        {10, 0.0, 708.0f, calm},   {11, 360.0, 275.0f, calm}, {3, 720.0, 550.0f, calm},
        {8, 1080.0, 825.0f, rain}, {9, 0.0, 0.0f, rain},
    };
    for (const Case& c : cases) {
        const SkyOverride sky = played_world_sky(c.kind, c.minutes, rain);
        EXPECT_EQ(sky.enabled, 1u) << int(c.kind);
        EXPECT_EQ(sky.clock, c.clock) << int(c.kind);
        EXPECT_EQ(sky.weather, c.weather) << int(c.kind);
    }
    // One clock: the sky record's noon, as the frame routine passes it, puts the sun at its height
    // and its midnight puts it lowest.
    const float noon = played_world_sky(8, sky::solar_for_clock(720.0), calm).clock;
    const float midnight = played_world_sky(8, sky::solar_for_clock(0.0), calm).clock;
    EXPECT_GT(raw_sun_direction(noon).y, 0.999f * raw_sun_direction(158.0f).y);
    EXPECT_LT(raw_sun_direction(midnight).y, 0.999f * raw_sun_direction(708.0f).y);
}

}  // namespace
}  // namespace mf::gpu
