#pragma once
// The horizon bake state a World keeps. Stand-in until the far terrain lands: it holds only
// what the World itself touches (the cancel flag shared with the horizon worker, and whether
// far voxels are active).
#include <atomic>
#include <cstdint>
#include <memory>

namespace mf::world {

struct HorizonWorker {
    // Set to tell the worker of this state to stop.
    std::shared_ptr<std::atomic<uint8_t>> cancel = std::make_shared<std::atomic<uint8_t>>(0);
    bool far_voxels_active = false;
};

}  // namespace mf::world
