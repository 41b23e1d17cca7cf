#pragma once
// The horizon bake state a World keeps. Stand-in until the far terrain lands: it holds what the
// World and the streaming pump touch (the cancel flag shared with the horizon worker, whether
// far voxels are active, the last bake request, and the slot where a finished bake waits) but
// runs no bake of its own.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "world/mesh/mesh.h"

namespace mf::world {

// The horizon mesh: 40-byte chunk-mesh vertices and u32 indices.
struct HorizonMesh {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
};

// What a finished bake hands over besides its mesh: the request it was baked for.
struct HorizonBake {
    int32_t cx = 0;
    int32_t cz = 0;
    float far_radius = 0.0f;
};

struct HorizonUpdate {
    HorizonMesh mesh;
    std::optional<HorizonBake> bake;
};

// Where and how far the horizon must reach.
struct HorizonRequest {
    uint64_t seed = 0;
    int32_t cx = 0;
    int32_t cz = 0;
    float far_radius = 0.0f;
    float view_distance = 0.0f;
};

struct HorizonWorker {
    // Set to tell the worker of this state to stop.
    std::shared_ptr<std::atomic<uint8_t>> cancel = std::make_shared<std::atomic<uint8_t>>(0);
    bool far_voxels_active = false;
    std::optional<HorizonRequest> request;
    // A bake finished since the last call, waiting to be handed out.
    std::optional<HorizonUpdate> finished;
};

// Records the request and hands out the bake finished since the last call, if any.
inline std::optional<HorizonUpdate> start_horizon_worker(HorizonWorker& state, uint64_t seed, int32_t cx,
                                                         int32_t cz, float far_radius, float view_distance) {
    state.request = HorizonRequest{seed, cx, cz, far_radius, view_distance};
    return std::exchange(state.finished, std::nullopt);
}

}  // namespace mf::world
