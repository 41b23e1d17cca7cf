#pragma once
// Returns freed heap memory to the system now and then. The world workers keep freed memory for
// reuse (no trimming of heap tops, no own mapping below 32 MiB: see world/stream/workers.cpp),
// which spares page faults from one build to the next; but what a burst of work frees (start-up,
// a streaming wave, a far-tile batch) then stays resident for good. A trim every few seconds gives
// back the free pages inside every arena while the blocks stay where they are.
#include <chrono>
#include <cstdint>
#include <memory>

namespace mf::base {

// Returns the free pages of every malloc arena to the system; true when some were returned.
bool trim_heap();

// Lets the process's threads share at most `count` malloc arenas. By default glibc gives up to
// eight per processor: with the game's many short-lived build and band threads that is some fifty
// arenas, each keeping its own partly used pages and free lists that no other thread reuses.
// Call before other threads start.
void limit_heap_arenas(int count);

// Trims the heap every `period` on a low-priority thread of its own, until destroyed.
class HeapTrimmer {
public:
    explicit HeapTrimmer(std::chrono::milliseconds period);
    ~HeapTrimmer();
    HeapTrimmer(const HeapTrimmer&) = delete;
    HeapTrimmer& operator=(const HeapTrimmer&) = delete;

    // The number of trims made so far.
    uint64_t trims() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace mf::base
