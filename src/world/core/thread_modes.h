#pragma once
// Per-thread mode switches of the terrain. A mode is raised only through a ScopedThreadMode,
// which puts back the state it found when it ends, so no caller can leave a mode raised.
#include <cstdint>

namespace mf::world {

enum class ThreadMode : uint8_t {
    // River planning sweeps large areas once: columns bypass the per-thread cache.
    RiverPlanning,
    // Single isolated samples bypass the column cache so they do not displace its working set.
    UncachedSample,
    // Columns are sampled past the cache and crevasses are not cut: the ground as it lies.
    PlainGround,
    // Cave records carve nothing (chunk-build timing).
    CavesOff,
    // The river carver never waits for a plan.
    NoWaitRivers,
    // The river carver records heights for the planner.
    RiverSampling,
};

// Whether `mode` is raised on the calling thread.
bool thread_mode(ThreadMode mode);

// Raises `mode` on the calling thread for its lifetime, then restores the previous state.
class ScopedThreadMode {
public:
    explicit ScopedThreadMode(ThreadMode mode);
    ~ScopedThreadMode();
    ScopedThreadMode(const ScopedThreadMode&) = delete;
    ScopedThreadMode& operator=(const ScopedThreadMode&) = delete;

private:
    ThreadMode mode_;
    bool previous_;
};

}  // namespace mf::world
