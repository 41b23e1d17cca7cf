// The probe's shared streaming and view helpers: the settle loop, the seabed search and the
// instance filter.
#include <gtest/gtest.h>

#include <cmath>

#include "probe/shared/settle.h"
#include "probe/shared/view.h"

namespace mf::probe {
namespace {

// A settle loop over a scripted world: it turns idle after `idle_after` pumps (never when 0);
// the clock reads `seconds_at(pump count)`.
struct Script {
    int idle_after = 0;
    std::function<uint64_t(int)> seconds_at;
    int pumps = 0;
    int pauses = 0;
};

Result<gpu::StreamingUpdate> settle(Script& s) {
    SettleSteps steps;
    steps.pump = [&] {
        ++s.pumps;
        gpu::StreamingUpdate u;
        u.meshes.resize(1);
        u.meshes.back().key = {s.pumps, 0};
        return u;
    };
    steps.idle = [&] { return s.idle_after != 0 && s.pumps >= s.idle_after; };
    steps.elapsed_seconds = [&] { return s.seconds_at(s.pumps); };
    steps.pause = [&] { ++s.pauses; };
    return settle_streaming(steps);
}

TEST(SettleStreaming, GathersEveryPumpUntilIdleAndTimesOutAfter64WholeSeconds) {
    // Idle after the first pump: that pump's chunks, no pause.
    Script first{1, [](int) { return uint64_t{0}; }};
    auto one = settle(first);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->meshes.size(), 1u);
    EXPECT_EQ(first.pauses, 0);

    // Idle on the third pump: all three pumps' chunks, in order.
    Script third{3, [](int) { return uint64_t{1}; }};
    auto three = settle(third);
    ASSERT_TRUE(three.has_value());
    ASSERT_EQ(three->meshes.size(), 3u);
    EXPECT_EQ(three->meshes[2].key, (world::ChunkKey{3, 0}));
    EXPECT_EQ(third.pauses, 2);

    // Never idle: 64 whole seconds still pump, 65 fails at once.
    Script never{0, [](int pumps) { return pumps < 5 ? uint64_t{64} : uint64_t{65}; }};
    auto timed_out = settle(never);
    ASSERT_FALSE(timed_out.has_value());
    EXPECT_EQ(timed_out.error().message(), "Habitat streaming timed out");
    EXPECT_EQ(never.pumps, 5);

    // Idle on the pump that also reaches the limit: idleness is asked first.
    Script last{5, [](int pumps) { return pumps < 5 ? uint64_t{10} : uint64_t{70}; }};
    EXPECT_TRUE(settle(last).has_value());
}

// A wait fails only once its world has held still for the whole limit: a slow world that keeps
// moving never does, however long it takes.
TEST(ProgressGuard, StallsOnlyAfterTheLimitWithoutAChange) {
    using namespace std::chrono_literals;
    struct Step {
        int at_s;
        uint64_t loaded;
        bool stalled;
    };
    const ProgressGuard::Clock::time_point t0{};
    const Step steps[] = {
        {0, 0, false},    // the first call starts the clock
        {29, 0, false},   // still within the limit
        {30, 0, true},    // the limit reached without a change
        {31, 1, false},   // a chunk arrives: the clock starts again
        {60, 1, false},   // 29 s since the change
        {61, 1, true},    // 30 s since the change
        {200, 2, false},  // far past any total limit, but moving
    };
    ProgressGuard guard(30s);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at_s);
        world::StreamCounts counts;
        counts.loaded = s.loaded;
        EXPECT_EQ(guard.stalled(streaming_mark(counts), t0 + std::chrono::seconds(s.at_s)), s.stalled);
    }
    // Each count is progress on its own: a chunk started, queued, or an upload leaving the queue.
    world::StreamCounts counts;
    const std::array<uint64_t, 4> base = streaming_mark(counts, 5);
    counts.in_flight = 1;
    EXPECT_NE(streaming_mark(counts, 5), base);
    counts = {};
    counts.queued = 1;
    EXPECT_NE(streaming_mark(counts, 5), base);
    EXPECT_NE(streaming_mark({}, 4), base);
}

