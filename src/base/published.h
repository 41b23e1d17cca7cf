#pragma once
// A small value one thread publishes and other threads read as a copy, under one mutex: a reader
// never sees half a write and never holds the lock past the copy.
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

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

// A fixed row of values, each built on its first use by the first thread to ask for it while the
// others wait; a built value keeps its address for the row's life.
template <class T>
class OnceSlots {
public:
    explicit OnceSlots(size_t count) : slots_(count) {}
    size_t size() const { return slots_.size(); }

    template <class Build>
    const T& get(size_t i, Build&& build) {
        Slot& slot = slots_[i];
        std::call_once(slot.once, [&] { slot.value = std::make_unique<const T>(build()); });
        return *slot.value;
    }

private:
    struct Slot {
        std::once_flag once;
        std::unique_ptr<const T> value;
    };
    std::vector<Slot> slots_;
};

}  // namespace mf::base
