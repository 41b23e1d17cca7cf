#pragma once
// The terrain stages keep per-thread caches (columns, cave cells, crevasse columns, tree layouts
// and tree lines, cave mouths, flora footprints, ground-prop tiles) bounded per thread. A thread that has
// stopped generating for a while empties its own, so that a pool of mostly idle threads does not keep a full
// set each.
#include <chrono>

namespace mf::world {

// How long a generating thread waits for work before it hands back what it holds.
inline constexpr std::chrono::seconds kIdleBeforeRelease{2};

// Empties the calling thread's terrain caches and hands back their memory; they refill with the
// same values on the next request.
void release_thread_terrain_caches();

// What a builder that has gone idle gives back: its terrain caches and every scratch buffer
// registered for its thread (base/heap_trim.h).
void release_idle_builder();

}  // namespace mf::world
