#include "world/lod/far_voxel_tiles.h"

namespace mf::world {

std::vector<std::pair<FarVoxelKey, float>> far_voxel_tiles_near(float /*x*/, float /*z*/, float /*radius*/) {
    return {};
}

void far_voxel_tile(uint64_t /*seed*/, const FarVoxelKey& /*key*/) {}

}  // namespace mf::world
