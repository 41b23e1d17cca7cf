// The resize scene's loop and verdict, and the memory sample, on readings the tests choose.
#include "probe/performance/soak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "game/core/player.h"
#include "game/game_states.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

// A renderer whose rebuilds add `leak_allocations` and `leak_bytes` over the whole run, the
// leak landing on the last rebuild; it records every size asked for and every check frame.
struct FakeResizes {
    uint64_t leak_allocations = 0;
    uint64_t leak_bytes = 0;
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    int frames = 0;
    DeviceMemoryFigures now{40, 300ull << 20};
    std::optional<int> fail_rebuild_at;

    ResizeSteps steps() {
        ResizeSteps s;
        s.wait_idle = [] { return Result<void>{}; };
        s.rebuild = [this](uint32_t w, uint32_t h) -> Result<void> {
            if (fail_rebuild_at && int(sizes.size()) == *fail_rebuild_at)
                return fail("no memory for the targets");
            sizes.push_back({w, h});
            // The big sizes hold more while they stand; what they give back is the test's leak.
            now.bytes = (300ull << 20) + uint64_t(w) * h * 16;
            now.allocations = 40 + (w > 1000 ? 3 : 0);
            if (sizes.size() == 204) {
                now.allocations = 40 + leak_allocations;
                now.bytes = (300ull << 20) + leak_bytes;
            }
            return {};
        };
        s.figures = [this] { return now; };
        s.check_frame = [this] {
            ++frames;
            return Result<void>{};
        };
        return s;
    }
};

TEST(ResizeProbe, CyclesEndAtTheOwnSizeAndTraceEachCycle) {
    FakeResizes fake;
    const auto report = run_resize_cycles(fake.steps(), 640, 400);
    ASSERT_TRUE(report.has_value()) << report.error().chain();
    ASSERT_EQ(fake.sizes.size(), 204u);
    EXPECT_EQ(fake.frames, 34);
    const std::pair<uint32_t, uint32_t> cycle[] = {{1280, 720}, {2560, 1440}, {3840, 2160},
                                                   {1, 1},      {1920, 1080}, {640, 400}};
    for (size_t i = 0; i < fake.sizes.size(); ++i)
        ASSERT_EQ(fake.sizes[i], cycle[i % 6]) << i;
    EXPECT_EQ(*report->find("resizes"), Value(204u));
    const Value::Array& trace = *report->find("trace")->as_array();
    ASSERT_EQ(trace.size(), 34u);
    for (size_t c = 0; c < trace.size(); ++c)
        EXPECT_EQ(*trace[c].find("cycle"), Value(c));
    // The peak is the 4K targets' (each figure on its own), the trace the own size's.
    EXPECT_EQ(*report->find("peak"),
              Value(Value::Object{{"allocations", Value(43u)},
                                  {"mib", Value(uint64_t((300ull << 20) + 3840ull * 2160 * 16) >> 20)}}));
    EXPECT_EQ(*trace[0].find("mib"), Value(uint64_t((300ull << 20) + 640ull * 400 * 16) >> 20));
    EXPECT_EQ(*report->find("baseline"),
              Value(Value::Object{{"allocations", Value(40u)}, {"mib", Value(300u)}}));
}

TEST(ResizeProbe, LeaksUpToTwoAllocationsAndEightMebibytesPass) {
    struct Case {
        uint64_t allocations;
        uint64_t bytes;
        bool passes;
    };
    for (const Case c : {Case{0, 0, true}, Case{2, 0, true}, Case{3, 0, false}, Case{0, 8ull << 20, true},
                         Case{0, (8ull << 20) + 1, false}, Case{2, 8ull << 20, true}}) {
        SCOPED_TRACE(testing::Message() << c.allocations << " allocations, " << c.bytes << " bytes");
        FakeResizes fake;
        fake.leak_allocations = c.allocations;
        fake.leak_bytes = c.bytes;
        const auto report = run_resize_cycles(fake.steps(), 1920, 1080);
        EXPECT_EQ(report.has_value(), c.passes);
        if (!report) {
            EXPECT_TRUE(report.error().chain().starts_with("GPU memory grows with resizes: {\"baseline\":"))
                << report.error().chain();
        }
    }
}