// The light-field settle over a scripted world and renderer: streaming comes to rest after
// `rest_after` frames (never when 0), the field is ready on light attempt `ready_on` (never when
// 0), every frame moves the clock by `seconds_per_frame`, and frame `fails_on` cannot be rendered.
TEST(LightFieldSettle, StreamsToRestThenWaitsAtMost40FramesForTheField) {
    struct Case {
        const char* what;
        int rest_after;
        int ready_on;
        uint32_t limit;
        double seconds_per_frame;
        int fails_on;
        bool ok;
        int frames;
        uint32_t stream_pause_ms;
        uint32_t light_pause_ms;
        const char* message;
    };
    const Case cases[] = {
        {"at rest and current at once: two frames", 1, 1, 240, 0.0, 0, true, 2, 0, 0, ""},
        {"the field never covers the eye: 40 more frames, 1.6 s, success", 1, 0, 240, 0.0, 0, true, 41, 0,
         1600, ""},
        {"the field is ready on the third attempt", 1, 3, 240, 0.0, 0, true, 4, 0, 80, ""},
        {"streaming rests on the fourth pass", 4, 1, 240, 0.0, 0, true, 5, 15, 0, ""},
        {"a limit of 0 fails a world not at rest at once", 0, 1, 0, 0.0, 0, false, 1, 0, 0,
         "streaming timed out at [12, 64.5, -3]"},
        {"the limit is reached, not passed, on the third pass", 0, 1, 3, 1.0, 0, false, 3, 10, 0,
         "streaming timed out at [12, 64.5, -3]"},
        {"a frame that fails while streaming", 0, 1, 240, 0.0, 2, false, 2, 5, 0, "device lost"},
        {"a frame that fails while the field settles", 1, 0, 240, 0.0, 7, false, 7, 0, 200, "device lost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int frames = 0, light_frames = 0;
        bool resting = false;
        double clock = 0.0;
        uint32_t stream_pause = 0, light_pause = 0;
        LightFieldSteps steps;
        steps.frame = [&]() -> Result<void> {
            ++frames;
            clock += c.seconds_per_frame;
            if (resting) ++light_frames;
            if (frames == c.fails_on) return fail("device lost");
            return {};
        };
        steps.at_rest = [&] { return resting = c.rest_after != 0 && frames >= c.rest_after; };
        steps.field_ready = [&] { return c.ready_on != 0 && light_frames >= c.ready_on; };
        steps.elapsed_seconds = [&] { return clock; };
        steps.pause = [&](uint32_t ms) { (resting ? light_pause : stream_pause) += ms; };
        const Result<void> r = settle_light_field_steps(steps, c.limit, {12.0f, 64.5f, -3.0f});
        EXPECT_EQ(r.has_value(), c.ok);
        if (!r) EXPECT_EQ(r.error().chain(), c.message);
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(stream_pause, c.stream_pause_ms);
        EXPECT_EQ(light_pause, c.light_pause_ms);
    }
}

TEST(LightFieldSettle, TheFixtureWaitTellsWhetherTheFieldArrived) {
    for (const int ready_on : {0, 1, 40, 41}) {
        SCOPED_TRACE(ready_on);
        int frames = 0;
        LightFieldSteps steps;
        steps.frame = [&]() -> Result<void> {
            ++frames;
            return {};
        };
        steps.field_ready = [&] { return ready_on != 0 && frames >= ready_on; };
        steps.pause = [](uint32_t) {};
        const Result<bool> r = wait_for_light_field(steps);
        ASSERT_TRUE(r.has_value());
        const bool arrives = ready_on != 0 && ready_on <= 40;
        EXPECT_EQ(*r, arrives);
        EXPECT_EQ(frames, arrives ? ready_on : 40);
    }
}

// The frames of one shot: chunk uploads and far tiles as each frame reports them, scripted.
TEST(SettleStreaming, AShotWaitsForChunkUploadsAndTheFarTerrainAroundItsEye) {
    struct Frame {
        uint64_t queued;
        uint64_t far_wanted;
        bool far_complete;
        uint64_t seconds;  // the clock when the frame is judged
    };
    struct Case {
        const char* what;
        std::vector<Frame> frames;
        uint64_t rendered;  // frames rendered before the shot
        uint64_t pumps;
    };
    const Case cases[] = {
        {"chunks drain, far terrain whole", {{3, 40, true, 0}, {1, 40, true, 0}, {0, 40, true, 0}}, 3, 0},
        {"far tiles come in through streaming",
         {{0, 40, false, 0}, {0, 40, false, 1}, {0, 40, true, 2}},
         3,
         2},
        {"chunks and far tiles together", {{2, 40, false, 0}, {0, 40, true, 0}}, 2, 1},
        {"no far terrain planned", {{0, 0, false, 0}}, 1, 0},
        {"the far wait ends after 64 s",
         {{0, 40, false, 10}, {0, 40, false, 64}, {0, 40, false, 65}, {0, 40, false, 66}},
         3,
         2},
        {"chunks still drain after the far wait ended", {{4, 40, false, 65}, {0, 40, false, 66}}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint64_t rendered = 0, pumps = 0, pauses = 0, pumped_meshes_seen = 0;
        ShotFrameSteps steps;
        steps.render = [&](gpu::StreamingUpdate& update) -> Result<gpu::RenderStats> {
            // The pump's update reaches the next frame.
            if (!update.evicted.empty()) ++pumped_meshes_seen;
            const Frame& f = c.frames.at(std::min<size_t>(rendered, c.frames.size() - 1));
            ++rendered;
            gpu::RenderStats s;
            s.upload.queued = f.queued;
            s.far_voxels.wanted = f.far_wanted;
            s.far_voxels.complete = f.far_complete;
            return s;
        };
        steps.pump = [&] {
            ++pumps;
            gpu::StreamingUpdate u;
            u.evicted.push_back({int32_t(pumps), 0});
            return u;
        };
        steps.elapsed_seconds = [&] {
            return c.frames.at(std::min<size_t>(rendered - 1, c.frames.size() - 1)).seconds;
        };
        steps.pause = [&] { ++pauses; };
        ASSERT_TRUE(render_until_whole(steps, {}, "shot"));
        EXPECT_EQ(rendered, c.rendered);
        EXPECT_EQ(pumps, c.pumps);
        EXPECT_EQ(pauses, c.pumps);
        EXPECT_EQ(pumped_meshes_seen, c.pumps);
    }
}

TEST(SettleStreaming, AFailedFrameEndsTheShot) {
    ShotFrameSteps steps;
    steps.render = [](gpu::StreamingUpdate&) -> Result<gpu::RenderStats> { return fail("device lost"); };
    steps.pump = [] { return gpu::StreamingUpdate{}; };
    steps.elapsed_seconds = [] { return uint64_t{0}; };
    steps.pause = [] {};
    const auto r = render_until_whole(steps, {}, "shot");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().chain(), "device lost");
}

// Streaming a fixture world to rest: each frame takes a streaming pass, the first also the update
// handed in (ahead of the pass's); it ends at the first frame after which the world rests with a
// chunk loaded (any, when none is needed) and nothing waits to upload; rest is asked before the time.
TEST(StreamToRest, EndsAtTheFirstFrameThatFindsTheWorldAtRest) {
    struct Frame {
        uint64_t loaded = 0;
        uint64_t in_flight = 0;
        uint64_t uploads = 0;
        bool late = false;
    };
    struct Case {
        const char* what;
        std::vector<Frame> frames;
        bool need_loaded;
        uint64_t rendered;
        bool ok;
    };
    const Case cases[] = {
        {"a chunk loaded at rest", {{0, 0, 0}, {3, 0, 0}}, true, 2, true},
        {"one chunk is enough", {{1, 0, 0}}, true, 1, true},
        {"no chunk needed", {{0, 0, 0}, {3, 0, 0}}, false, 1, true},
        {"uploads still waiting", {{3, 0, 2}, {3, 0, 0}}, true, 2, true},
        {"chunks still building", {{3, 1, 0}, {3, 0, 0}}, true, 2, true},
        {"the time runs out", {{3, 1, 0}, {3, 1, 0, true}, {3, 0, 0}}, true, 2, false},
        {"at rest on the last moment", {{3, 1, 0}, {3, 0, 0, true}}, true, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint64_t rendered = 0;
        int32_t pumps = 0;
        std::vector<std::vector<world::ChunkKey>> seen;
        StreamedFrameSteps steps;
        steps.pump = [&] {
            gpu::StreamingUpdate u;
            u.evicted.push_back({++pumps, 0});
            return u;
        };
        steps.render = [&](gpu::StreamingUpdate& update) -> Result<gpu::RenderStats> {
            seen.push_back(update.evicted);
            gpu::RenderStats s;
            s.upload.queued = c.frames.at(rendered++).uploads;
            return s;
        };
        steps.counts = [&] {
            const Frame& f = c.frames.at(rendered - 1);
            world::StreamCounts counts;
            counts.loaded = f.loaded;
            counts.in_flight = f.in_flight;
            return counts;
        };
        steps.out_of_time = [&] { return c.frames.at(rendered - 1).late; };
        gpu::StreamingUpdate first;
        first.evicted.push_back({99, 0});
        const auto r = render_until_streamed(steps, std::move(first), "fixture timed out", c.need_loaded);
        EXPECT_EQ(bool(r), c.ok);
        if (!r) EXPECT_EQ(r.error().chain(), "fixture timed out");
        EXPECT_EQ(rendered, c.rendered);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0], (std::vector<world::ChunkKey>{{99, 0}, {1, 0}}));
        if (seen.size() > 1) EXPECT_EQ(seen[1], (std::vector<world::ChunkKey>{{2, 0}}));
    }
}

