#include "base/heap_trim.h"

#include <malloc.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "base/log.h"
#include "base/thread.h"

namespace mf::base {

bool trim_heap() {
    return malloc_trim(0) != 0;
}

void limit_heap_arenas(int count) {
    if (mallopt(M_ARENA_MAX, count) == 0) log("[app] the malloc arenas cannot be limited to {}", count);
}

struct HeapTrimmer::State {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    uint64_t trims = 0;
    JoinHandle<void> thread;
};

HeapTrimmer::HeapTrimmer(std::chrono::milliseconds period) : state_(std::make_shared<State>()) {
    auto started = spawn_named(
        "heap-trim",
        [state = state_, period] {
            std::unique_lock lock(state->mutex);
            while (!state->wake.wait_for(lock, period, [&] { return state->stop; })) {
                lock.unlock();
                trim_heap();
                lock.lock();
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
