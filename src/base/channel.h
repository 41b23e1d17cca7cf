#pragma once
// Multi-producer multi-consumer channels with disconnection. Copies of a Sender or Receiver
// count as more senders or receivers; when the last sender goes, receivers drain what is left
// and then see Disconnected; when the last receiver goes, sends fail and hand the value back.
//
//   auto [tx, rx] = mf::base::unbounded<Job>();
//   auto [tx, rx] = mf::base::bounded<Mesh>(8);   // send blocks while 8 values wait
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "base/panic.h"

namespace mf::base {

enum class RecvError {
    Empty,         // nothing waiting, senders still alive (try_recv)
    Timeout,       // nothing arrived in time, senders still alive (recv_timeout)
    Disconnected,  // nothing waiting and every sender is gone
};

enum class SendErrorKind {
    Full,          // bounded channel at capacity (try_send only)
    Disconnected,  // every receiver is gone
};

// A failed send hands the value back.
template <class T>
struct SendError {
    SendErrorKind kind;
    T value;

    bool is_full() const { return kind == SendErrorKind::Full; }
    bool is_disconnected() const { return kind == SendErrorKind::Disconnected; }
};

template <class T>
using SendResult = std::expected<void, SendError<T>>;
template <class T>
using RecvResult = std::expected<T, RecvError>;

namespace detail {

template <class T>
struct ChannelState {
    explicit ChannelState(std::size_t cap) : capacity(cap) {}

    std::mutex mutex;
    std::condition_variable not_empty;  // receivers wait here
    std::condition_variable not_full;   // senders of a bounded channel wait here
    std::deque<T> queue;
    const std::size_t capacity;  // 0 means unbounded
    std::size_t senders = 0;
    std::size_t receivers = 0;

