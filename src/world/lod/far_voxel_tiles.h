#pragma once
// Far-voxel tiles: square pieces of distant terrain at a coarser grain, one per (x, z, lod) of a
// world seed. A tile is a 34 × 34 grid of column records (the tile's own 32 × 32 cells of
// 2 << lod blocks and a border of one cell that overlaps its neighbours) and, at levels 0 and 1,
// boxes for tree trunks and crowns. `far_voxel_tile` is the one door to them: from the process
// table, else the tile's cache file, else a build from the terrain samples.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "world/gen/column/block_sinks.h"
#include "world/lod/far_samples.h"
#include "world/lod/far_key.h"

namespace mf::world {

inline constexpr int32_t kFarTileColumns = 34;
inline constexpr std::size_t kFarColumnCount = 34 * 34;
inline constexpr int16_t kNoWater = INT16_MIN;

// Column flags.
inline constexpr uint8_t kFarEmpty = 1;
inline constexpr uint8_t kFarLava = 2;
inline constexpr uint8_t kFarInlandWater = 4;
inline constexpr uint8_t kFarCanopy = 8;

struct FarVoxelColumn {
    int16_t height = 0;  // first free y of the column's top
    int16_t water = kNoWater;
    uint8_t top_tile = 0;
    uint8_t side_tile = 0;
    uint8_t under_tile = 0;
    uint8_t deep_tile = 0;
    std::array<uint8_t, 3> top_tint{128, 128, 128};
    std::array<uint8_t, 3> side_tint{128, 128, 128};
    uint8_t flags = 0;
    // Shading detail of the faces top, −x, +x, −z, +z: 0 unmeasured, 1 canopy or structure top,
    // else 2 + V + 4 · U.
    std::array<uint8_t, 5> face_detail{};

    bool operator==(const FarVoxelColumn&) const = default;
};

// The column of an EMPTY record: nothing shows there.
constexpr FarVoxelColumn empty_far_column() {
    FarVoxelColumn c;
    c.flags = kFarEmpty;
    return c;
}

// An axis-aligned box of world blocks, ends exclusive.
struct FarVoxelBox {
    int16_t min_x = 0;
    int16_t min_y = 0;
    int16_t min_z = 0;
    int16_t max_x = 0;
    int16_t max_y = 0;
    int16_t max_z = 0;
    uint8_t top_tile = 0;
    uint8_t side_tile = 0;
    std::array<uint8_t, 3> tint{128, 128, 128};

    bool operator==(const FarVoxelBox&) const = default;
};

struct FarVoxelTile {
    std::vector<FarVoxelColumn> columns;  // 1156, index i + 34 · j
    std::vector<FarVoxelBox> boxes;
    FarVoxelKey key;
    float build_ms = 0.0f;
    bool from_cache = false;
    bool quick = false;
};
using SharedFarTile = std::shared_ptr<const FarVoxelTile>;

// ---- Geometry ----

// 64 << lod.
int32_t far_tile_size(uint8_t lod);
// 2 << lod.
int32_t far_tile_cell(uint8_t lod);
// The tile's world origin: (x, z) · (64 << lod) in 32-bit wrapping arithmetic.
std::array<int32_t, 2> far_voxel_tile_origin(const FarVoxelKey& key);
// The grid column (i, j) of world column (wx, wz); none outside 0..33.
std::optional<std::pair<int32_t, int32_t>> far_grid_column(const FarVoxelKey& key, int32_t wx, int32_t wz);

// ---- Building ----

// The sample offset inside a cell at this level: (px, pz).
std::array<int32_t, 2> far_sample_offset(uint8_t lod);

// One land column from its samples in point order (four, or one in a quick build): EMPTY with
// fewer than two usable samples (none in a quick build); else the median's height and layers, the
// most common surface block (ties to the median's, then the lowest), and water when at least half
// the usable samples are wet. `median` is set to the median sample (state 2 for an EMPTY column).
FarVoxelColumn far_land_column(std::span<const FarColumnSample> samples, bool quick, FarColumnSample& median);

// The trunk box of a tree centred on (cx, cz) from its ground y up to half a block past its crown
// base (Log sides, neutral tint).
FarVoxelBox far_trunk_box(double cx, double cz, int32_t y, double crown_base);
// One crown layer from y0 to y1 of half-width w around (cx, cz), on a grid of g blocks (1 at
// level 0, 2 at level 1); tiles and tint are the caller's. Every box covers at least one cell.
FarVoxelBox far_crown_layer(double cx, double cz, double y0, double y1, double w, double g);

struct FaceLight;
// The five face-detail bytes of a column's five accumulators.
std::array<uint8_t, 5> pack_face_detail(const std::array<FaceLight, 5>& faces);

// Tint bytes that turn `reference` into `colour`, mixed by `mix`: 128 neutral, 32 steps per
// doubling of linear light.
std::array<uint8_t, 3> far_tint(std::array<float, 3> colour, std::array<uint8_t, 3> reference, float mix);

// The columns and boxes of a new tile for the wrapped key; key, build_ms, from_cache and quick
// are the caller's.
FarVoxelTile build_far_voxel_tile(uint64_t seed, const FarVoxelKey& key, bool quick);

// The key moved into the central copy of an unbounded Biomes world; other worlds keep it.
FarVoxelKey wrap_far_voxel_key(uint64_t seed, const FarVoxelKey& key);

// The tile from the process table, else its cache file, else built (and stored in both unless
// quick). Never fails.
SharedFarTile far_voxel_tile(uint64_t seed, const FarVoxelKey& key, bool quick = false);

struct FarHeight {
    float height = 0.0f;
    uint32_t top_tile = 0;
    bool wet = false;
    float water = 0.0f;
};
// The column of world column (wx, wz) in the tile of `key`; none outside the grid or EMPTY.
std::optional<FarHeight> far_voxel_height_at(uint64_t seed, const FarVoxelKey& key, int32_t wx, int32_t wz);

// The number of tiles in the process table (for tests and statistics).
std::size_t far_tile_table_size();
// Empties the process table.
void clear_far_tile_table();

// The structure pass of a tile at levels 0 to 2: the settlement fill over the tile's 34 × 34
// grid of (2 << lod)-block cells, keyed from the grid's outer corner.
LodTileTarget far_voxel_structure_tops(uint64_t seed, const FarVoxelKey& key);

}  // namespace mf::world
