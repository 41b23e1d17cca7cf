#include "app/frame_clock.h"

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

double monotonic_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace mf::app
