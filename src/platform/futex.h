#pragma once
// Waiting on a 32-bit word (Linux private futexes): the building block of the small locks and
// events that must not allocate.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace mf::platform {

// Sleeps while `word` holds `expected`, until woken or `timeout` has passed. Returns false only on
// timeout; true when woken, when the word did not hold `expected`, or spuriously, so callers
// re-check their condition in a loop.
bool futex_wait(std::atomic<uint32_t>& word, uint32_t expected,
                std::optional<std::chrono::nanoseconds> timeout = std::nullopt);

// Wakes one, or every, thread waiting on `word`.
void futex_wake_one(std::atomic<uint32_t>& word);
void futex_wake_all(std::atomic<uint32_t>& word);

}  // namespace mf::platform
