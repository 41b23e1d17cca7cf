#pragma once
// The far pool: one parallel map for the far terrain. A call cuts its items into pieces, computes
// one result per item on several threads and returns the results in item order. By default the
// pieces go to a process-wide queue served by "morrowfen-far-N" workers at the lowest priority,
// which end once idle for a while (freeing what their threads cached) and start again on demand;
// with FAR_POOL_COLD=1 every call starts and joins threads of its own. Both modes stop between
// items once the calling thread's far-bake cancel token is set.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "base/panic.h"
#include "base/thread.h"

namespace mf::world {

// The cancel token of one far bake, shared by every thread that works for it.
struct FarBakeCancel {
    std::atomic<bool> cancelled{false};
};

// The payload with which cancelled far work unwinds.
struct FarBakeCancelled {};

// The calling thread's installed token (empty until the far-map thread installs one).
std::shared_ptr<FarBakeCancel> current_far_cancel();
// Installs (or clears, with null) the calling thread's token, releasing the earlier one.
void set_current_far_cancel(std::shared_ptr<FarBakeCancel> token);

// Worker count for a processor count: half when more than 5, else 2; at most 8.
constexpr size_t far_worker_count(size_t processors) {
    return std::min<size_t>(processors > 5 ? processors / 2 : 2, 8);
}
size_t far_worker_count();
// Sets the count far_worker_count() gives, so that a test can run the far pass on one worker or
// many; 0 gives back the machine's count. Workers beyond it end once idle.
void set_far_worker_count(size_t workers);

// Workers of the process-wide queue running now: none until the first job, and none again once
// they have been idle for the idle period (2 s unless set).
size_t far_pool_running();
// Sets how long an idle worker waits for a job before it ends (tests shorten it).
void set_far_worker_idle(std::chrono::milliseconds idle);

// Whether this process runs the far pool cold (FAR_POOL_COLD is exactly "1"); read once.
bool far_pool_cold();

// Chunk sizes of the two modes for `len` items.
constexpr size_t far_pool_chunk(size_t len, size_t workers) {
    return std::max<size_t>((len + 4 * workers - 1) / (4 * workers), 64);
}
constexpr size_t far_cold_chunk(size_t len, size_t workers) {
    return std::max<size_t>((len + workers - 1) / workers, 1);
}

namespace detail {

// Pushes one job on the process-wide queue, starting the workers on first use. False when the
// queue refused the job.
bool far_pool_push(std::function<void()> job);

template <class T>
struct FarPieceResult {
    size_t index = 0;
    std::vector<T> results;
    std::exception_ptr failure;
};

template <class Item, class Ctx, class Fn>
auto far_run_piece(const std::shared_ptr<FarBakeCancel>& token, const Ctx& context, const Fn& per_item,
                   const std::vector<Item>& items) {
    using R = std::invoke_result_t<const Fn&, const Ctx&, const Item&>;
    std::vector<R> out;
    out.reserve(items.size());
    for (const auto& item : items) {
        if (token && token->cancelled.load(std::memory_order_acquire)) throw FarBakeCancelled{};
        out.push_back(per_item(context, item));
    }
    return out;
}

std::string describe_failure(const std::exception_ptr& failure);

}  // namespace detail

// One result per item, in item order. `context` is shared with the pieces (they may outlive a
// failed call); `per_item` must depend only on its arguments. A cancelled token unwinds with
// FarBakeCancelled (cold mode: a panic "far cold"); any other failure of `per_item` reaches the
// caller unchanged (cold mode: "far cold").
template <class Item, class Ctx, class Fn>
auto far_pool_run(std::vector<Item> items, std::shared_ptr<const Ctx> context, Fn per_item)
    -> std::vector<std::invoke_result_t<const Fn&, const Ctx&, const Item&>> {
    using R = std::invoke_result_t<const Fn&, const Ctx&, const Item&>;
    if (items.empty()) return {};
    auto token = current_far_cancel();
    if (token && token->cancelled.load(std::memory_order_acquire)) throw FarBakeCancelled{};
    const size_t workers = far_worker_count();
    const size_t len = items.size();
    auto shared_fn = std::make_shared<Fn>(std::move(per_item));

    if (far_pool_cold()) {
        const size_t chunk = far_cold_chunk(len, workers);
        std::vector<JoinHandle<void>> threads;
        std::vector<std::vector<R>> lists((len + chunk - 1) / chunk);
        std::vector<std::exception_ptr> failures(lists.size());
        for (size_t k = 0, start = 0; start < len; ++k, start += chunk) {
            std::vector<Item> piece(items.begin() + start, items.begin() + std::min(len, start + chunk));
            auto started = spawn_named(std::string(), [&, k, piece = std::move(piece)] {
                try {
                    lists[k] = detail::far_run_piece(token, *context, *shared_fn, piece);
                } catch (...) {
                    failures[k] = std::current_exception();
                }
            });
            if (!started) {
                for (auto& t : threads)
                    (void)t.join();
                panic("failed to spawn thread: " + started.error().message());
            }
            threads.push_back(std::move(*started));
        }
        for (auto& t : threads)
            (void)t.join();
        std::vector<R> out;
        out.reserve(len);
        for (size_t k = 0; k < lists.size(); ++k) {
            if (failures[k]) panic("far cold: " + detail::describe_failure(failures[k]));
            for (auto& r : lists[k])
                out.push_back(std::move(r));
        }
        return out;
    }

    const size_t chunk = far_pool_chunk(len, workers);
    const size_t pieces = (len + chunk - 1) / chunk;
    auto [tx, rx] = base::unbounded<detail::FarPieceResult<R>>();
    for (size_t k = 0; k < pieces; ++k) {
        const size_t start = k * chunk;
        auto piece = std::make_shared<std::vector<Item>>(items.begin() + start,
                                                         items.begin() + std::min(len, start + chunk));
        auto job = [sender = tx, piece, context, shared_fn, token, k]() mutable {
            detail::FarPieceResult<R> result;
            result.index = k;
            try {
                result.results = detail::far_run_piece(token, *context, *shared_fn, *piece);
            } catch (...) {
                result.failure = std::current_exception();
            }
            (void)sender.send(std::move(result));
        };
        if (!detail::far_pool_push(std::move(job))) panic("far pool: the worker queue is closed");
    }
    { auto drop = std::move(tx); }
    std::vector<std::vector<R>> slots(pieces);
    std::vector<bool> filled(pieces, false);
    // Every piece is waited for, also after one failed or the bake was cancelled: a piece still
    // running in the pool after its caller left would read tables its caller's owner takes down.
    std::exception_ptr first_failure;
    for (size_t n = 0; n < pieces; ++n) {
        auto got = rx.recv();
        if (!got) panic("far pool worker: the result channel closed early");
        if (got->failure) {
            if (!first_failure) first_failure = got->failure;
            continue;
        }
        if (got->index >= pieces) panic("far pool: piece index out of range");
        slots[got->index] = std::move(got->results);
        filled[got->index] = true;
    }
    if (first_failure) std::rethrow_exception(first_failure);
    std::vector<R> out;
    out.reserve(len);
    for (size_t k = 0; k < pieces; ++k) {
        if (!filled[k]) panic("far pool part: a piece sent no result");
        for (auto& r : slots[k])
            out.push_back(std::move(r));
    }
    return out;
}

}  // namespace mf::world
