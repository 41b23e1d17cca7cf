#include "probe/performance/flight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "game/core/player.h"
#include "game/game_states.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;
using namespace std::chrono_literals;

double member(const Value& v, std::string_view key) {
    const Value* m = v.find(key);
    if (!m) return std::nan("");
    if (const auto* d = std::get_if<double>(&m->data)) return *d;
    if (const auto* u = std::get_if<uint64_t>(&m->data)) return double(*u);
    if (const auto* i = std::get_if<int64_t>(&m->data)) return double(*i);
    return std::nan("");
}

TEST(FrameTimeStats, NearestRankPercentilesOfTheSortedSeries) {
    EXPECT_TRUE(frame_time_stats({}).is_null());
    // Samples equal to their index show which index each percentile took.
    struct Case {
        size_t n;
        double p50, p95, p99;
    };
    const Case cases[] = {{1, 0, 0, 0},     {2, 1, 1, 1},     {3, 1, 2, 2},      {10, 5, 9, 9},
                          {20, 10, 18, 19}, {60, 30, 56, 58}, {100, 50, 94, 98}, {101, 50, 95, 99}};
    for (const Case& c : cases) {
        std::vector<float> s;
        for (size_t i = c.n; i-- > 0;)
            s.push_back(float(i));  // taken in reverse: the statistics sort them
        const Value v = frame_time_stats(std::move(s));
        EXPECT_EQ(member(v, "p50"), c.p50) << c.n;
        EXPECT_EQ(member(v, "p95"), c.p95) << c.n;
        EXPECT_EQ(member(v, "p99"), c.p99) << c.n;
        EXPECT_EQ(member(v, "max"), double(c.n - 1)) << c.n;
    }
    const Value small = frame_time_stats({3, 1, 2});
    EXPECT_EQ(base::json::to_compact(small), R"({"max":3.0,"mean":2.0,"p50":2.0,"p95":3.0,"p99":3.0})");
    const Value ten = frame_time_stats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(member(ten, "mean"), 5.5);
    EXPECT_EQ(member(ten, "p50"), 6.0);
}

TEST(FrameTimeStats, RoundsInSinglePrecisionAndWritesNonFiniteAsNull) {
    const Value one = frame_time_stats({16.6667f});
    EXPECT_EQ(base::json::to_compact(one),
              R"({"max":16.66699981689453,"mean":16.66699981689453,"p50":16.66699981689453,)"
              R"("p95":16.66699981689453,"p99":16.66699981689453})");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Value with_nan = frame_time_stats({1, nan, 2});
    EXPECT_TRUE(with_nan.find("max")->is_null());
    EXPECT_TRUE(with_nan.find("mean")->is_null());
    EXPECT_EQ(member(with_nan, "p50"), 2.0);
    // Negative NaN sorts first, −∞ next: the percentiles above stay finite.
    const Value low = frame_time_stats({-nan, -std::numeric_limits<float>::infinity(), 5, 6, 7});
    EXPECT_EQ(member(low, "p50"), 5.0);
    EXPECT_EQ(base::json::to_compact(frame_time_stats({-0.0f, -0.0f})),
              R"({"max":-0.0,"mean":-0.0,"p50":-0.0,"p95":-0.0,"p99":-0.0})");
}

TEST(FlightPhaseTimer, MarksChargeTimeAndThreadWorkToTheirNames) {
    PhaseTimer t;
    const auto t0 = FlightClock::time_point{} + 1s;
    t.start_frame(t0, {100, 2.0});
    t.mark("sim", t0 + 5ms, {103, 2.0});
    t.mark("stream", t0 + 5ms, {103, 2.0});
    t.mark("sim", t0 + 8ms, {104, 3.5});
    t.mark("map", t0 + 7ms, {104, 3.5});  // a clock read before the last mark charges nothing
    EXPECT_FLOAT_EQ(t.times.at("sim"), 8.0f);
    EXPECT_EQ(t.times.at("stream"), 0.0f);
    EXPECT_EQ(t.times.at("map"), 0.0f);
    EXPECT_EQ(t.work.at("sim").columns, 4u);
    EXPECT_DOUBLE_EQ(t.work.at("sim").region_wait_ms, 1.5);
    EXPECT_EQ(t.work.at("stream").columns, 0u);
    EXPECT_EQ(t.work.at("stream").region_wait_ms, 0.0);
    // A new frame starts empty.
    t.start_frame(t0 + 1s, {104, 3.5});
    EXPECT_TRUE(t.times.empty());
    EXPECT_TRUE(t.work.empty());
}

