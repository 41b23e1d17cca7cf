#include "world/far/far_pool.h"

#include <atomic>
#include <mutex>

#include "base/switches.h"

namespace mf::world {

namespace {

thread_local std::shared_ptr<FarBakeCancel> far_cancel_slot;

// How long a worker waits for a job before it ends. A bake fills every worker's generator caches
// (column, tree, crevasse and landmark tables: tens of MiB a worker) and the next bake may be
// minutes away; an ended worker takes its caches with it, and the next job starts a new one.
std::atomic<int64_t> far_worker_idle_ms{2000};
// The worker count a test asked for; 0 for the machine's.
std::atomic<size_t> far_worker_setting{0};

struct FarPoolQueue {
    std::mutex send_lock;
    base::Sender<std::function<void()>> sender;
    std::mutex recv_lock;
    base::Receiver<std::function<void()>> receiver;
    // Guards `running`; a worker that ends and a push that starts one both take it, so a job
    // pushed while the last worker leaves is either taken by that worker or finds it gone.
    std::mutex count_lock;
    size_t running = 0;
};

void far_worker_loop(FarPoolQueue& queue) {
    lower_current_thread_priority();
    for (;;) {
        std::optional<std::function<void()>> job;
        {
            std::lock_guard lock(queue.recv_lock);
            auto got = queue.receiver.recv_timeout(std::chrono::milliseconds(far_worker_idle_ms.load()));
            if (got) {
                job = std::move(*got);
            } else if (got.error() == base::RecvError::Disconnected) {
                return;
            } else {
                std::lock_guard count(queue.count_lock);
                auto last = queue.receiver.try_recv();
                if (!last) {
                    --queue.running;
                    return;
                }
                job = std::move(*last);
            }
        }
        (*job)();
    }
}

FarPoolQueue& far_pool_queue() {
    static FarPoolQueue* queue = [] {
        auto [tx, rx] = base::unbounded<std::function<void()>>();
        return new FarPoolQueue{{}, std::move(tx), {}, std::move(rx)};
    }();
    return *queue;
}

// Starts workers until the pool has its count; a worker that cannot start is skipped, and the
// others (or the next push) serve the queue.
void top_up_far_workers(FarPoolQueue& queue) {
    std::lock_guard count(queue.count_lock);
    const size_t workers = far_worker_count();
    while (queue.running < workers) {
        auto started = spawn_named("morrowfen-far-" + std::to_string(queue.running),
                                   [q = &queue] { far_worker_loop(*q); });
        if (!started) break;
        started->detach();
        ++queue.running;
    }
}

}  // namespace

std::shared_ptr<FarBakeCancel> current_far_cancel() {
    return far_cancel_slot;
}

void set_current_far_cancel(std::shared_ptr<FarBakeCancel> token) {
    far_cancel_slot = std::move(token);
}

size_t far_worker_count() {
    if (const size_t set = far_worker_setting.load()) return set;
    return far_worker_count(std::max(1u, std::thread::hardware_concurrency()));
}

void set_far_worker_count(size_t workers) {
    far_worker_setting.store(workers);
}

size_t far_pool_running() {
    auto& queue = far_pool_queue();
    std::lock_guard count(queue.count_lock);
    return queue.running;
}

void set_far_worker_idle(std::chrono::milliseconds idle) {
    far_worker_idle_ms.store(idle.count());
}

bool far_pool_cold() {
    return base::far_pool_cold();
}

namespace detail {

bool far_pool_push(std::function<void()> job) {
    auto& queue = far_pool_queue();
    {
        std::lock_guard lock(queue.send_lock);
        if (!queue.sender.send(std::move(job))) return false;
    }
    top_up_far_workers(queue);
    return true;
}

std::string describe_failure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const FarBakeCancelled&) {
        return "the far bake was cancelled";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

}  // namespace detail

}  // namespace mf::world