TEST(ResizeProbe, ARebuildFailureEndsTheRunAtOnce) {
    FakeResizes fake;
    fake.fail_rebuild_at = 7;
    const auto report = run_resize_cycles(fake.steps(), 1920, 1080);
    ASSERT_FALSE(report.has_value());
    EXPECT_EQ(report.error().chain(), "no memory for the targets");
    EXPECT_EQ(fake.sizes.size(), 7u);
    EXPECT_EQ(fake.frames, 1);
}

TEST(ResizeProbe, LiveBytesAreOnlyANonNegativeInteger) {
    const auto stats = [](Value v) { return Value(Value::Object{{"octets_vivants", std::move(v)}}); };
    EXPECT_EQ(live_device_bytes(stats(Value(uint64_t{1} << 33))), uint64_t{1} << 33);
    EXPECT_EQ(live_device_bytes(stats(Value(int64_t{-5}))), 0u);
    EXPECT_EQ(live_device_bytes(stats(Value(12.5))), 0u);
    EXPECT_EQ(live_device_bytes(stats(Value("12"))), 0u);
    EXPECT_EQ(live_device_bytes(Value(Value::Object{})), 0u);
    EXPECT_EQ(live_device_bytes(Value()), 0u);
}

TEST(MemorySample, ReadingsAndFrameFiguresInMebibytes) {
    MemoryReadings r;
    r.working_set = 1'572'864;
    r.heap_bytes = 1'572'864;
    r.seconds = 12.3f;
    r.device_stats = Value(Value::Object{
        {"octets_vivants", Value(uint64_t{5} << 20)},
        {"vivantes", Value(66u)},
        {"origines", Value(Value::Array{Value("a"), Value("b"), Value("c"), Value("d"), Value("e"),
                                        Value("f"), Value("g")})},
    });
    gpu::RenderStats stats;
    stats.upload.resident = 137;
    stats.upload.chunk_bytes = (29ull << 20) + 5;
    stats.far_map.gpu_bytes = (17ull << 20) - 1;
    const Value s = memory_sample_of("cycle 0 home", r, 140, 3, stats);
    EXPECT_EQ(*s.find("at"), Value("cycle 0 home"));
    EXPECT_EQ(*s.find("chunks"), Value(140u));
    EXPECT_EQ(*s.find("pending"), Value(3u));
    EXPECT_EQ(*s.find("heap_mib"), Value(1.5));
    EXPECT_EQ(*s.find("rss_mib"), Value(1u));
    EXPECT_EQ(*s.find("meshes"), Value(137u));
    EXPECT_EQ(*s.find("mesh_mib"), Value(29u));
    EXPECT_EQ(*s.find("far_map_mib"), Value(16u));
    EXPECT_EQ(*s.find("s"), Value(double(12.3f)));
    EXPECT_EQ(*s.find("vk_allocations"), Value(66u));
    EXPECT_EQ(*s.find("vk_mib"), Value(5u));
    EXPECT_EQ(s.find("vk_top")->as_array()->size(), 6u);
    EXPECT_EQ(s.as_object()->size(), 12u);
}

