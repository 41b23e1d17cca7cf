#pragma once
// The far-voxel tiles that world creation prepares ahead of need.
//
// Stand-in until the voxel level of detail lands: there are no far-voxel tiles yet, so the list
// around a point is empty and preparing a tile does nothing.
#include <cstdint>
#include <utility>
#include <vector>

#include "world/lod/voxel_lod.h"

namespace mf::world {

// The tiles around (x, z) with their distance in blocks.
std::vector<std::pair<FarVoxelKey, float>> far_voxel_tiles_near(float x, float z, float radius = 8192.0f);

// Reads the tile from the far-voxel disk cache or generates and stores it.
void far_voxel_tile(uint64_t seed, const FarVoxelKey& key);

}  // namespace mf::world
