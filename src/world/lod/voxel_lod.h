#pragma once
// The far-voxel scheduler a World keeps. Once per frame the streaming calls far_voxel_workers
// with the viewer's position: it plans the wanted tiles, marks tiles that block edits made stale,
// collects the meshes the worker threads finished, sends jobs for tiles still lacking a mesh and
// publishes one batch for the renderer in the process-wide hand-off slot. Tiles no longer wanted
// are withdrawn only once every wanted tile has its mesh, so the picture stays whole; after the
// first whole picture, areas no tile covers are filled first with quick tiles.
#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/channel.h"
#include "base/thread.h"
#include "world/core/block.h"
#include "world/core/pos.h"
#include "world/lod/far_key.h"
#include "world/lod/far_plan.h"
#include "world/lod/far_voxel_mesh.h"
#include "world/lod/far_voxel_stats.h"

namespace mf::world {

// One batch for the renderer.
struct FarVoxelHandoff {
    std::vector<FarVoxelMesh> meshes;    // new meshes, in the order they were accepted
    std::vector<FarVoxelKey> cancelled;  // withdrawn keys: no longer drawn, waiting meshes dropped
    std::vector<FarVoxelKey> wanted;     // the current plan's keys in plan order
    uint64_t generation = 0;
    uint64_t wanted_count = 0;
    uint64_t live_count = 0;
    uint64_t building_count = 0;
    bool final = false;  // every wanted key is live
};

struct FarVoxelJob {
    std::vector<BlockEdit> edits;  // of every chunk whose square touches the tile's square
    FarVoxelKey key;
    bool quick = false;
    bool urgent = false;
};

// The jobs waiting for the workers and the circle that orders them, under one mutex.
struct FarVoxelQueue {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<FarVoxelJob> jobs;
    float focus_x = 0.0f;
    float focus_z = 0.0f;
    float radius = 0.0f;
    bool shutdown = false;
};

// The keys the workers may build, rewritten by every update.
struct FarWantedKeys {
    std::mutex mutex;
    absl::flat_hash_set<FarVoxelKey> keys;
};

struct FarVoxelState {
    std::optional<base::Receiver<FarVoxelMesh>> results;
    // The chunk of every block edit, appended by put_block.
    std::vector<ChunkKey> edited_chunks;
    LevelAnchors anchors{};
    absl::flat_hash_set<FarVoxelKey> quick_built;
    std::shared_ptr<FarWantedKeys> wanted_shared = std::make_shared<FarWantedKeys>();
    absl::flat_hash_set<FarVoxelKey> in_flight;
    absl::flat_hash_set<FarVoxelKey> live;
    absl::flat_hash_set<ChunkKey> pending_chunks;
    absl::flat_hash_set<FarVoxelKey> stale;
    uint64_t generation = 0;
    uint64_t seed = 0;
    std::shared_ptr<FarVoxelQueue> queue;
    FarVoxelStats stats;
    bool final = false;
    bool was_final = false;
    // The world draws its distance with far voxels (the horizon bakes the far map only).
    bool far_voxel_option = false;
    std::vector<JoinHandle<void>> workers;

    FarVoxelState() = default;
    FarVoxelState(FarVoxelState&&) noexcept = default;
    FarVoxelState& operator=(FarVoxelState&& other) noexcept;
    ~FarVoxelState();

    // Stops the workers: empties the wanted keys, tells the queue to shut down, wakes and joins
    // the workers (a build under way is finished and thrown away).
    void shut_down();
};

// An empty state for the seed, with the next generation number (the first is 1). Starts nothing.
FarVoxelState far_voxels_new(uint64_t seed);

// The edits of the World by chunk.
using FarEditMap = absl::flat_hash_map<ChunkKey, absl::flat_hash_map<BlockPos, Block>>;

// The per-frame update for viewer (x, z), far radius and loaded radius in blocks; y is unused.
// Returns at once when MORROWFEN_FAR_VOXELS is "0" or the seed's world is neither Islands nor
// Biomes; the first call past that starts the workers.
void far_voxel_workers(FarVoxelState& state, float x, float y, float z, float far_radius, float loaded_radius,
                       const FarEditMap& edits);

// Whether MORROWFEN_FAR_VOXELS switches far voxels off (exactly "0"); read once.
bool far_voxels_switched_off();

// The worker count for a processor count: 1 below 3, else min(count − 2, 3).
unsigned far_voxel_worker_count(unsigned processors);

// The score of a job for the circle of radius `radius` around (fx, fz): lowest goes first.
float far_job_score(const FarVoxelJob& job, float fx, float fz, float radius);
// Takes the job with the lowest score (the first among equals) out of `jobs`; none when empty.
std::optional<FarVoxelJob> take_best_far_job(std::vector<FarVoxelJob>& jobs, float fx, float fz,
                                             float radius);

// The body of one worker thread: builds and meshes the best job while its key is wanted, sends
// the mesh, and leaves on shutdown or when the receiver is gone.
void voxel_lod_worker(base::Sender<FarVoxelMesh> results, std::shared_ptr<FarVoxelQueue> queue,
                      std::shared_ptr<FarWantedKeys> wanted, uint64_t seed);

// Whether every tile of the last update's plan is live and none is being built; true for a state
// whose workers never started (far voxels off, or a world without them).
bool far_voxels_settled(const FarVoxelState& state);

// ---- The renderer's side ----

// Takes the waiting batch out of the hand-off slot.
std::optional<FarVoxelHandoff> take_far_handoff();
// Tiles the renderer evicted for lack of memory; the state of that generation asks for them again.
void report_evicted_far_tiles(uint64_t generation, const std::vector<FarVoxelKey>& keys);

// When on, plans depend on the position alone (no hysteresis, no inside tiles).
void set_far_plan_fixed(bool on);

// The older ring plan, switched on by the horizon probe around some of its passes: while the byte
// is non-zero the workers plan like the fixed plan above, rings following the viewer without
// hysteresis.
uint8_t far_voxel_legacy_rings();
void set_far_voxel_legacy_rings(uint8_t value);

}  // namespace mf::world
