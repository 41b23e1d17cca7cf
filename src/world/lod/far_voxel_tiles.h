#pragma once
// The far-voxel tiles that world creation prepares ahead of need, and the structure pass of a
// tile's build.
//
// Stand-in until the voxel level of detail lands: there are no far-voxel tiles yet, so the list
// around a point is empty and preparing a tile does nothing.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "world/gen/block_sinks.h"
#include "world/lod/voxel_lod.h"

namespace mf::world {

// The tiles around (x, z) with their distance in blocks.
std::vector<std::pair<FarVoxelKey, float>> far_voxel_tiles_near(float x, float z, float radius = 8192.0f);

// Reads the tile from the far-voxel disk cache or generates and stores it.
void far_voxel_tile(uint64_t seed, const FarVoxelKey& key);

// The tile's world origin: (x, z) · (64 << lod) in 32-bit wrapping arithmetic.
std::array<int32_t, 2> far_voxel_tile_origin(const FarVoxelKey& key);

// Stand-in for the tile builder's structure pass: a fresh structure map over the tile's 34 × 34
// grid of (2 << lod)-block cells, one border cell on each side, filled by the settlement fill.
// The builder runs it at levels 0 to 2 only.
LodTileTarget far_voxel_structure_tops(uint64_t seed, const FarVoxelKey& key);

}  // namespace mf::world
