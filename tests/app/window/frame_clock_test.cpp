#include "app/window/frame_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace mf::app {
namespace {

TEST(TickAccumulator, LongFramesAreCappedAtFiveTicks) {
    for (double frame : {1.0 / 12.0, 0.1, 0.5, 3.0, 1e9}) {
        TickAccumulator acc;
        const int due = take_due_ticks(acc, frame);
        EXPECT_GE(due, 4) << frame;
        EXPECT_LE(due, 5) << frame;
        EXPECT_LT(acc.held, kTickSeconds);
        // Even with a full step left over, one capped frame never runs a sixth tick.
        acc.held = kTickSeconds * 0.999;
        EXPECT_LE(take_due_ticks(acc, frame), 5) << frame;
    }
}

TEST(TickAccumulator, SixtyHertzFramesRunExactlyOneTickEach) {
    TickAccumulator acc;
    for (int i = 0; i < 100000; ++i)
        ASSERT_EQ(take_due_ticks(acc, kTickSeconds), 1) << "frame " << i;
    EXPECT_EQ(acc.held, 0.0);
}

TEST(TickAccumulator, OtherRatesDoNotDrift) {
    struct Case {
        double hz;
        int frames;
    };
    for (const Case c : {Case{144.0, 14400}, Case{30.0, 3000}, Case{75.0, 7500}, Case{59.94, 59940}}) {
        TickAccumulator acc;
        long ticks = 0;
        for (int i = 0; i < c.frames; ++i)
            ticks += run_due_ticks(acc, 1.0 / c.hz, [] {});
        const double expected = c.frames / c.hz * 60.0;
        EXPECT_LE(std::abs(static_cast<double>(ticks) - expected), 1.0) << c.hz << " Hz";
    }
}

TEST(TickAccumulator, NegativeOrUnknownFrameTimesAddNothing) {
    TickAccumulator acc;
    acc.held = 0.01;
    for (double frame :
         {-1.0, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(take_due_ticks(acc, frame), 0);
        EXPECT_EQ(acc.held, 0.01);
    }
    EXPECT_EQ(take_due_ticks(acc, std::numeric_limits<double>::infinity()), 5);
}

TEST(FrameClock, MeasuresBetweenInstants) {
    FrameClock clock;
    EXPECT_EQ(clock.frame_seconds(100.0), 0.0);
    EXPECT_DOUBLE_EQ(clock.frame_seconds(100.25), 0.25);
    EXPECT_DOUBLE_EQ(clock.frame_seconds(100.5), 0.25);
}

// A loop that runs every millisecond (input read each time) while the loading screen waits draws
// 10 frames a second, each as soon as it is due, and draws every frame again once the wait ends.
TEST(DrawPace, WhileWaitingFramesAreDrawnTenTimesASecondAndOtherwiseAlways) {
    DrawPace pace;
    std::vector<double> drawn;
    for (int ms = 0; ms < 1000; ++ms) {
        const double now = 50.0 + ms / 1000.0;
        const double wait = pace.wait_before_drawing(now, true);
        if (wait == 0.0) {
            drawn.push_back(now);
            continue;
        }
        // The wait ends when the next frame is due, never later.
        EXPECT_GT(wait, 0.0);
        EXPECT_NEAR(now + wait, drawn.back() + 0.1, 1e-9) << ms << " ms";
    }
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front(), 50.0) << "the first frame of the wait is drawn at once";
    EXPECT_EQ(drawn.size(), 10u);
    for (size_t i = 1; i < drawn.size(); ++i) {
        const double gap = drawn[i] - drawn[i - 1];
        EXPECT_GE(gap, 0.1 - 1e-9) << i;
        EXPECT_LT(gap, 0.1 + 0.0015) << i;  // within the loop's 1 ms step
    }

    // Esc ends the wait: the very next frame is drawn, 1 ms after the last, and every one after.
    const double last = drawn.back();
    for (int ms = 1; ms <= 20; ++ms)
        EXPECT_EQ(pace.wait_before_drawing(last + ms / 1000.0, false), 0.0) << ms << " ms";
}

TEST(DrawPace, AClockThatWentBackDrawsAtOnce) {
    DrawPace pace;
    EXPECT_EQ(pace.wait_before_drawing(10.0, true), 0.0);
    EXPECT_NEAR(pace.wait_before_drawing(10.01, true), 0.09, 1e-12);
    EXPECT_EQ(pace.wait_before_drawing(9.0, true), 0.0);
    EXPECT_GT(pace.wait_before_drawing(9.001, true), 0.0) << "paced from the frame drawn last";
}

}  // namespace
}  // namespace mf::app
