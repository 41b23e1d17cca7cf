#include "platform/futex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace mf::platform {
namespace {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
              std::atomic<uint32_t>::is_always_lock_free);

long futex(std::atomic<uint32_t>& word, int op, uint32_t value, const timespec* timeout, uint32_t mask) {
    return ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), op | FUTEX_PRIVATE_FLAG, value, timeout,
                     nullptr, mask);
}

timespec monotonic_deadline(std::chrono::nanoseconds timeout) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t ns = timeout.count() < 0 ? 0 : timeout.count();
    timespec t{};
    // Saturate far deadlines instead of overflowing.
    const int64_t secs = ns / 1'000'000'000;
    if (secs > INT64_MAX / 2 - now.tv_sec) {
        t.tv_sec = INT64_MAX / 2;
        t.tv_nsec = 0;
        return t;
    }
    t.tv_sec = now.tv_sec + secs;
    t.tv_nsec = now.tv_nsec + ns % 1'000'000'000;
    if (t.tv_nsec >= 1'000'000'000) {
        t.tv_nsec -= 1'000'000'000;
        t.tv_sec += 1;
    }
    return t;
}

}  // namespace

bool futex_wait(std::atomic<uint32_t>& word, uint32_t expected,
                std::optional<std::chrono::nanoseconds> timeout) {
    // An absolute deadline on the monotonic clock keeps the total wait right across EINTR.
    const std::optional<timespec> deadline =
        timeout ? std::optional(monotonic_deadline(*timeout)) : std::nullopt;
    for (;;) {
        if (word.load(std::memory_order_relaxed) != expected) return true;
        const long r =
            futex(word, FUTEX_WAIT_BITSET, expected, deadline ? &*deadline : nullptr, FUTEX_BITSET_MATCH_ANY);
        if (r == 0) return true;
        if (errno == ETIMEDOUT) return false;
        if (errno == EINTR) continue;
        return true;  // EAGAIN: the word changed before we slept
    }
}

void futex_wake_one(std::atomic<uint32_t>& word) {
    futex(word, FUTEX_WAKE, 1, nullptr, 0);
}

void futex_wake_all(std::atomic<uint32_t>& word) {
    futex(word, FUTEX_WAKE, INT_MAX, nullptr, 0);
}

}  // namespace mf::platform
