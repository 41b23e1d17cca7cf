#pragma once
// Named threads. Every thread of the program starts through spawn_named: the full name labels
// its log lines, the OS keeps the first 15 bytes, and a panic inside ends only that thread; the
// owner sees it as an error from join().
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "base/error.h"
#include "base/panic.h"

namespace mf {

struct SpawnOptions {
    bool below_normal_priority = false;
};

namespace detail {

template <class T>
struct ThreadOutcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::string panic_message;
};

// Sets the OS name (truncated), the log label and, on request, the priority of the calling
// thread.
void enter_named_thread(const std::string& name, const SpawnOptions& options);

}  // namespace detail

// Lowers the calling thread's scheduling priority (a nice value of 10 on Linux).
void lower_current_thread_priority();

// Runs first in every thread started by spawn_named (the crash handlers give each thread its own
// signal stack through it).
using ThreadStartHook = void (*)();
void set_thread_start_hook(ThreadStartHook hook);

template <class T>
class JoinHandle {
public:
    JoinHandle() = default;
    JoinHandle(std::thread thread, std::shared_ptr<detail::ThreadOutcome<T>> outcome, std::string name)
        : thread_(std::move(thread)), outcome_(std::move(outcome)), name_(std::move(name)) {}
    JoinHandle(JoinHandle&&) noexcept = default;
    JoinHandle& operator=(JoinHandle&&) noexcept = default;
    ~JoinHandle() {
        if (thread_.joinable()) thread_.detach();
    }

    const std::string& name() const { return name_; }
    bool joinable() const { return thread_.joinable(); }

    // Waits for the thread; its value, or an error when it panicked.
    Result<T> join() {
        if (thread_.joinable()) thread_.join();
        if (!outcome_ || !outcome_->value) {
            const std::string message = outcome_ ? outcome_->panic_message : std::string("thread was not started");
            return fail("thread '" + name_ + "' panicked: " + message);
        }
        if constexpr (std::is_void_v<T>) {
            return {};
        } else {
            return std::move(*outcome_->value);
        }
    }

    // Lets the thread run on its own.
    void detach() {
        if (thread_.joinable()) thread_.detach();
    }

private:
    std::thread thread_;
    std::shared_ptr<detail::ThreadOutcome<T>> outcome_;
    std::string name_;
};

template <class F>
auto spawn_named(std::string name, F fn, SpawnOptions options = {}) -> Result<JoinHandle<std::invoke_result_t<F>>> {
    using T = std::invoke_result_t<F>;
    auto outcome = std::make_shared<detail::ThreadOutcome<T>>();
    try {
        std::thread thread([name, options, outcome, fn = std::move(fn)]() mutable {
            detail::enter_named_thread(name, options);
            try {
                if constexpr (std::is_void_v<T>) {
                    fn();
                    outcome->value = true;
                } else {
                    outcome->value.emplace(fn());
                }
            } catch (...) {
                outcome->panic_message = report_panic(std::current_exception());
            }
        });
        return JoinHandle<T>(std::move(thread), std::move(outcome), std::move(name));
    } catch (const std::system_error& e) {
        return fail(Error(e.what()).context("spawning thread '" + name + "'"));
    }
}

}  // namespace mf
