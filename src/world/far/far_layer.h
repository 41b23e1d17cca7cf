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

// The fourth channel of a relief image's texel: the cell's height, offset and scaled to 16 bits.
uint16_t far_height_texel(const FarCell& cell, float height_offset, float height_scale);

// Rewrites the selected tiles of one image of one level and derives its mips. Returns one tile
// mask per mip: the mask given, then the tiles of each smaller mip that were rewritten.
std::vector<std::vector<uint8_t>> bake_far_level_image(std::span<const FarCell> cells, int image,
                                                       std::span<const uint8_t> mask,
                                                       std::span<uint8_t> slice, uint64_t grid,
                                                       float height_offset, float height_scale,
                                                       float cell_size);

// The upload list of the tiles `masks` marks (one tile mask per image and mip, image by image:
// mask k · mips + m for image k's mip m), image by image, mip by mip, row by row, each row's run of
// marked tiles one region; its bytes sized, not yet written. Sized first: grown run by run the
// list would pass through copies of up to twice its size.
FarUploads plan_far_uploads(std::span<const std::vector<uint8_t>> masks, uint64_t grid);

// The tiles of each mip that the mip-0 tile mask `mask` reaches: the mask, then per smaller mip
// the tiles whose texels are averaged from a marked tile.
std::vector<std::vector<uint8_t>> far_mip_masks(std::span<const uint8_t> mask, uint64_t grid);

// Bakes every tile of mip 0 in tile rows [row0, row1) of one image of one level (the same texels
// bake_far_level_image gives them); derive_far_mips then makes the image's smaller mips whole.
void bake_far_level_rows(std::span<const FarCell> cells, int image, std::span<uint8_t> slice, uint64_t grid,
                         float height_offset, float height_scale, float cell_size, uint64_t row0,
                         uint64_t row1);
void derive_far_mips(std::span<uint8_t> slice, uint64_t grid);

// The same texels a tile row at a time, for a bake that keeps no whole image: tile row `tz` of
// mip 0 into `rows`, which holds texel rows from 16·tz on; and rows [row0, row1) of the mip below
// a mip of side `above_size` into `mip` (that whole mip), from `above`, which holds the rows of
// the mip above from `above_first_row` on.
void bake_far_tile_row(std::span<const FarCell> cells, int image, std::span<uint8_t> rows, uint64_t grid,
                       float height_offset, float height_scale, float cell_size, uint64_t tz);
void derive_far_mip_rows(std::span<const uint8_t> above, uint64_t above_size, uint64_t above_first_row,
                         std::span<uint8_t> mip, uint64_t row0, uint64_t row1);

// Marks every tile with a dirty tile in its wrapped 3 × 3 neighbourhood.
std::vector<uint8_t> dilate_tile_mask(const std::vector<uint8_t>& dirty, uint64_t tiles);

}  // namespace mf::world
