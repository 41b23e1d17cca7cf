#pragma once
// The key of a far-voxel tile: level of detail (0 the finest) and tile index along x and z.
#include <cstdint>
#include <utility>

namespace mf::world {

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

}  // namespace mf::world
