#include "diag/timing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace mf::diag;

TEST(FrameTiming, AddsOnlyWhileOn) {
    stop_frame_timing();
    add_frame_timing("ms_layout_build", 5);
    EXPECT_FALSE(frame_timings().has_value());

    start_frame_timing();
    add_frame_timing("n_crafts_near", 3);
    add_frame_timing("n_crafts_near", 4);
    add_frame_timing("huge", uint64_t{1} << 63 | 1);
    auto figures = frame_timings();
    ASSERT_TRUE(figures.has_value());
    EXPECT_EQ(figures->at("n_crafts_near"), 7.0f);
    EXPECT_EQ(figures->at("huge"), 9.223372e18f);
    EXPECT_EQ(figures->count("ms_layout_build"), 0u);

    clear_frame_timings();
    ASSERT_TRUE(frame_timings().has_value());
    EXPECT_TRUE(frame_timings()->empty());
    stop_frame_timing();
    EXPECT_FALSE(frame_timings().has_value());
}

TEST(Clipboard, EveryLineEndBecomesOneLineFeed) {
    const struct {
        std::string_view in;
        std::string_view out;
    } cases[] = {
        {"a\r\nb\nc\r\nd", "a\nb\nc\nd"},
        {"\r\n\r\n", "\n\n"},
        {"lone\rcarriage", "lone\rcarriage"},
        {"end\r", "end\r"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clipboard_text(c.in), c.out) << c.in;
}

TEST(Clipboard, WithoutAVideoSubsystemTheTextIsRefused) {
    auto result = copy_text_to_clipboard("report");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "the clipboard refused the text");
}

}  // namespace

namespace {

using StageClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

float timing_of(std::string_view name) {
    const auto figures = mf::diag::frame_timings();
    if (!figures) return -1.0f;
    const auto it = figures->find(name);
    return it == figures->end() ? -1.0f : it->second;
}

TEST(StageTime, MillisecondsAndColumnsOfAStage) {
    using namespace mf::diag;
    stop_frame_timing();
    start_frame_timing();
    const StageClock::time_point t0{};
    // The thread's first stage end records no column count.
    add_stage_time_at(t0, t0 + 1500us, "stage_time_a", 100);
    EXPECT_FLOAT_EQ(timing_of("stage_time_a"), 1.5f);
    EXPECT_EQ(timing_of("cols_stage_time_a"), -1.0f);
    // The next adds the columns computed since, and accumulates the time.
    add_stage_time_at(t0, t0 + 2ms, "stage_time_a", 130);
    EXPECT_FLOAT_EQ(timing_of("stage_time_a"), 3.5f);
    EXPECT_EQ(timing_of("cols_stage_time_a"), 30.0f);
    // A clock before the start counts as no time; no new columns, no column entry.
    add_stage_time_at(t0 + 5s, t0, "stage_time_b", 130);
    EXPECT_EQ(timing_of("stage_time_b"), 0.0f);
    EXPECT_EQ(timing_of("cols_stage_time_b"), -1.0f);
    add_stage_time_at(t0, t0 + 1s, "stage_time_b", 131);
    EXPECT_FLOAT_EQ(timing_of("stage_time_b"), 1000.0f);
    EXPECT_EQ(timing_of("cols_stage_time_b"), 1.0f);
    stop_frame_timing();
}

TEST(StageTime, NothingWhileTimingIsOffNotEvenTheColumnMark) {
    using namespace mf::diag;
    // On a thread of its own, so that its column marks start at 0.
    std::thread([] {
        stop_frame_timing();
        const StageClock::time_point t0{};
        add_stage_time_at(t0, t0 + 1ms, "stage_time_off", 50);
        start_frame_timing();
        EXPECT_EQ(timing_of("stage_time_off"), -1.0f);
        // The earlier call left the mark at 0: this first recorded end has no column entry.
        add_stage_time_at(t0, t0 + 1ms, "stage_time_off", 80);
        EXPECT_FLOAT_EQ(timing_of("stage_time_off"), 1.0f);
        EXPECT_EQ(timing_of("cols_stage_time_off"), -1.0f);
        add_stage_time_at(t0, t0 + 1ms, "stage_time_off", 90);
        EXPECT_EQ(timing_of("cols_stage_time_off"), 10.0f);
        stop_frame_timing();
    }).join();
}

TEST(StageTime, InternedNamesAreOneTextEach) {
    using mf::diag::intern_name;
    const std::string_view a = intern_name("cols_sim_step");
    const std::string_view b = intern_name(std::string("cols_") + "sim_step");
    EXPECT_EQ(a, "cols_sim_step");
    EXPECT_EQ(a.data(), b.data());
    const std::string_view c = intern_name("cols_parts_weather");
    EXPECT_NE(a.data(), c.data());
    EXPECT_EQ(intern_name("").size(), 0u);
}

}  // namespace