TEST(StreamToRest, AFailedFrameEndsTheLoop) {
    StreamedFrameSteps steps;
    steps.pump = [] { return gpu::StreamingUpdate{}; };
    steps.render = [](gpu::StreamingUpdate&) -> Result<gpu::RenderStats> { return fail("device lost"); };
    steps.counts = [] { return world::StreamCounts{}; };
    steps.out_of_time = [] { return false; };
    const auto r = render_until_streamed(steps, {}, "fixture timed out", true);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().chain(), "device lost");
}

TEST(InstancesExcept, DropsOneFigureAndKeepsTheOrder) {
    std::vector<models::PosedPart> parts(5);
    const uint32_t ids[] = {7, 3, 7, 9, 3};
    for (size_t i = 0; i < parts.size(); ++i) {
        parts[i].packed_material = ids[i];
        parts[i].shape = uint16_t(i);
    }
    const auto kept = instances_except(parts, 3);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].shape, 0);
    EXPECT_EQ(kept[1].shape, 2);
    EXPECT_EQ(kept[2].shape, 3);
    EXPECT_EQ(instances_except(parts, 1).size(), 5u);
}

constexpr uint64_t kSeabedSeed = 20240611;

// A sea over a flat bed: the column's ground is at `bed` (the first open y), water above it up
// to y = 2; the ground from x = `hill_from_x` on rises to y = 0.
SeabedWorld flat_sea(int32_t bed, uint8_t terrain_class = 0, int32_t hill_from_x = INT32_MAX) {
    SeabedWorld w;
    w.seed = kSeabedSeed;
    w.ground_height = [=](int32_t x, int32_t) { return x >= hill_from_x ? 0 : bed; };
    w.block = [=](int32_t x, int32_t y, int32_t) {
        const int32_t ground = x >= hill_from_x ? 0 : bed;
        if (y < ground) return world::Block::Stone;
        return y < 3 ? world::Block::Water : world::Block::Air;
    };
    w.column = [=](int32_t, int32_t) {
        world::Column c;
        c.height = bed;
        c.terrain_class = terrain_class;
        return c;
    };
    return w;
}

