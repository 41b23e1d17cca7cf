#pragma once
// A small value one thread publishes and other threads read as a copy, under one mutex: a reader
// never sees half a write and never holds the lock past the copy.
#include <mutex>
#include <utility>

namespace mf::base {

template <class T>
class Published {
public:
    Published() = default;
    explicit Published(T value) : value_(std::move(value)) {}
    // A copy takes the other's snapshot; it never holds both locks at once.
    Published(const Published& other) : value_(other.snapshot()) {}
    Published& operator=(const Published& other) {
        if (this != &other) publish(other.snapshot());
        return *this;
    }

    void publish(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

    T snapshot() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

}  // namespace mf::base
