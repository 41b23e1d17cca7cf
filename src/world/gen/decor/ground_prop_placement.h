#pragma once
// Ground props placed per 12×12-block tile from the world seed: a palette from the biome (or the
// surface class) of the tile's centre, a drawn count, random spots kept apart on level ground,
// broken fences along the edge of a nearby town site, then thinning by a per-prop hash. And the
// covering query that keeps plants out of the props.
#include <cstdint>
#include <vector>

#include "world/core/block.h"

namespace mf::world {

inline constexpr int32_t kGroundPropTile = 12;

// A block column under a prop and its surface block (Water for a floating prop).
struct PropCell {
    int32_t x = 0;
    int32_t z = 0;
    Block block = Block::Air;

    bool operator==(const PropCell&) const = default;
};

// One placed prop. (tile_x, tile_z, index) identifies it; index counts the props already in the
// tile's list when it was placed, so thinning leaves gaps.
struct GroundProp {
    std::vector<PropCell> cells;
    int32_t tile_x = 0;
    int32_t tile_z = 0;
    int32_t index = 0;
    float x = 0.0f;
    float y = 0.0f;  // the base
    float z = 0.0f;
    float yaw = 0.0f;
    float scale = 1.0f;
    int32_t ground_y = 0;       // the surface height it stands on (3 for a floating prop)
    int32_t height_blocks = 1;  // levels it needs free from ground_y up
    uint16_t kind = 0;
    // Kept by streaming and the game edits; both 0 at placement.
    uint8_t standing = 0;
    uint8_t snowy = 0;

    bool operator==(const GroundProp&) const = default;
};

// The props of tile (tx, tz) in placement order, after thinning. Pure in (seed, tile).
std::vector<GroundProp> place_ground_props(uint64_t seed, int32_t tx, int32_t tz);

// A prop's rectangle in the covering query: its centre, its own x axis (cos yaw, −sin yaw) and
// its half widths at its scale grown by 0.05.
struct PropBox {
    float x = 0.0f, z = 0.0f;
    float cos_yaw = 1.0f, neg_sin_yaw = 0.0f;
    float half_x = 0.0f, half_z = 0.0f;
};
PropBox prop_box(const GroundProp& prop);
// Whether the box and the unit square of block cell (x, z) overlap; touching counts.
bool prop_box_covers(const PropBox& box, int32_t x, int32_t z);

// Whether a ground prop clear of trees covers block cell (x, z). Tiles are built once per thread
// (the map is emptied past 2048 tiles).
bool ground_props_near(uint64_t seed, int32_t x, int32_t z);
// Empties the calling thread's tiles of ground_props_near and hands back their memory.
void clear_ground_prop_tiles();

// A kind's reach: √(half_x² + half_z²) · scale from the size table.
float ground_prop_radius(uint16_t kind, float scale);

}  // namespace mf::world
