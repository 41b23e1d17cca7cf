#pragma once
// Cell feeds: the content of a square of map cells around a moving centre (decoration props,
// trees...), costly to compute from the seed. The inner rings are computed on the thread that
// owns the World within a small time budget; the outer rings go to the feed's worker thread
// ("morrowfen-cells"), which computes batches of cells on a few short-lived helper threads and
// answers over a channel. The owning side never blocks: it only tries to receive and send, and
// holds the square's lock just to write three integers.
//
// A feed is generic over its payload T and its payload context: a copyable callable
// `T context(CellKey)` that does not touch the World; the worker gets its own copy.
#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "base/published.h"
#include "base/thread.h"

namespace mf::world {

struct CellKey {
    int32_t x = 0;
    int32_t z = 0;

    auto operator<=>(const CellKey&) const = default;

    template <class H>
    friend H AbslHashValue(H h, const CellKey& k) {
        return H::combine(std::move(h), k.x, k.z);
    }
};

// The cells within Chebyshev distance `rings` of (x, z).
struct CellSquare {
    int32_t x = 0;
    int32_t z = 0;
    int32_t rings = 0;

    bool operator==(const CellSquare&) const = default;

    bool contains(const CellKey& k) const {
        const int64_t dx = static_cast<int64_t>(k.x) - x;
        const int64_t dz = static_cast<int64_t>(k.z) - z;
        return std::max(dx < 0 ? -dx : dx, dz < 0 ? -dz : dz) <= rings;
    }
};

// The cell of size `size` holding block column (bx, bz).
CellKey cell_of_block(int32_t bx, int32_t bz, int32_t size);
// The cell holding a focus position (floored, saturated, NaN as 0).
CellKey cell_of_position(float x, float z, int32_t size);

// Helper threads per worker batch: min(4, max(1, processors / 4)).
unsigned cell_pool_width(unsigned processors);

// Visits rings first..last around (cx, cz) in ring order: ring d row by row from dz = -d to +d,
// the rows dz = ±d in full with dx rising, the other rows only dx = -d then dx = +d. `visit`
// returns false to stop the walk; the walk then returns false.
template <class F>
bool walk_rings(int32_t cx, int32_t cz, int32_t first, int32_t last, F&& visit) {
    for (int32_t d = std::max(first, 0); d <= last; ++d) {
        for (int32_t dz = -d; dz <= d; ++dz) {
            if (dz == -d || dz == d) {
                for (int32_t dx = -d; dx <= d; ++dx)
                    if (!visit(CellKey{cx + dx, cz + dz})) return false;
            } else {
                if (!visit(CellKey{cx - d, cz + dz})) return false;
                if (!visit(CellKey{cx + d, cz + dz})) return false;
            }
        }
    }
    return true;
}

// The square a feed's owner currently wants, shared with its worker.
struct SharedSquare {
    base::Published<CellSquare> square;
    // Set when the owner goes away: the worker answers what is left with nothing, so joining it
    // costs at most the cells already being computed.
    std::atomic<bool> closed{false};
};

template <class T>
using CellAnswer = std::pair<CellKey, std::optional<T>>;

// The entries of a map of cells in key order, so that lists built from a hash map come out the
// same in every process and on every run.
template <class Map>
std::vector<const typename Map::value_type*> in_key_order(const Map& cells) {
    std::vector<const typename Map::value_type*> out;
    out.reserve(cells.size());
    for (const auto& entry : cells)
        out.push_back(&entry);
    std::sort(out.begin(), out.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    return out;
}

template <class T>
struct CellFeed {
    CellFeed() = default;
    CellFeed(CellFeed&&) noexcept = default;
    CellFeed& operator=(CellFeed&& other) noexcept {
        if (this != &other) {
            stop_worker();
            request_tx = std::move(other.request_tx);
            result_rx = std::move(other.result_rx);
            worker = std::move(other.worker);
            fresh = std::move(other.fresh);
            last_request = std::move(other.last_request);
            square = std::move(other.square);
            pending = std::move(other.pending);
        }
        return *this;
    }
    // The worker reads process-wide caches, so it must not outlive its owner (or the process's
    // static data at exit): it is told to stop and joined here.
    ~CellFeed() { stop_worker(); }

    void stop_worker() {
        if (square) square->closed.store(true, std::memory_order_relaxed);
        request_tx.reset();
        result_rx.reset();
        if (worker) (void)worker->join();
        worker.reset();
    }

    // Requests to the worker and its answers; absent until the worker has been started.
    std::optional<base::Sender<CellKey>> request_tx;
    std::optional<base::Receiver<CellAnswer<T>>> result_rx;
    std::optional<JoinHandle<void>> worker;
    // Cells that became present during passes, in that order; the owner takes it after a pass.
    std::vector<CellKey> fresh;
    // The square of the last request walk.
    std::optional<CellSquare> last_request;
    std::shared_ptr<SharedSquare> square = std::make_shared<SharedSquare>();
    // Requested from the worker and not yet answered.
    absl::flat_hash_set<CellKey> pending;
};

struct CellPassResult {
    // Every cell of the square is present and nothing is pending or was requested.
    bool done = false;
    // At least one cell became present.
    bool changed = false;
};

// A monotonic clock; empty means the steady clock (the pump's StreamClock fits).
using FeedClock = std::function<std::chrono::steady_clock::time_point()>;

// What a pass reads from the process: smooth mode, the fast-motion byte and the clock.
struct CellPassEnv {
    bool smooth = true;
    bool fast_motion = false;
    FeedClock now;
};
CellPassEnv process_cell_pass_env();

inline constexpr std::chrono::microseconds kCellPassBudget{2500};
inline constexpr std::size_t kCellBatchMax = 64;

namespace detail {

// Logs that a feed's worker was lost and is being replaced.
void note_cell_worker_lost();
unsigned processor_count();

// Computes a batch on up to `width` helper threads, answers in batch order; keys outside the
// square get no payload. A helper that fails makes this panic with "decoration cells".
template <class T, class Context>
std::vector<CellAnswer<T>> compute_cell_batch(const std::vector<CellKey>& batch, const CellSquare& square,
                                              unsigned width, const Context& context,
                                              const std::atomic<bool>* closed = nullptr) {
    const std::size_t n = batch.size();
    const std::size_t per = (n + width - 1) / width;
    std::vector<JoinHandle<std::vector<CellAnswer<T>>>> helpers;
    bool start_failed = false;
    for (std::size_t begin = 0; begin < n; begin += per) {
        const std::size_t end = std::min(n, begin + per);
        auto work = [&batch, &square, &context, closed, begin, end] {
            std::vector<CellAnswer<T>> out;
            out.reserve(end - begin);
            for (std::size_t i = begin; i < end; ++i) {
                const CellKey k = batch[i];
                const bool stopping = closed && closed->load(std::memory_order_relaxed);
                if (!stopping && square.contains(k))
                    out.emplace_back(k, std::optional<T>(context(k)));
                else
                    out.emplace_back(k, std::nullopt);
            }
            return out;
        };
        // Unnamed helpers: their log label is "worker".
        auto started =
            spawn_named(std::string(), std::move(work), SpawnOptions{.below_normal_priority = true});
        if (!started) {
            start_failed = true;
            break;
        }
        helpers.push_back(std::move(*started));
    }
    // Every helper borrows this frame, so all are joined before anything leaves it.
    std::vector<CellAnswer<T>> answers;
    answers.reserve(n);
    bool failed = false;
    for (auto& h : helpers) {
        auto part = h.join();
        if (!part) {
            failed = true;
            continue;
        }
        for (auto& a : *part)
            answers.push_back(std::move(a));
    }
    if (start_failed || failed) mf::panic("decoration cells");
    return answers;
}

}  // namespace detail

// The body of a feed's worker: batches of at most 64 requests, computed against the square as
// it stands when the batch starts, answered in request order. Ends when the request channel
// disconnects or the owner's receiver is gone.
template <class T, class Context>
void cell_feed_worker(base::Receiver<CellKey> requests, base::Sender<CellAnswer<T>> answers,
                      std::shared_ptr<SharedSquare> square, Context context) {
    const unsigned width = cell_pool_width(detail::processor_count());
    while (auto first = requests.recv()) {
        std::vector<CellKey> batch{*first};
        while (batch.size() < kCellBatchMax) {
            auto more = requests.try_recv();
            if (!more) break;
            batch.push_back(*more);
        }
        const CellSquare wanted = square->square.snapshot();
        if (square->closed.load(std::memory_order_relaxed)) return;
        auto computed = detail::compute_cell_batch<T>(batch, wanted, width, context, &square->closed);
        for (auto& a : computed)
            if (!answers.send(std::move(a))) return;
    }
}

// One pass with explicit process values (tests use this one).
template <class T, class Context>
CellPassResult update_cell_feed_in(const CellPassEnv& env, CellFeed<T>& feed,
                                   absl::flat_hash_map<CellKey, T>& cells, int32_t cx, int32_t cz,
                                   int32_t rings, int32_t near, bool fast, const Context& context) {
    CellPassResult out;
    const CellSquare square{cx, cz, rings};
    feed.square->square.publish(square);

    // Answers of the worker.
    if (feed.result_rx) {
        bool worker_lost = false;
        for (;;) {
            auto answer = feed.result_rx->try_recv();
            if (!answer) {
                worker_lost = answer.error() == base::RecvError::Disconnected;
                break;
            }
            auto& [key, payload] = *answer;
            feed.pending.erase(key);
            if (!payload || !square.contains(key) || cells.contains(key)) continue;
            cells.emplace(key, std::move(*payload));
            feed.fresh.push_back(key);
            out.changed = true;
        }
        if (worker_lost) {
            // The worker failed: its pending keys will never be answered. Forget them and the
            // channels so that this pass starts a new worker and requests them again.
            detail::note_cell_worker_lost();
            feed.request_tx.reset();
            feed.result_rx.reset();
            if (feed.worker) (void)feed.worker->join();
            feed.worker.reset();
            feed.pending.clear();
            feed.last_request.reset();
        }
    }
    absl::erase_if(feed.pending, [&](const CellKey& k) { return !square.contains(k); });

    // Near rings on this thread, within the budget.
    const int32_t limit = (env.smooth && env.fast_motion) ? -1 : near;
    const int32_t near_last = std::min(rings, limit);
    auto now = [&env] { return env.now ? env.now() : std::chrono::steady_clock::now(); };
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (env.smooth || fast) deadline = now() + kCellPassBudget;
    auto compute_here = [&](const CellKey& k) {
        feed.fresh.push_back(k);
        cells.insert_or_assign(k, context(k));
        out.changed = true;
    };
    const bool in_time = walk_rings(cx, cz, 0, near_last, [&](const CellKey& k) {
        if (cells.contains(k)) return true;
        if (env.smooth && !feed.pending.empty() && feed.pending.contains(k)) return true;
        if (deadline && now() > *deadline) return false;
        compute_here(k);
        return true;
    });
    if (!in_time) return CellPassResult{false, out.changed};

    // The worker, started at the first pass that gets this far (and again after it failed).
    if (!feed.request_tx) {
        auto requests = base::unbounded<CellKey>();
        auto answers = base::unbounded<CellAnswer<T>>();
        auto started = spawn_named(
            "morrowfen-cells",
            [rx = std::move(requests.rx), tx = std::move(answers.tx), shared = feed.square,
             copy = context]() mutable {
                cell_feed_worker<T>(std::move(rx), std::move(tx), std::move(shared), std::move(copy));
            },
            SpawnOptions{.below_normal_priority = true});
        if (started) {
            feed.worker = std::move(*started);
            feed.request_tx = std::move(requests.tx);
            feed.result_rx = std::move(answers.rx);
        } else {
            // No worker: compute the whole square here; the next pass tries to start it again.
            std::optional<std::chrono::steady_clock::time_point> fallback_deadline;
            if (fast) fallback_deadline = now() + kCellPassBudget;
            const bool all = walk_rings(cx, cz, 0, rings, [&](const CellKey& k) {
                if (cells.contains(k)) return true;
                if (fallback_deadline && now() > *fallback_deadline) return false;
                compute_here(k);
                return true;
            });
            return CellPassResult{all, out.changed};
        }
    }

    // Request walk over the outer rings.
    if (feed.last_request == square && !feed.pending.empty()) return CellPassResult{false, out.changed};
    feed.last_request = square;
    bool done = true;
    walk_rings(cx, cz, near_last + 1, rings, [&](const CellKey& k) {
        if (cells.contains(k)) return true;
        done = false;
        if (feed.pending.contains(k)) return true;
        feed.pending.insert(k);
        if (feed.request_tx) (void)feed.request_tx->send(k);
        return true;
    });
    // A key pending from an earlier pass (inner rings skipped in smooth mode) is not done yet.
    out.done = done && feed.pending.empty();
    return out;
}

// One pass on the owning thread: the square is (cx, cz, rings); the first `near` rings are
// computed here (all when near > rings), the rest requested from the worker. `fast` turns on
// the time budget. Owners run it when the centre or radius changed or while not done.
template <class T, class Context>
CellPassResult update_cell_feed(CellFeed<T>& feed, absl::flat_hash_map<CellKey, T>& cells, int32_t cx,
                                int32_t cz, int32_t rings, int32_t near, bool fast, const Context& context) {
    return update_cell_feed_in(process_cell_pass_env(), feed, cells, cx, cz, rings, near, fast, context);
}

// Follows the focus cell: when it moves, the cells outside the square of `rings` around it go;
// while the square moved or answers are still due (`pending`), one pass runs. Returns whether the
// kept cells changed (a move counts as a change).
template <class T, class Context>
bool follow_cell_square(CellFeed<T>& feed, absl::flat_hash_map<CellKey, T>& cells,
                        std::optional<CellKey>& centre, bool& pending, CellKey focus, int32_t rings,
                        int32_t near, bool fast, const Context& context) {
    bool changed = false;
    bool run = pending;
    if (centre != focus) {
        centre = focus;
        const CellSquare keep{focus.x, focus.z, rings};
        absl::erase_if(cells, [&](const auto& entry) { return !keep.contains(entry.first); });
        changed = run = true;
    }
    if (run) {
        const CellPassResult pass =
            update_cell_feed(feed, cells, focus.x, focus.z, rings, near, fast, context);
        pending = !pass.done;
        changed = changed || pass.changed;
    }
    return changed;
}

// How a stepped feed checks its cells again while the focus moves fast.
enum class FastChecks : uint8_t {
    All,     // every cell whenever the cells change, as at rest
    Spread,  // in smooth mode a sixth of the cells each pass; else only every sixth pass
};

// The turn (0..5) of a cell among the passes that check a sixth of the cells.
uint32_t cell_turn(CellKey key);

// Which cells one pass of a stepped feed checks again, and whether the lists drawn from the
// checks (solid props...) are rebuilt after them.
struct FeedChecks {
    bool all = false;     // every kept cell
    bool spread = false;  // the cells of `turn`
    uint32_t turn = 0;
    bool lists = false;

    bool covers(CellKey key) const { return all || (spread && cell_turn(key) == turn); }
};

// The checks of the pass numbered `passes` (counted from 1): every cell when the cells changed
// (at rest only, for Spread) or when the pass's turn is `phase`; a feed's own phase keeps its
// full checks off the passes of the others.
FeedChecks feed_checks_in(bool smooth, bool changed, uint32_t passes, bool fast, uint32_t phase,
                          FastChecks mode);
// The same with the process's smooth mode.
FeedChecks feed_checks(bool changed, uint32_t passes, bool fast, uint32_t phase, FastChecks mode);

// One pass of a feed that follows the focus and checks its cells again: follows the focus cell,
// counts the pass and says what to check.
template <class T, class Context>
FeedChecks step_cell_feed(CellFeed<T>& feed, absl::flat_hash_map<CellKey, T>& cells,
                          std::optional<CellKey>& centre, bool& pending, uint32_t& passes, CellKey focus,
                          int32_t rings, int32_t near, bool fast, const Context& context, uint32_t phase,
                          FastChecks mode) {
    const bool changed = follow_cell_square(feed, cells, centre, pending, focus, rings, near, fast, context);
    passes += 1;
    return feed_checks(changed, passes, fast, phase, mode);
}

}  // namespace mf::world
