#pragma once
// The far map: the land beyond the loaded chunks as a clipmap of up to five square levels of
// cells around a build centre, each level twice as coarse as the one before. Cells sit in a ring
// (world cell (i, j) at grid·(j mod grid) + (i mod grid)), so moving the window rewrites only the
// cells that change. A build hands over the level images whole in one shared byte buffer,
// `far_layer`, that lives only as long as its bake, or only their changed tiles in an upload
// list (with, for the horizon mesh, the heights alone): the map keeps the cells and their tile
// hashes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace mf::world {

// Cells are measured from this offset: cell (i, j) of cell size c covers the blocks
// [48 + i·c, 48 + (i+1)·c) in x and likewise in z.
inline constexpr int32_t kFarOrigin = 48;
inline constexpr float kFarHeightOffset = -61.0f;
inline constexpr float kFarHeightScale = 1085.0f / 255.0f;

struct FarCell {
    int16_t height16 = 0;
    int16_t height = 0;
    uint8_t biome = 0;
    std::array<uint8_t, 3> surface_colour{};
    uint8_t tree_cover = 0;
    uint8_t canopy = 0;
    std::array<uint8_t, 3> strata_colour{};
    uint8_t far_tile = 0;
    // One byte for the three flags: a million cells a level at the far views.
    bool sea : 1 = false;
    bool lake : 1 = false;
    bool tree_ground : 1 = false;

    bool operator==(const FarCell&) const = default;
};
static_assert(sizeof(FarCell) == 16);

// What every cell outside a level's covered bounds holds: open sea at height 3.
FarCell far_outside_cell();

struct FarLevelWindow {
    int32_t origin_x = 0;
    int32_t origin_z = 0;
    int32_t size = 0;
    int32_t min_x = 0;
    int32_t min_z = 0;
    int32_t max_x = 0;
    int32_t max_z = 0;
    bool inner_skip = false;

    bool contains(int32_t x, int32_t z) const {
        return x >= origin_x && x < origin_x + size && z >= origin_z && z < origin_z + size;
    }
    bool in_bounds(int32_t x, int32_t z) const {
        return x >= min_x && x <= max_x && z >= min_z && z <= max_z;
    }
    // The square of cells whose offsets from the origin lie in [size/4, 3·size/4) on both axes.
    bool in_inner_half(int32_t x, int32_t z) const {
        const int32_t ox = x - origin_x, oz = z - origin_z;
        return ox >= size / 4 && ox < 3 * size / 4 && oz >= size / 4 && oz < 3 * size / 4;
    }
};

using FarLayer = std::vector<uint8_t>;

struct FarMap {
    bool built = false;
    uint64_t grid = 0;
    uint64_t level_count = 0;
    std::vector<FarLevelWindow> level_windows;
    std::vector<std::vector<FarCell>> level_cells;
    // The cells as last shown (the level's cells with the inner half filled from the finer level)
    // are kept as one hash per 16 × 16 tile: the next build finds its changed tiles by them, and
    // the map holds a single copy of its cells.
    std::vector<std::vector<uint64_t>> shown_tiles;
    bool force_full = false;
    bool coarse_request = false;
    bool last_coarse = false;
};

struct FarUploadRegion {
    uint64_t offset = 0;
    uint32_t layer = 0;
    uint32_t mip = 0;
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;

    bool operator==(const FarUploadRegion&) const = default;
};

struct FarUploads {
    std::vector<FarUploadRegion> regions;
    std::vector<uint8_t> bytes;
};

struct FarBake {
    std::optional<FarUploads> uploads;  // absent: upload everything
    // Every level image; absent in a bake that hands over only its upload list.
    std::shared_ptr<const FarLayer> far_layer;
    // Without `far_layer`, where the horizon mesh is baked: the relief images' heights in mip 0
    // (their fourth channel), grid² a level, level by level, each in the ring order of its cells.
    std::vector<uint16_t> heights;
    uint64_t grid = 0;
    int32_t centre_x = 0;
    int32_t centre_z = 0;
    uint64_t level_count = 0;
    float near_radius = 0.0f;
    float inner_radius = 0.0f;
    uint64_t trees_painted = 0;
    uint64_t horizon_cells = 0;
    uint64_t horizon_samples = 0;
    uint64_t cells_sampled = 0;
    double build_ms = 0.0;
    double horizon_ms = 0.0;
    double cells_ms = 0.0;
    float height_offset = kFarHeightOffset;
    float height_scale = kFarHeightScale;
    float forest_trees = 0.0f;
};

// One bake that takes the device's images from what they held before `earlier` to what `later`
// leaves, for when both arrive before either is taken in: `later` where it holds its images
// whole, else `earlier`'s whole images with `later`'s changes laid over them, else one upload
// list of both, a tile both rewrite coming from `later`.
std::shared_ptr<const FarBake> fold_far_bakes(const FarBake& earlier, std::shared_ptr<const FarBake> later);

// Moves a built map by a wrap shift of the world coordinates (blocks): windows by whole cells,
// rings rotated so every cell keeps its content; the next build rebakes every tile.
void recentre_far_map(FarMap& map, int32_t dx, int32_t dz);

// Level geometry from the view distance (blocks).
uint64_t far_grid_for(float view_distance);
uint64_t far_level_count_for(uint64_t grid, float view_distance);
constexpr int32_t far_cell_size(size_t level) {
    return int32_t{2} << level;
}
// Whether a level is usable at Chebyshev distance `d` from the build centre.
bool far_level_usable(uint64_t grid, size_t level, float d);

// The window a build at `centre` with view distance `view` gives level `level`.
FarLevelWindow far_level_window(uint64_t grid, size_t level, int32_t centre_x, int32_t centre_z, float view);

// Ring index of world cell (x, z).
constexpr size_t far_ring_index(uint64_t grid, int32_t x, int32_t z) {
    const auto g = static_cast<int64_t>(grid);
    const int64_t i = ((x % g) + g) % g, j = ((z % g) + g) % g;
    return static_cast<size_t>(g * j + i);
}

// [n, n/2, …, 1]; [n] for n < 2.
std::vector<uint64_t> mip_chain(uint64_t n);
// Bytes of one (level, image) block of `far_layer`: Σ s²·8 over the mip chain of grid.
uint64_t far_layer_chunk_bytes(uint64_t grid);

// The baked height of one level at world point (x, z), read bilinearly from the relief image, or
// from the heights where the bake holds no whole images; 0 where it holds neither.
float far_map_height_at(const FarBake& bake, size_t level, float x, float z);

// The far height at (x, z) seen from (ref_x, ref_z), blended between two levels; none where no
// level covers the point.
std::optional<float> far_map_sample_blended(const FarBake& bake, float x, float z, float ref_x, float ref_z);

}  // namespace mf::world
