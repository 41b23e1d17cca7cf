#include "base/heap_trim.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "base/log.h"
#include "base/thread.h"

namespace mf::base {

bool trim_heap() {
    return malloc_trim(0) != 0;
}

void limit_heap_arenas(int count) {
    if (mallopt(M_ARENA_MAX, count) == 0) log("[app] the malloc arenas cannot be limited to {}", count);
}

namespace {

struct ScratchReleases {
    std::mutex mutex;
    std::vector<void (*)()> releases;
};

ScratchReleases& scratch_releases() {
    static ScratchReleases* const all = new ScratchReleases;  // outlives every thread
    return *all;
}

}  // namespace

void register_thread_scratch(void (*release)()) {
    ScratchReleases& all = scratch_releases();
    std::lock_guard lock(all.mutex);
    if (std::find(all.releases.begin(), all.releases.end(), release) == all.releases.end())
        all.releases.push_back(release);
}

void release_thread_scratch() {
    ScratchReleases& all = scratch_releases();
    std::vector<void (*)()> releases;
    {
        std::lock_guard lock(all.mutex);
        releases = all.releases;
    }
    for (void (*release)() : releases)
        release();
}

namespace {

using TrimClock = std::chrono::steady_clock;

// When work was last noted, as steady-clock ticks; the start of the process counts as work.
std::atomic<TrimClock::rep> g_last_work{TrimClock::now().time_since_epoch().count()};

std::chrono::milliseconds since(TrimClock::time_point then, TrimClock::time_point now) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - then);
}

}  // namespace

void note_heap_work() {
    g_last_work.store(TrimClock::now().time_since_epoch().count(), std::memory_order_relaxed);
}

bool trim_due(const TrimCadence& cadence, std::chrono::milliseconds since_work,
              std::chrono::milliseconds since_trim) {
    if (since_work < cadence.busy_window) return since_trim >= cadence.busy_period;
    return since_trim >= cadence.idle_period;
}

struct HeapTrimmer::State {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    uint64_t trims = 0;
    JoinHandle<void> thread;
};

HeapTrimmer::HeapTrimmer(TrimCadence cadence) : state_(std::make_shared<State>()) {
    auto started = spawn_named(
        "heap-trim",
        [state = state_, cadence] {
            TrimClock::time_point last_trim = TrimClock::now();
            std::unique_lock lock(state->mutex);
            while (!state->wake.wait_for(lock, cadence.busy_period, [&] { return state->stop; })) {
                const TrimClock::time_point now = TrimClock::now();
                const TrimClock::time_point work{
                    TrimClock::duration{g_last_work.load(std::memory_order_relaxed)}};
                if (!trim_due(cadence, since(work, now), since(last_trim, now))) continue;
                lock.unlock();
                trim_heap();
                lock.lock();
                last_trim = TrimClock::now();
                ++state->trims;
            }
        },
        SpawnOptions{.below_normal_priority = true});
    // Without the thread the game runs as before, with more memory resident.
    if (started)
        state_->thread = std::move(*started);
    else
        log("[app] no heap trimming: {}", started.error().chain());
}

HeapTrimmer::~HeapTrimmer() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stop = true;
    }
    state_->wake.notify_all();
    if (state_->thread.joinable()) (void)state_->thread.join();
}

uint64_t HeapTrimmer::trims() const {
    std::lock_guard lock(state_->mutex);
    return state_->trims;
}

}  // namespace mf::base