TEST(FlightPhaseTimer, OnlyTheCallingThreadsColumnsAreCounted) {
    world::World w = world::World::create(3, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const ThreadWork before = thread_work();
    std::thread([&] { (void)world::world_height_at(w, 400000, 400000); }).join();
    EXPECT_EQ(thread_work().columns, before.columns);
    (void)world::world_height_at(w, 300000, 300000);
    EXPECT_GT(thread_work().columns, before.columns);
}

gpu::QueuedChunkMesh queued(int32_t cx, size_t bytes, uint8_t fill = 0) {
    gpu::QueuedChunkMesh m;
    m.key = {cx, 0};
    m.mesh.cx = cx;
    m.mesh.packed.assign(sizeof(gpu::PackedChunkMesh) + bytes, fill);
    return m;
}

gpu::StreamingUpdate arriving(std::initializer_list<gpu::QueuedChunkMesh> meshes) {
    gpu::StreamingUpdate u;
    for (const auto& m : meshes)
        u.meshes.push_back(m);
    return u;
}

TEST(FlightUploads, TheBudgetIsTwelveRecordsAndEightMebibytesAFrame) {
    struct Case {
        size_t records;
        size_t bytes;
        std::vector<uint32_t> per_frame;
    };
    const Case cases[] = {
        {3, 1000, {3}},
        {30, 100 << 10, {12, 12, 6}},
        {5, 3 << 20, {2, 2, 1}},
    };
    for (const Case& c : cases) {
        UploadModel m;
        gpu::StreamingUpdate u;
        for (size_t i = 0; i < c.records; ++i)
            u.meshes.push_back(queued(int32_t(i), c.bytes));
        std::vector<uint32_t> got;
        UploadFrame f = upload_and_pack(m, u);
        EXPECT_EQ(f.arrived, c.records);
        got.push_back(f.uploads);
        while (f.queue != 0) {
            gpu::StreamingUpdate none;
            f = upload_and_pack(m, none);
            got.push_back(f.uploads);
        }
        EXPECT_EQ(got, c.per_frame) << c.records << " × " << c.bytes;
        EXPECT_EQ(m.resident.size(), c.records);
    }
    // A single record over 8 MiB goes up even after others were staged.
    UploadModel m;
    auto u = arriving({queued(0, 1 << 20), queued(1, 9 << 20)});
    const UploadFrame f = upload_and_pack(m, u);
    EXPECT_EQ(f.uploads, 2u);
    EXPECT_FLOAT_EQ(f.kib, float((10 << 20) / 1024));
}

TEST(FlightUploads, RebuiltChunksKeepTheirPlaceAndUnloadedOnesLeave) {
    UploadModel m;
    gpu::StreamingUpdate first;
    for (int32_t i = 0; i < 14; ++i)
        first.meshes.push_back(queued(i, 10));
    ASSERT_EQ(upload_and_pack(m, first).uploads, 12u);  // 12 and 13 wait
    // Chunk 12 rebuilt while it waits keeps the front place with the new data; 13 unloads.
    gpu::StreamingUpdate second = arriving({queued(12, 20, 7)});
    second.evicted.push_back({13, 0});
    second.evicted.push_back({0, 0});
    const UploadFrame f = upload_and_pack(m, second);
    EXPECT_EQ(f.uploads, 1u);
    EXPECT_EQ(f.kib, 20.0f / 1024.0f);
    EXPECT_EQ(f.queue, 0u);
    EXPECT_FALSE(m.resident.contains({13, 0}));
    EXPECT_FALSE(m.resident.contains({0, 0}));  // a packed chunk unloaded is missing again
    EXPECT_TRUE(m.resident.contains({12, 0}));
    EXPECT_EQ(m.staging.front(), 7);
}

TEST(FlightUploads, TheLargestHorizonPackIsOnePackNotTheirSum) {
    UploadModel m;
    gpu::StreamingUpdate u;
    u.horizon.emplace();
    u.horizon->vertices.resize(4);
    u.horizon->indices = {0, 1, 2, 0, 2, 3};
    (void)upload_and_pack(m, u);
    const uint64_t one = m.horizon_pack_max;
    EXPECT_EQ(one, 4u * 24 + 12);  // 16-bit indices, padded to 4 bytes
    gpu::StreamingUpdate again;
    again.horizon.emplace(*u.horizon);
    (void)upload_and_pack(m, again);
    gpu::StreamingUpdate none;
    EXPECT_FALSE(upload_and_pack(m, none).horizon_recentred);
    EXPECT_EQ(m.horizon_recentres, 2);
    EXPECT_EQ(m.horizon_pack_max, one);
}

TEST(FlightUploads, ViewCoverageCountsCellsInReachAndInTheForwardCone) {
    absl::flat_hash_set<world::ChunkKey> none;
    EXPECT_EQ(view_cells_missing(none, 12.0f, 12.0f, 0, 1.0f, 0.0f), 0u);
    EXPECT_EQ(view_cells_missing(none, 12.0f, 12.0f, -3, 1.0f, 0.0f), 0u);
    // Without a direction only the cells within 34 m count: the centre and its 8 neighbours (the
    // diagonal ones at 33.9 m).
    EXPECT_EQ(view_cells_missing(none, 12.0f, 12.0f, 6, 0.0f, 0.0f), 9u);
    const uint32_t ahead = view_cells_missing(none, 12.0f, 12.0f, 6, 1.0f, 0.0f);
    EXPECT_GT(ahead, 9u);
    absl::flat_hash_set<world::ChunkKey> centre{{0, 0}};
    EXPECT_EQ(view_cells_missing(centre, 12.0f, 12.0f, 6, 1.0f, 0.0f), ahead - 1);
    // Behind the avatar beyond 34 m nothing counts: facing −x sees as many cells as +x.
    EXPECT_EQ(view_cells_missing(none, 12.0f, 12.0f, 6, -1.0f, 0.0f), ahead);
}

TEST(FlightTicks, DreamerHoldsItsHeightBetweenTwentyFiveAndSeventyAboveTheGround) {
    struct Case {
        float y;
        bool ascend, descend;
    };
    const Case cases[] = {{100.0f, true, false},  {125.0f, false, false}, {150.0f, false, false},
                          {170.0f, false, false}, {170.5f, false, true},  {124.9f, true, false}};
    for (const Case& c : cases) {
        const DreamerControls d = dreamer_controls(c.y, 100.0f);
        EXPECT_EQ(d.ascend, c.ascend) << c.y;
        EXPECT_EQ(d.descend, c.descend) << c.y;
    }
    EXPECT_EQ(flight_minute_of_day(0.0), 513);
    EXPECT_EQ(flight_minute_of_day(60.0), 573);
    EXPECT_EQ(flight_minute_of_day(926.0), 1439);
    EXPECT_EQ(flight_minute_of_day(927.0), 0);
}

TEST(FlightTicks, TheTopStagesLeaveOutCountsAndKeepNameOrderOnTies) {
    const std::map<std::string, float, std::less<>> timings{{"a", 1.0f}, {"b", 5.0f},       {"cols_b", 40.0f},
                                                            {"c", 5.0f}, {"d", 0.5f},       {"e", 2.0f},
                                                            {"f", 3.0f}, {"n_hits", 99.0f}, {"n", 0.1f}};
    const auto top = top_tick_stages(timings);
    std::vector<std::string> names;
    for (const auto& [n, v] : top)
        names.push_back(n);
    EXPECT_EQ(names, (std::vector<std::string>{"cols_b", "b", "c", "f", "e", "a"}));
}

TEST(FlightReport, ARunWithoutFramesStillHasEveryKey) {
    const Value r = flight_run_report(FlightRun{}, "forest", 1, 6, std::nanf(""));
    const auto* o = r.as_object();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->size(), 25u);
    for (const char* k :
         {"frame_cpu_ms", "steps_per_frame", "chunks_arrived_per_frame", "uploads_per_frame",
          "upload_kib_per_frame", "upload_queue", "view_chunks_missing", "mean_speed_m_s", "seconds"})
        EXPECT_TRUE(r.find(k)->is_null()) << k;
    for (const char* k : {"frames", "frames_over_16ms", "frames_over_33ms", "horizon_recentres",
                          "horizon_pack_bytes_max", "travelled_m", "speed_max_m_s"})
        EXPECT_EQ(member(r, k), 0.0) << k;
    EXPECT_EQ(*r.find("pace"), Value("sprint"));
    EXPECT_EQ(*r.find("route"), Value("forest"));
    const auto* by_system = r.find("by_system_ms")->as_object();
    ASSERT_EQ(by_system->size(), 8u);
    for (const auto& [k, v] : *by_system)
        EXPECT_TRUE(v.is_null()) << k;
    EXPECT_EQ(r.find("stream_sections_ms")->as_object()->size(), 6u);
    EXPECT_TRUE(r.find("step_ms_per_step")->as_object()->empty());
    EXPECT_TRUE(r.find("main_thread_columns_per_frame")->as_object()->empty());
    EXPECT_TRUE(r.find("worst_frames")->as_array()->empty());
}

