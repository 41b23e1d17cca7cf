#include "world/far/far_pool.h"

#include <mutex>

#include "base/env.h"

namespace mf::world {

namespace {

thread_local std::shared_ptr<FarBakeCancel> far_cancel_slot;

struct FarPoolQueue {
    std::mutex send_lock;
    base::Sender<std::function<void()>> sender;
    std::mutex recv_lock;
    base::Receiver<std::function<void()>> receiver;
};

void far_worker_loop(FarPoolQueue& queue) {
    lower_current_thread_priority();
    for (;;) {
        std::optional<std::function<void()>> job;
        {
            std::lock_guard lock(queue.recv_lock);
            job = queue.receiver.recv();
        }
        if (!job) return;
        (*job)();
    }
}

FarPoolQueue& far_pool_queue() {
    static FarPoolQueue* queue = [] {
        auto [tx, rx] = base::unbounded<std::function<void()>>();
        auto* q = new FarPoolQueue{{}, std::move(tx), {}, std::move(rx)};
        const size_t workers = far_worker_count();
        for (size_t i = 0; i < workers; ++i) {
            // A worker that cannot start is skipped; the others serve the queue.
            (void)spawn_named("morrowfen-far-" + std::to_string(i), [q] { far_worker_loop(*q); });
        }
        return q;
    }();
    return *queue;
}

}  // namespace

std::shared_ptr<FarBakeCancel> current_far_cancel() {
    return far_cancel_slot;
}

void set_current_far_cancel(std::shared_ptr<FarBakeCancel> token) {
    far_cancel_slot = std::move(token);
}

size_t far_worker_count() {
    return far_worker_count(std::max(1u, std::thread::hardware_concurrency()));
}

bool far_pool_cold() {
    static const bool cold = base::env_is("FAR_POOL_COLD", "1");
    return cold;
}

namespace detail {

bool far_pool_push(std::function<void()> job) {
    auto& queue = far_pool_queue();
    std::lock_guard lock(queue.send_lock);
    return queue.sender.send(std::move(job)).has_value();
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
