#pragma once
// The far-voxel state a World keeps. Stand-in until the voxel level of detail lands: it holds
// what the World itself touches (the edited chunk list, the live and stale tile keys, the
// identity of the state and the far-voxel option).
#include <absl/container/flat_hash_set.h>

#include <cstdint>
#include <vector>

#include "world/pos.h"

namespace mf::world {

struct FarVoxelKey {
    uint8_t level = 0;
    int32_t x = 0;
    int32_t z = 0;

    auto operator<=>(const FarVoxelKey&) const = default;

    template <class H>
    friend H AbslHashValue(H h, const FarVoxelKey& k) {
        return H::combine(std::move(h), k.level, k.x, k.z);
    }
};

struct FarVoxelState {
    // The chunk of every block edit, appended by put_block.
    std::vector<ChunkKey> edited_chunks;
    absl::flat_hash_set<FarVoxelKey> live;
    absl::flat_hash_set<FarVoxelKey> stale;
    uint64_t generation = 0;
    uint64_t seed = 0;
    // The world wants far voxels.
    bool far_voxel_option = false;
};

// An empty state for the seed, with the next generation number (the first is 1).
FarVoxelState far_voxels_new(uint64_t seed);

}  // namespace mf::world