TEST(FlightReport, FramesFoldIntoCountsRecordsAndTheWorstTen) {
    FlightRun run;
    const float times[] = {16.7f, 16.71f, 33.4f, 5.0f, 5.0f, 1, 2, 3, 4, 6, 7, 8};
    uint32_t n = 0;
    for (float ms : times) {
        PhaseTimer t;
        const auto t0 = FlightClock::time_point{} + 1s;
        t.start_frame(t0, {0, 0.0});
        t.mark("sim", t0 + 1ms, {n == 0 ? 3u : 0u, 0.0});
        t.mark("stream", t0 + 2ms, {n == 0 ? 3u : 0u, n == 0 ? 0.25 : 0.0});
        FlightFrame f;
        f.t = 0.1f * float(n);
        f.time_ms = ms;
        f.steps = 2;
        f.step_top = {{"avatar", 0.333f}};
        run.frame_times.push_back(ms);
        run.steps.push_back(2.0f);
        run.stage_totals["avatar"] += 1.0f;
        fold_flight_frame(run, t, f);
        ++n;
    }
    const Value r = flight_run_report(std::move(run), "town", 0, 12, 10.0f);
    EXPECT_EQ(member(r, "frames_over_16ms"), 2.0);
    EXPECT_EQ(member(r, "frames_over_33ms"), 1.0);
    // The stage totals are per tick: 12 frames of two ticks.
    EXPECT_EQ(member(*r.find("step_ms_per_step"), "avatar"),
              double(std::round(12.0f / 24.0f * 1000.0f) / 1000.0f));
    EXPECT_EQ(member(*r.find("main_thread_columns_per_frame"), "sim"), 3.0 / 12.0);
    EXPECT_EQ(member(*r.find("main_thread_region_wait_ms_total"), "stream"), 0.25);
    const auto& worst = *r.find("worst_frames")->as_array();
    ASSERT_EQ(worst.size(), 10u);
    EXPECT_EQ(member(worst[0], "total_ms"), double(33.4f));
    // Equal times keep frame order: frame 3 before frame 4.
    const Value& first_five = *worst[6].find("breakdown");
    const Value& second_five = *worst[7].find("breakdown");
    EXPECT_LT(member(first_five, "t"), member(second_five, "t"));
    // The first frame's record, in key order.
    const Value* slowest = worst[0].find("breakdown");
    EXPECT_EQ(slowest->find("columns.sim"), nullptr);  // frame 2 made no columns
    std::string keys;
    for (const Value& w : worst)
        if (member(*w.find("breakdown"), "t") == 0.0)
            for (const auto& [k, v] : *w.find("breakdown")->as_object())
                keys += k + " ";
    EXPECT_EQ(keys,
              "arrived columns.sim horizon_recentre region_wait_ms.stream sim step_top steps stream "
              "stream.cave_sea_flora_props stream.chunks stream.ground_props stream.horizon stream.plan "
              "stream.tree_models t uploaded ");
}