TEST(MemorySample, MissingFiguresReadAsZeroOrNull) {
    MemoryReadings r;  // the working-set query failed, the statistics hold nothing we read
    r.device_stats = Value(Value::Object{{"octets_vivants", Value(-3)}, {"origines", Value("x")}});
    const Value s = memory_sample_of("final home", r, 9, 0, gpu::RenderStats{});
    EXPECT_EQ(*s.find("rss_mib"), Value(0u));
    EXPECT_EQ(*s.find("vk_allocations"), Value(nullptr));
    EXPECT_EQ(*s.find("vk_mib"), Value(0u));
    EXPECT_EQ(*s.find("vk_top"), Value(nullptr));
    EXPECT_EQ(*s.find("meshes"), Value(0u));
    EXPECT_EQ(*s.find("chunks"), Value(9u));
    r.device_stats = Value(Value::Object{{"origines", Value(Value::Array{Value(1), Value(2), Value(3)})}});
    EXPECT_EQ(*memory_sample_of("x", r, 0, 0, {}).find("vk_top"),
              Value(Value::Array{Value(1), Value(2), Value(3)}));
}

TEST(MemorySample, SecondsRoundToTenthsAndNeverGoBack) {
    using namespace std::chrono;
    const steady_clock::time_point t0 = steady_clock::now();
    EXPECT_EQ(tenths_since(t0, t0 + milliseconds(40)), 0.0f);
    EXPECT_EQ(tenths_since(t0, t0 + milliseconds(50)), 0.1f);
    EXPECT_EQ(tenths_since(t0, t0 + milliseconds(12'340)), 12.3f);
    EXPECT_EQ(double(tenths_since(t0, t0 + milliseconds(12'300))), 12.300000190734863);
    EXPECT_EQ(tenths_since(t0 + seconds(1), t0), 0.0f);
}

TEST(SoakSettings, CyclesAndFlightLengthFromTheirVariables) {
    struct Cycles {
        std::optional<std::string> text;
        uint64_t cycles;
    };
    for (const Cycles& c :
         {Cycles{std::nullopt, 4}, Cycles{"", 4}, Cycles{"0", 0}, Cycles{"1", 1}, Cycles{"+3", 3},
          Cycles{" 3", 4}, Cycles{"3 ", 4}, Cycles{"-1", 4}, Cycles{"3x", 4}, Cycles{"+", 4}, Cycles{"-", 4},
          Cycles{"++3", 4}, Cycles{"18446744073709551615", 18446744073709551615ull},
          Cycles{"18446744073709551616", 4}}) {
        EXPECT_EQ(soak_cycles_from(c.text), c.cycles) << c.text.value_or("(unset)");
    }
    struct Flight {
        std::optional<std::string> text;
        float metres;
    };
    for (const Flight& f : {Flight{std::nullopt, 12000.0f}, Flight{"", 12000.0f}, Flight{"100", 100.0f},
                            Flight{"-5", -5.0f}, Flight{"1500.5", 1500.5f}, Flight{"1e3", 1000.0f},
                            Flight{" 100", 12000.0f}, Flight{"0x10", 12000.0f}, Flight{"ten", 12000.0f},
                            Flight{"inf", 12000.0f}, Flight{"2e9", 12000.0f}}) {
        EXPECT_EQ(soak_flight_from(f.text), f.metres) << f.text.value_or("(unset)");
    }
    EXPECT_TRUE(std::isnan(soak_flight_from("NaN")));
    EXPECT_EQ(flight_length_text(12000.0f), "12000");
    EXPECT_EQ(flight_length_text(1500.5f), "1500.5");
    EXPECT_EQ(flight_length_text(-100.0f), "-100");
    EXPECT_EQ(flight_length_text(0.0f), "0");
    EXPECT_EQ(flight_length_text(std::nanf("")), "NaN");
}

// A soak stop whose world and uploads follow a script of frames.
struct ScriptedStop {
    struct Frame {
        uint64_t loaded, pending, queued;
        float seconds;  // elapsed after the frame
    };
    std::vector<Frame> script;
    size_t frames = 0;
    bool fail_first = false;

    SoakViewSteps steps() {
        SoakViewSteps s;
        s.frame = [this]() -> Result<gpu::RenderStats> {
            if (fail_first) return fail("the device was lost");
            gpu::RenderStats stats;
            stats.upload.queued = script[std::min(frames, script.size() - 1)].queued;
            stats.visible_chunks = uint32_t(frames);
            ++frames;
            return stats;
        };
        s.loaded_and_pending = [this] {
            const Frame& f = script[std::min(frames - 1, script.size() - 1)];
            return std::pair{f.loaded, f.pending};
        };
        s.elapsed_seconds = [this] { return script[std::min(frames - 1, script.size() - 1)].seconds; };
        return s;
    }
};

TEST(SoakView, SettlesOnHeldChunksWithNothingPendingOrQueuedElseAtTheBudget) {
    struct Case {
        const char* what;
        std::vector<ScriptedStop::Frame> script;
        float budget;
        size_t frames;
    };
    const Case cases[] = {
        {"already settled", {{30, 0, 0, 0.1f}}, 90.0f, 1},
        {"settled with a budget of 0", {{30, 0, 0, 0.1f}}, 0.0f, 1},
        {"one frame drawn even past a budget of 0", {{30, 2, 0, 0.1f}}, 0.0f, 1},
        {"pending work, then done", {{30, 4, 0, 1.0f}, {30, 1, 0, 2.0f}, {31, 0, 0, 3.0f}}, 8.0f, 3},
        {"uploads queued keep it going", {{30, 0, 5, 1.0f}, {30, 0, 0, 2.0f}}, 8.0f, 2},
        {"no chunk never settles", {{0, 0, 0, 4.0f}, {0, 0, 0, 8.0f}, {0, 0, 0, 8.5f}}, 8.0f, 3},
        {"never settles: the first frame past 8 s",
         {{5, 9, 0, 7.0f}, {5, 9, 0, 8.0f}, {5, 9, 0, 8.01f}, {5, 9, 0, 9.0f}},
         8.0f,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedStop stop{c.script};
        const auto stats = settle_soak_view_steps(stop.steps(), c.budget);
        ASSERT_TRUE(stats.has_value());
        EXPECT_EQ(stop.frames, c.frames);
        EXPECT_EQ(stats->visible_chunks, c.frames - 1) << "the last frame's figures";
    }
    ScriptedStop broken{{{30, 0, 0, 0.0f}}};
    broken.fail_first = true;
    const auto failed = settle_soak_view_steps(broken.steps(), 90.0f);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().chain(), "the device was lost");
}

TEST(SoakGrowth, SixFiguresAsDoublesMissingCountingZero) {
    const Value reference(Value::Object{{"chunks", Value(137u)},
                                        {"heap_mib", Value(146.25)},
                                        {"meshes", Value(130u)},
                                        {"rss_mib", Value(800u)},
                                        {"vk_allocations", Value(nullptr)},
                                        {"vk_mib", Value(651u)}});
    const Value last(Value::Object{{"chunks", Value(134u)},
                                   {"heap_mib", Value(147.0)},
                                   {"meshes", Value(130u)},
                                   {"rss_mib", Value(812u)},
                                   {"vk_allocations", Value(66u)},
                                   {"vk_mib", Value("651")}});
    EXPECT_EQ(soak_growth(reference, last), Value(Value::Object{{"chunks", Value(-3.0)},
                                                                {"heap_mib", Value(0.75)},
                                                                {"meshes", Value(0.0)},
                                                                {"rss_mib", Value(12.0)},
                                                                {"vk_allocations", Value(66.0)},
                                                                {"vk_mib", Value(-651.0)}}));
    EXPECT_EQ(soak_growth(last, last), soak_growth(reference, reference));
}

// Every home game of the soak uses bar set 1, the Dreamer pack.
TEST(SoakProbe, AHomeGameUsesBarSetOne) {
    world::World w =
        world::World::create(4711, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    const game::GameHandle g = soak_home_game(w);
    EXPECT_EQ(game::player_of(*g).mode, game::GameMode::Dreamer);
}

}  // namespace
}  // namespace mf::probe
