#pragma once
// The far-voxel state a World keeps. Stand-in until the voxel level of detail lands: it holds
// what the World and the streaming pump touch (the edited chunk list, the live and stale tile
// keys, the pending jobs shared with the workers, the requested jobs, the identity of the state
// and the far-voxel option) and records each request without running far-voxel work.
#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "world/core/block.h"
#include "world/core/pos.h"

namespace mf::world {

// A far-voxel tile of one world seed: level of detail (0 the finest) and tile index along x and z.
struct FarVoxelKey {
    uint8_t lod = 0;
    int32_t x = 0;
    int32_t z = 0;

    auto operator<=>(const FarVoxelKey&) const = default;

    template <class H>
    friend H AbslHashValue(H h, const FarVoxelKey& k) {
        return H::combine(std::move(h), k.lod, k.x, k.z);
    }
};

// Far-voxel jobs queued for the workers, shared with them.
struct FarVoxelJobs {
    std::mutex mutex;
    absl::flat_hash_set<FarVoxelKey> jobs;
};

// The focus, reach and view distance of the last far-voxel call.
struct FarVoxelRequest {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float far_radius = 0.0f;
    float view_distance = 0.0f;
};

struct FarVoxelState {
    // The chunk of every block edit, appended by put_block.
    std::vector<ChunkKey> edited_chunks;
    absl::flat_hash_set<FarVoxelKey> live;
    absl::flat_hash_set<FarVoxelKey> stale;
    std::shared_ptr<FarVoxelJobs> pending = std::make_shared<FarVoxelJobs>();
    absl::flat_hash_set<FarVoxelKey> requested;
    std::optional<FarVoxelRequest> last_request;
    uint64_t generation = 0;
    uint64_t seed = 0;
    // The world wants far voxels.
    bool far_voxel_option = false;
};

// An empty state for the seed, with the next generation number (the first is 1).
FarVoxelState far_voxels_new(uint64_t seed);

// Queues and collects far-voxel tile work around the focus; `edits` are the World's block
// edits by chunk.
void far_voxel_workers(FarVoxelState& state, float x, float y, float z, float far_radius, float view_distance,
                       const absl::flat_hash_map<ChunkKey, absl::flat_hash_map<BlockPos, Block>>& edits);

}  // namespace mf::world