TEST(FlightSettingsTable, ViewsSecondsAndRunsPickTheRuns) {
    const std::array<FlightView, 4> views{
        {{"forest", 0, 0, 1, 0}, {"town", 0, 0, 1, 1}, {"mountains", 0, 0, 1, 0}, {"coast", 0, 0, 0, 1}}};
    using S = std::optional<std::string_view>;
    struct Case {
        S views, seconds, runs;
        size_t count;
        std::vector<int32_t> distances;
    };
    const Case cases[] = {
        {{}, {}, {}, 16, {6, 12}},
        {" 8 , x,16", {}, {}, 16, {8, 16}},
        {"8,8", {}, {}, 24, {8, 8}},
        {"x", {}, {}, 0, {}},
        {"+6,-2", {}, {}, 16, {6, -2}},
        {{}, {}, "forest:car", 1, {6, 12}},
        {{}, {}, "town:dreamer", 2, {6, 12}},
        {{}, {}, "", 0, {6, 12}},
        {{}, {}, "Forest:car", 0, {6, 12}},
        {{}, {}, "forest:car ", 0, {6, 12}},
    };
    for (const Case& c : cases) {
        const FlightSettings s = parse_flight_settings(c.views, c.seconds, c.runs);
        EXPECT_EQ(s.views, c.distances) << c.views.value_or("unset");
        EXPECT_EQ(plan_flight_runs(s, views).size(), c.count)
            << c.views.value_or("unset") << " / " << c.runs.value_or("unset");
    }
    const auto plan = plan_flight_runs(parse_flight_settings({}, {}, {}), views);
    EXPECT_EQ(plan[0].label, "forest:dreamer");
    EXPECT_EQ(plan[1].label, "forest:car");
    EXPECT_EQ(plan[2].label, "forest:sprint");
    EXPECT_EQ(plan[12].label, "forest:dreamer");
    EXPECT_EQ(plan[12].distance, 12);
    struct Secs {
        S text;
        float dreamer, sprint;
    };
    const Secs secs[] = {{"30", 30, 20}, {"10", 10, 10}, {" 10", 25, 20}, {"soon", 25, 20}, {"1e1", 10, 10}};
    for (const Secs& c : secs) {
        const auto p = plan_flight_runs(parse_flight_settings({}, c.text, {}), views);
        EXPECT_EQ(p[0].seconds, c.dreamer) << *c.text;
        EXPECT_EQ(p[2].seconds, c.sprint) << *c.text;
    }
    const auto nan_plan = plan_flight_runs(parse_flight_settings({}, "NaN", {}), views);
    EXPECT_TRUE(std::isnan(nan_plan[0].seconds));
    EXPECT_EQ(nan_plan[2].seconds, 20.0f);
}

