#pragma once
// The wanted far-voxel tiles around a viewer: nested square rings of tiles, the finest level
// (64-block tiles) nearest, each coarser level around the previous one with a hole where the
// finer ring lies, up to level 5 or the far radius. Each ring follows the viewer with hysteresis
// through its level anchor, so small moves keep the same set.
#include <array>
#include <cstdint>
#include <vector>

#include "world/lod/far_key.h"

namespace mf::world {

struct LevelAnchor {
    uint32_t valid = 0;
    int32_t x = 0;  // ring centre in blocks, a multiple of 128 << lod
    int32_t z = 0;

    bool operator==(const LevelAnchor&) const = default;
};
using LevelAnchors = std::array<LevelAnchor, 6>;

struct PlannedTile {
    int32_t x = 0;
    int32_t z = 0;
    uint8_t lod = 0;
    float dist = 0.0f;    // from the viewer to the nearest point of the tile square
    bool inside = false;  // the whole tile lies within 0.9 × the loaded radius

    FarVoxelKey key() const { return {lod, x, z}; }
    bool operator==(const PlannedTile&) const = default;
};

// The plan for viewer (px, pz), far radius and loaded radius (blocks), sorted by distance, then
// lod, x and z. The anchors are read and moved.
std::vector<PlannedTile> plan_far_tiles(float px, float pz, float far_radius, float loaded_radius,
                                        LevelAnchors& anchors);
// The same with fresh anchors, without the inside tiles: depends on the position alone.
std::vector<PlannedTile> plan_far_tiles_fresh(float px, float pz, float far_radius, float loaded_radius);

}  // namespace mf::world
