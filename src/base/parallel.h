#pragma once
// Index loops spread over the cores: `body(i)` runs once for every i in [0, count), on the calling
// thread and up to seven helpers, each taking the next index as it finishes one. The result must
// not depend on which thread ran which index (write each index's output to its own place).
// A panic (or other exception) in a body is raised again in the caller once every thread has
// stopped, the one of the lowest index when several failed, so the caller sees what a plain loop
// would have shown.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/thread.h"

namespace mf::base {

// How many threads a parallel loop uses at most: the cores, capped at 8.
inline unsigned parallel_width() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

template <class F>
void parallel_for(const std::string& name, size_t count, F&& body) {
    if (count == 0) return;
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex failure_lock;
    size_t failed_at = count;
    std::exception_ptr failure;
    auto work = [&] {
        for (size_t i = next++; i < count && !stop; i = next++) {
            try {
                body(i);
            } catch (...) {
                std::lock_guard lock(failure_lock);
                if (i < failed_at) {
                    failed_at = i;
                    failure = std::current_exception();
                }
                stop = true;
            }
        }
    };
    std::vector<JoinHandle<void>> helpers;
    const size_t width = std::min<size_t>(parallel_width(), count);
    for (size_t t = 1; t < width; ++t)
        if (auto h = spawn_named(name + "-" + std::to_string(t), work)) helpers.push_back(std::move(*h));
    work();
    for (auto& h : helpers)
        (void)h.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace mf::base
