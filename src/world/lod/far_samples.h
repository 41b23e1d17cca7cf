#pragma once
// Terrain samples for far-voxel tiles: one FarColumnSample per sampled world column for a tile's
// column records, and a square LodHeightGrid of LodSample cells that answers, for any world
// column, how high the land is, where its gap lies and what stands on its top level: from the
// grid inside it, by a direct terrain sample outside. Unbounded Biomes worlds repeat every 16384
// columns; columns beyond a finite map's edge are outside (height kOutsideHeight, state 2).
#include <cstdint>
#include <vector>

#include "world/core/block.h"

namespace mf::world {

// The height of a column outside the map limit: below every real height, so it never occludes.
inline constexpr int32_t kOutsideHeight = -536870912;

struct LodSample {
    int32_t height = 0;
    int32_t gap_bottom = 0;  // 0 without a gap
    int32_t gap_top = 0;
    uint8_t form = 0;  // 0 nothing on the top level, 1 a shaped stone block, 2 a snow layer
};

struct LodHeightGrid {
    std::vector<LodSample> samples;  // width · width, index (x − origin_x) + (z − origin_z) · width
    uint64_t seed = 0;
    int32_t origin_x = 0;
    int32_t origin_z = 0;
    int32_t width = 0;
};

enum : uint32_t { kSampleDry = 0, kSampleFluid = 1, kSampleOutside = 2 };

struct FarColumnSample {
    uint32_t state = kSampleOutside;
    int32_t fluid_level = 3;  // the inland fluid level, else 3
    int32_t height = 0;       // first free y; 3 for frozen sea
    int16_t gap_bottom = 0;
    int16_t gap_top = 0;
    uint8_t biome_kind = 0;  // the column's two class bytes, handed on to the tree look
    uint8_t biome_ext = 0;
    bool lava = false;
    bool water = false;
    Block surface_block = Block::Air;
    Block under_block = Block::Air;
    Block deep_block = Block::Air;
};

// `block` itself, or `surface` when `block` is a thin or non-solid kind.
Block solid_or_surface(Block surface, Block block);

// The direct sample of one world column (form 0) and its surface block.
LodSample direct_lod_sample(uint64_t seed, int32_t x, int32_t z, Block* surface = nullptr);

// The stored cell when (x, z) lies inside the grid, else a direct sample.
LodSample lod_grid_sample(const LodHeightGrid& grid, int32_t x, int32_t z);

// Samples width × width columns from the origin (rows of z outer, x inner) and classifies them.
LodHeightGrid build_lod_grid(uint64_t seed, int32_t origin_x, int32_t origin_z, int32_t width);

// A grid from samples the caller already has, with one surface block per sample in the same
// order; in Biomes worlds the inner cells get their forms from their eight neighbours.
LodHeightGrid lod_grid_from_samples(uint64_t seed, int32_t origin_x, int32_t origin_z, int32_t width,
                                    std::vector<LodSample> samples, const std::vector<Block>& surfaces);

FarColumnSample sample_far_column(uint64_t seed, int32_t x, int32_t z);

}  // namespace mf::world
