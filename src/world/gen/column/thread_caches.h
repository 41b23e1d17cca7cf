#pragma once
// The terrain stages keep per-thread caches (columns, cave cells, crevasse columns, tree layouts
// and tree lines, cave mouths, flora footprints, ground-prop tiles) bounded per thread. A thread that has
// stopped generating for a while empties its own, so that a pool of mostly idle threads does not keep a full
// set each.

namespace mf::world {

// Empties the calling thread's terrain caches and hands back their memory; they refill with the
// same values on the next request.
void release_thread_terrain_caches();

}  // namespace mf::world
