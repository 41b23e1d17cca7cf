#include "app/window/frame_clock.h"

#include <chrono>

namespace mf::app {

int take_due_ticks(TickAccumulator& acc, double frame_seconds) {
    double dt = frame_seconds;
    if (!(dt > 0.0)) dt = 0.0;  // also catches NaN
    if (dt > kMaxFrameSeconds) dt = kMaxFrameSeconds;
    acc.held += dt;
    int due = 0;
    while (acc.held >= kTickSeconds) {
        acc.held -= kTickSeconds;
        ++due;
    }
    return due;
}

double FrameClock::frame_seconds(double now_seconds) {
    const double dt = started ? now_seconds - last : 0.0;
    last = now_seconds;
    started = true;
    return dt;
}

double DrawPace::wait_before_drawing(double now_seconds, bool waiting) {
    if (waiting && drawn) {
        const double since = now_seconds - last_drawn;
        if (since >= 0.0 && since < kWaitingFrameSeconds) return kWaitingFrameSeconds - since;
    }
    last_drawn = now_seconds;
    drawn = true;
    return 0.0;
}

double monotonic_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace mf::app