// The first column of the seed, scanning x from 0, whose noise and hash grow decoration.
std::pair<int32_t, int32_t> decor_column() {
    for (int32_t x = 0; x < 4096; ++x)
        if (seabed_decor_column(kSeabedSeed, x, 5)) return {x, 5};
    ADD_FAILURE() << "no decorated column";
    return {0, 0};
}

TEST(SeabedSearch, DepthClassAndTheBestDirection) {
    const auto [x, z] = decor_column();
    // Recorded from this search: the share of decorated columns follows the noise and hash cuts.
    int decorated = 0;
    for (int32_t cz = 0; cz < 64; ++cz)
        for (int32_t cx = 0; cx < 64; ++cx)
            decorated += seabed_decor_column(kSeabedSeed, cx, cz) ? 1 : 0;
    EXPECT_EQ(decorated, 522);
    EXPECT_EQ(x, 22);
    struct Case {
        int32_t bed;
        uint8_t terrain_class;
        bool found;
    };
    const Case cases[] = {{0, 0, false}, {-1, 0, true},  {-4, 0, true},
                          {-7, 0, true}, {-8, 0, false}, {-4, 1, false}};
    for (const Case& c : cases) {
        const SeabedShot shot = find_seabed_decor(flat_sea(c.bed, c.terrain_class), x - 2, z + 1, 2, -1);
        EXPECT_EQ(shot.found, c.found) << c.bed << " class " << int(c.terrain_class);
        if (!shot.found) continue;
        EXPECT_EQ(shot.offset_sq, 5);
        // Every direction scores alike over a flat bed: the first, +x, is kept.
        EXPECT_FLOAT_EQ(shot.camera.eye[0], float(x) + 0.5f + 3.9f);
        EXPECT_FLOAT_EQ(shot.camera.eye[1], float(c.bed) + 1.28f);
        EXPECT_FLOAT_EQ(shot.camera.eye[2], float(z) + 0.5f);
        EXPECT_FLOAT_EQ(shot.camera.target[1], float(c.bed) + 0.97f);
        EXPECT_FLOAT_EQ(shot.camera.fov, 1.1519173f);
    }
    // A column whose noise or hash fails is never a bed, whatever its depth.
    int32_t bare = x + 1;
    while (seabed_decor_column(kSeabedSeed, bare, z))
        ++bare;
    EXPECT_FALSE(find_seabed_decor(flat_sea(-4), bare, z, 0, 0).found);

    // A bank rising at +x blocks that side: the eye there is not above the ground, and the water
    // toward it is rock; of the directions left, all alike, the lowest (a quarter turn, +z) wins.
    const SeabedShot banked = find_seabed_decor(flat_sea(-4, 0, x + 2), x, z, 0, 0);
    ASSERT_TRUE(banked.found);
    EXPECT_NEAR(banked.camera.eye[0], float(x) + 0.5f, 1e-4f);
    EXPECT_NEAR(banked.camera.eye[2], float(z) + 0.5f + 3.9f, 1e-4f);
}

TEST(SeabedSearch, ViewsNeedWaterTowardTheEyeAndRoomAboveTheGround) {
    const std::array<float, 3> p{10.5f, -4.0f, 10.5f};
    // Over a flat bed 1.28 above the ground: score |1.28 − 1.6|.
    const SeabedView open = seabed_view_from(flat_sea(-4), p, 2);
    ASSERT_TRUE(open.found);
    EXPECT_NEAR(open.score, 0.32f, 1e-5f);
    EXPECT_NEAR(open.eye[0], 10.5f, 1e-5f);
    EXPECT_NEAR(open.eye[2], 14.4f, 1e-5f);
    // Too shallow for the three water blocks: a bed at 2 puts them in the air.
    EXPECT_FALSE(seabed_view_from(flat_sea(2), {10.5f, 2.0f, 10.5f}, 2).found);
}

}  // namespace
}  // namespace mf::probe
