#include "world/lod/far_voxel_tiles.h"

#include "world/gen/settlements.h"

namespace mf::world {

std::vector<std::pair<FarVoxelKey, float>> far_voxel_tiles_near(float /*x*/, float /*z*/, float /*radius*/) {
    return {};
}

void far_voxel_tile(uint64_t /*seed*/, const FarVoxelKey& /*key*/) {}

std::array<int32_t, 2> far_voxel_tile_origin(const FarVoxelKey& key) {
    const auto axis = [&](int32_t v) {
        const uint32_t scaled = (static_cast<uint32_t>(v) << key.level) & ((1u << 26) - 1);
        return static_cast<int32_t>(scaled << 6);
    };
    return {axis(key.x), axis(key.z)};
}

LodTileTarget far_voxel_structure_tops(uint64_t seed, const FarVoxelKey& key) {
    const int32_t cell = 2 << key.level;
    const auto [ox, oz] = far_voxel_tile_origin(key);
    LodTileTarget tile;
    tile.origin_x = ox - cell;
    tile.origin_z = oz - cell;
    tile.cell = cell;
    const int32_t span = 34 * cell - 1;
    const SinkBox clip{tile.origin_x, -60, tile.origin_z, tile.origin_x + span, 1023, tile.origin_z + span};
    collect_far_voxel_structures(seed, tile, clip);
    return tile;
}

}  // namespace mf::world
