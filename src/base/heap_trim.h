#pragma once
// Returns freed heap memory to the system now and then. The world workers keep freed memory for
// reuse (no trimming of heap tops, no own mapping below 32 MiB: see world/stream/streaming/workers.cpp),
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

// Working memory a thread keeps from one job to the next: scratch buffers that stay at their
// largest size, bounded caches of values the thread can make again. Each module registers, once,
// a function that empties the calling thread's own; a pool worker that has waited a while for work
// runs them all, so that an idle pool holds none of it (a dozen builders keep tens of MiB).
void register_thread_scratch(void (*release)());
// Runs every registered release on the calling thread.
void release_thread_scratch();

// Says that the process is freeing bursts worth returning soon (chunks streamed in or dropped).
// Safe from any thread.
void note_heap_work();

// When the trimmer trims. While work was noted within `busy_window` it trims every `busy_period`;
// otherwise once every `idle_period`. A still world frees and takes back the same pages frame after
// frame (the device's per-frame scratch), so trimming them often only makes every frame fault them
// in again, at a cost of tens of milliseconds; returning them never lowers the peak.
struct TrimCadence {
    std::chrono::milliseconds busy_period{100};
    std::chrono::milliseconds busy_window{2000};
    std::chrono::milliseconds idle_period{10000};
};

// Whether a trim is due: `since_work` is the time since work was last noted, `since_trim` the time
// since the last trim.
bool trim_due(const TrimCadence& cadence, std::chrono::milliseconds since_work,
              std::chrono::milliseconds since_trim);

// Trims the heap by `cadence` on a low-priority thread of its own, until destroyed.
class HeapTrimmer {
public:
    explicit HeapTrimmer(TrimCadence cadence);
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