    bool full() const { return capacity != 0 && queue.size() >= capacity; }
};

}  // namespace detail

template <class T>
class Sender {
public:
    // A sender attached to no channel: every send reports Disconnected.
    Sender() = default;
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) { attach(); }
    Sender(const Sender& other) : state_(other.state_) { attach(); }
    Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
    Sender& operator=(Sender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Sender() { detach(); }

    // Waits for room on a bounded channel; fails only when every receiver is gone.
    SendResult<T> send(T value) {
        if (!state_) return std::unexpected(SendError<T>{SendErrorKind::Disconnected, std::move(value)});
        std::unique_lock lock(state_->mutex);
        state_->not_full.wait(lock, [&] { return state_->receivers == 0 || !state_->full(); });
        if (state_->receivers == 0)
            return std::unexpected(SendError<T>{SendErrorKind::Disconnected, std::move(value)});
        push(lock, std::move(value));
        return {};
    }

    // Never waits: Full when a bounded channel is at capacity.
    SendResult<T> try_send(T value) {
        if (!state_) return std::unexpected(SendError<T>{SendErrorKind::Disconnected, std::move(value)});
        std::unique_lock lock(state_->mutex);
        if (state_->receivers == 0)
            return std::unexpected(SendError<T>{SendErrorKind::Disconnected, std::move(value)});
        if (state_->full()) return std::unexpected(SendError<T>{SendErrorKind::Full, std::move(value)});
        push(lock, std::move(value));
        return {};
    }

    bool is_disconnected() const {
        if (!state_) return true;
        std::lock_guard lock(state_->mutex);
        return state_->receivers == 0;
    }
    std::size_t len() const {
        if (!state_) return 0;
        std::lock_guard lock(state_->mutex);
        return state_->queue.size();
    }

private:
    void attach() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        ++state_->senders;
    }
    void detach() {
        if (!state_) return;
        bool last;
        {
            std::lock_guard lock(state_->mutex);
            last = --state_->senders == 0;
        }
        if (last) state_->not_empty.notify_all();
        state_.reset();
    }
    void push(std::unique_lock<std::mutex>& lock, T&& value) {
        state_->queue.push_back(std::move(value));
        lock.unlock();
        state_->not_empty.notify_one();
    }

    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
public:
    // A receiver attached to no channel: every receive reports Disconnected.
    Receiver() = default;
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) { attach(); }
    Receiver(const Receiver& other) : state_(other.state_) { attach(); }
    Receiver(Receiver&& other) noexcept : state_(std::move(other.state_)) {}
    Receiver& operator=(Receiver other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Receiver() { detach(); }

    // Waits for a value; nullopt once the channel is empty and every sender is gone.
    std::optional<T> recv() {
        if (!state_) return std::nullopt;
        std::unique_lock lock(state_->mutex);
        state_->not_empty.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
        if (state_->queue.empty()) return std::nullopt;
        return pop(lock);
    }

    RecvResult<T> try_recv() {
        if (!state_) return std::unexpected(RecvError::Disconnected);
        std::unique_lock lock(state_->mutex);
        if (state_->queue.empty())
            return std::unexpected(state_->senders == 0 ? RecvError::Disconnected : RecvError::Empty);
        return pop(lock);
    }

    // Waits at most `timeout` (measured on the steady clock).
    template <class Rep, class Period>
    RecvResult<T> recv_timeout(std::chrono::duration<Rep, Period> timeout) {
        // A timeout too long for a deadline on the clock waits like recv.
        if (timeout > std::chrono::hours(24 * 365 * 100)) {
            if (auto value = recv()) return std::move(*value);
            return std::unexpected(RecvError::Disconnected);
        }
        return recv_deadline(std::chrono::steady_clock::now() +
                             std::chrono::ceil<std::chrono::steady_clock::duration>(timeout));
    }

    RecvResult<T> recv_deadline(std::chrono::steady_clock::time_point deadline) {
        if (!state_) return std::unexpected(RecvError::Disconnected);
        std::unique_lock lock(state_->mutex);
        const bool ready = state_->not_empty.wait_until(
            lock, deadline, [&] { return !state_->queue.empty() || state_->senders == 0; });
        if (!state_->queue.empty()) return pop(lock);
        return std::unexpected(ready ? RecvError::Disconnected : RecvError::Timeout);
    }

    std::size_t len() const {
        if (!state_) return 0;
        std::lock_guard lock(state_->mutex);
        return state_->queue.size();
    }
    bool is_empty() const { return len() == 0; }
    bool is_disconnected() const {
        if (!state_) return true;
        std::lock_guard lock(state_->mutex);
        return state_->senders == 0;
    }

private:
    void attach() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        ++state_->receivers;
    }
    void detach() {
        if (!state_) return;
        bool last;
        // Values nobody can receive any more are dropped now rather than with the last sender,
        // outside the lock since their destructors may touch this channel.
        std::deque<T> unreceivable;
        {
            std::lock_guard lock(state_->mutex);
            last = --state_->receivers == 0;
            if (last) unreceivable.swap(state_->queue);
        }
        if (last) state_->not_full.notify_all();
        state_.reset();
    }
    T pop(std::unique_lock<std::mutex>& lock) {
        T value = std::move(state_->queue.front());
        state_->queue.pop_front();
        const bool bounded = state_->capacity != 0;
        lock.unlock();
        if (bounded) state_->not_full.notify_one();
        return value;
    }

    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
struct Channel {
    Sender<T> tx;
    Receiver<T> rx;
};

template <class T>
Channel<T> unbounded() {
    auto state = std::make_shared<detail::ChannelState<T>>(0);
    return Channel<T>{Sender<T>(state), Receiver<T>(state)};
}

// `capacity` must be at least 1.
template <class T>
Channel<T> bounded(std::size_t capacity) {
    if (capacity == 0) mf::panic("bounded channel with capacity 0");
    auto state = std::make_shared<detail::ChannelState<T>>(capacity);
    return Channel<T>{Sender<T>(state), Receiver<T>(state)};
}

}  // namespace mf::base
