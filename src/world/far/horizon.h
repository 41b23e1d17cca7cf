#pragma once
// The horizon: the far map and the horizon mesh baked together on the "morrowfen-horizon"
// thread, and the horizon worker, the main-thread side that starts a bake when the viewer has
// moved or the distances changed, polls it without waiting and hands a finished one out.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/thread.h"
#include "world/far/far_map.h"
#include "world/far/far_mesh.h"
#include "world/far/far_pool.h"
#include "world/far/horizon_cards.h"
#include "world/mesh/mesh.h"

namespace mf::world {

// Vertex kinds of the horizon mesh: ring surface and tree card.
inline constexpr uint32_t kHorizonRingKind = 42;
inline constexpr uint32_t kHorizonCardKind = 43;

// The horizon mesh: 40-byte chunk-mesh vertices and u32 indices, ring vertices first.
struct HorizonMesh {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
    uint64_t cards = 0;
};

// What a finished bake hands over besides its mesh: where it was baked and its far map images.
struct HorizonBake {
    int32_t cx = 0;
    int32_t cz = 0;
    float far_radius = 0.0f;
    std::shared_ptr<const FarBake> far;
};

struct HorizonUpdate {
    HorizonMesh mesh;
    std::optional<HorizonBake> bake;
};

// Heights of the grid points of one row of a ring: 0 strictly inside the hole, else the far map's
// blended height, else the column's (2.5 over open sea, else its height − 0.5).
std::vector<float> horizon_row_heights(const FarMeshRing& ring, int32_t b, int32_t n, const FarBake& bake,
                                       float ref_x, float ref_z, uint64_t seed);

// The rows of one ring on `threads` scoped threads, one list per row in the order given.
std::vector<std::vector<float>> bake_horizon_rows(const std::vector<int32_t>& rows, size_t threads,
                                                  const FarMeshRing& ring, const FarBake& bake, float ref_x,
                                                  float ref_z, uint64_t seed);

// Drops the cached cards farther than radius ÷ step + 8 cells from the centre's cell.
template <class Map>
void trim_horizon_cards(Map& cache, int32_t x, int32_t z, int32_t step, int32_t radius);

// The horizon around (x, z) out to `far`: the ring surface read from the bake, then the tree
// cards, topping up and trimming `cards`.
HorizonMesh bake_horizon(uint64_t seed, int32_t x, int32_t z, float far, const FarBake& bake,
                         HorizonCardMap& cards);

// The far map and card map of the last bake, while no thread holds them.
struct FarBakeState {
    FarMap map;
    HorizonCardMap cards;
};

struct FarBakeResult;
struct FarMapJob;
struct FarMapOutput;

struct HorizonWorker {
    HorizonWorker();
    ~HorizonWorker();
    HorizonWorker(HorizonWorker&&) noexcept;
    HorizonWorker& operator=(HorizonWorker&&) noexcept;

    int32_t published = 0;
    int32_t published_cell_x = 0, published_cell_z = 0;
    uint32_t published_far = 0, published_near = 0, published_inner = 0;
    int32_t wanted_present = 0;
    int32_t wanted_cell_x = 0, wanted_cell_z = 0;
    uint32_t wanted_far = 0, wanted_near = 0, wanted_inner = 0;
    // Set to tell the running bake to stop; a fresh one for every bake.
    std::shared_ptr<FarBakeCancel> cancel = std::make_shared<FarBakeCancel>();
    std::optional<FarBakeState> idle;
    struct Running;
    std::unique_ptr<Running> running;
    uint8_t jumped = 0;
    uint8_t follow_up = 0;
    // Bake the far map only (far voxels draw the land).
    bool far_voxels_active = false;
    // Bakes started so far (for tests and the diagnostics).
    uint64_t bakes_started = 0;
    // What the worker thread runs for a bake: far_map_thread unless a test puts its own here.
    FarMapOutput (*bake)(FarMapJob) = nullptr;
};

// The near and inner radii of a near distance N (blocks).
float horizon_near_radius(float near_distance);
float horizon_inner_radius(float near_distance);

// Whether the last horizon asked for has been handed over: its cell and radii are published, no
// bake runs and no follow-up bake is due.
bool horizon_settled(const HorizonWorker& worker);

// Asks for the horizon around chunk (cx, cz) with far distance `far` and near distance `near`;
// returns a finished bake at most once. Never waits.
std::optional<HorizonUpdate> start_horizon_worker(HorizonWorker& worker, uint64_t seed, int32_t cx,
                                                  int32_t cz, float far, float near);

// After the world wrapped the player by (dx, dz): waits for the running bake, moves the kept far
// map by the shift and forces a fresh bake.
void adopt_far_map_bake(HorizonWorker& worker, int32_t dx, int32_t dz);

template <class Map>
void trim_horizon_cards(Map& cache, int32_t x, int32_t z, int32_t step, int32_t radius) {
    if (step == 0) panic("horizon card step of 0");
    const int32_t cx = x / step, cz = z / step, keep = radius / step + 8;
    for (auto it = cache.begin(); it != cache.end();) {
        const auto [px, pz] = it->first;
        const int64_t d = std::max(std::abs(int64_t{px} - cx), std::abs(int64_t{pz} - cz));
        if (d > keep)
            cache.erase(it++);
        else
            ++it;
    }
}

}  // namespace mf::world
