#include "app/frame_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

}  // namespace
}  // namespace mf::app