// A short sprint over a small world: every frame is folded, the phases are all timed and the avatar
// moves along its heading.
TEST(FlightRunScene, AShortSprintReportsItsFramesAndPhases) {
    world::World w =
        world::World::create(12345, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    game::GameHandle g = game::make_game(w, false);
    const std::array<float, 3> s = w.spawn_point();
    const Value r = run_flight_probe(w, *g, "forest", int32_t(s[0]), int32_t(s[2]), 1.0f, 0.0f, 1, 1, 0.5f);
    ASSERT_NE(r.as_object(), nullptr);
    EXPECT_EQ(r.as_object()->size(), 25u);
    const double frames = member(r, "frames");
    EXPECT_GT(frames, 0.0);
    EXPECT_LE(frames, 31.0);  // paced to 60 a second
    const auto* by_system = r.find("by_system_ms")->as_object();
    EXPECT_EQ(by_system->size(), 11u);  // the eight made before the flight and the three sound steps
    EXPECT_TRUE(by_system->at("other").is_null());
    for (const char* phase : {"sim", "stream", "map", "sound", "sound_biome", "sound_vessel", "sound_extra",
                              "weather", "parts", "upload_pack"})
        EXPECT_FALSE(by_system->at(phase).is_null()) << phase;
    EXPECT_EQ(r.find("main_thread_columns_per_frame")->as_object()->size(), 10u);
    EXPECT_GT(member(r, "travelled_m"), 0.0);
    EXPECT_EQ(member(r, "view"), 1.0);
    EXPECT_EQ(w.view_radius(), 1);
    // The run selected bar set 1, the Dreamer pack.
    EXPECT_EQ(game::player_of(*g).mode, game::GameMode::Dreamer);
    EXPECT_LE(r.find("worst_frames")->as_array()->size(), 10u);
    // The World times each pump's six sections: every one has samples, none below zero.
    const auto* sections = r.find("stream_sections_ms")->as_object();
    ASSERT_EQ(sections->size(), 6u);
    for (const auto& [name, stats] : *sections) {
        ASSERT_TRUE(stats.find("p50") && !stats.find("p50")->is_null()) << name;
        EXPECT_GE(*stats.find("p50")->as_number(), 0.0) << name;
    }
}

}  // namespace
}  // namespace mf::probe
