#include "world/voxel_lod.h"

#include <atomic>

namespace mf::world {

FarVoxelState far_voxels_new(uint64_t seed) {
    static std::atomic<uint64_t> next_generation{1};
    FarVoxelState state;
    state.generation = next_generation.fetch_add(1, std::memory_order_relaxed);
    state.seed = seed;
    return state;
}

}  // namespace mf::world
