#pragma once
// Fixed game steps from variable frame times. The frame routine adds each frame's time to an
// accumulator and runs one tick per whole 1/60 s it holds; the frame time is capped so that a
// stall (a dragged window, a breakpoint) costs at most a few ticks instead of a spiral.

namespace mf::app {

inline constexpr double kTickSeconds = 1.0 / 60.0;
inline constexpr double kMaxFrameSeconds = 1.0 / 12.0;

struct TickAccumulator {
    double held = 0.0;  // seconds not yet spent on ticks
};

// Adds the frame time (clamped to 0..kMaxFrameSeconds; NaN counts as 0) and answers how many
// ticks are due, taking their time out of the accumulator.
int take_due_ticks(TickAccumulator& acc, double frame_seconds);

// Runs `tick` once per due step.
template <class F>
int run_due_ticks(TickAccumulator& acc, double frame_seconds, F&& tick) {
    const int due = take_due_ticks(acc, frame_seconds);
    for (int i = 0; i < due; ++i)
        tick();
    return due;
}

// Turns instants (seconds on any monotonic clock) into frame times. The first instant gives 0.
struct FrameClock {
    double last = 0.0;
    bool started = false;

    double frame_seconds(double now_seconds);
};

// While the loading screen covers the window and only waits on other threads' work (a new world's
// surroundings being prepared), a frame is drawn at most this often: on a software renderer every
// frame drawn takes the processor from that work. Ten frames a second still show its counter, its
// bar and its animations move.
inline constexpr double kWaitingFrameSeconds = 1.0 / 10.0;

// Which frames are drawn. Input is read every frame all the same.
struct DrawPace {
    double last_drawn = 0.0;
    bool drawn = false;

    // Seconds to wait before this frame may be drawn, or 0 when it is drawn now (then noted as
    // drawn). Every frame is drawn while not `waiting`, and so is the first, and a frame after the
    // clock went back.
    double wait_before_drawing(double now_seconds, bool waiting);
};

// Seconds on the process's monotonic clock.
double monotonic_seconds();

}  // namespace mf::app
