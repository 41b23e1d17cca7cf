#pragma once
// The level images of the far map: per level a colour image (surface colour and a ground code)
// and a relief image (slopes, shade and far tile, height), 16-bit RGBA with a full mip chain,
// baked 16 × 16 tiles at a time.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "world/far/far_map.h"

namespace mf::world {

inline constexpr uint64_t kFarTile = 16;

constexpr uint64_t far_tiles_per_row(uint64_t size) {
    return (size + kFarTile - 1) / kFarTile;
}

// Rewrites the selected tiles of one image of one level and derives its mips. Returns one tile
// mask per mip: the mask given, then the tiles of each smaller mip that were rewritten.
std::vector<std::vector<uint8_t>> bake_far_level_image(std::span<const FarCell> cells, int image,
                                                       std::span<const uint8_t> mask,
                                                       std::span<uint8_t> slice, uint64_t grid,
                                                       float height_offset, float height_scale,
                                                       float cell_size);

// Marks every tile with a dirty tile in its wrapped 3 × 3 neighbourhood.
std::vector<uint8_t> dilate_tile_mask(const std::vector<uint8_t>& dirty, uint64_t tiles);

}  // namespace mf::world
