#include "world/lod/voxel_lod.h"

#include <atomic>

namespace mf::world {

FarVoxelState far_voxels_new(uint64_t seed) {
    static std::atomic<uint64_t> next_generation{1};
    FarVoxelState state;
    state.generation = next_generation.fetch_add(1, std::memory_order_relaxed);
    state.seed = seed;
    return state;
}

void far_voxel_workers(FarVoxelState& state, float x, float y, float z, float far_radius, float view_distance,
                       const absl::flat_hash_map<ChunkKey, absl::flat_hash_map<BlockPos, Block>>& /*edits*/) {
    state.last_request = FarVoxelRequest{x, y, z, far_radius, view_distance};
}

}  // namespace mf::world
