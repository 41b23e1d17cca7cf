#pragma once
// Services of the cave code: the cave record of one block column, the cells of the 4-block
// cave lattice and their per-thread cache, the carved-level mask, the per-thread switch that
// turns caves off, and the block a column ends with once carved.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "world/core/pos.h"
#include "world/water/column.h"

namespace mf::world {

// The lining of a column's cave walls.
enum class CaveStyle : uint8_t {
    Bare = 0,
    Dripping = 1,
    Lush = 2,
    Marbled = 3,
    Muddy = 4,
    Frozen = 5,
    Deep = 6
};

// One lattice column of the cave grid: 53 levels (y = −60 … 148, 4 apart) of four fields.
struct CaveCellEntry {
    float tunnel_a = 0.0f;
    float tunnel_b = 0.0f;
    float chamber = 0.0f;
    float cavern = 0.0f;
};
inline constexpr int kCaveCellLevels = 53;
struct CaveCell {
    std::array<CaveCellEntry, kCaveCellLevels> entries{};
};
using SharedCaveCell = std::shared_ptr<const CaveCell>;

inline constexpr int32_t kCaveBottom = -57;
// In a repeating Biomes world no column with |x| or |z| at least this far out is carved.
inline constexpr int32_t kCaveSeamBand = 7833;

// The cave record of one block column. The defaults carve nothing.
struct CaveColumn {
    std::optional<int32_t> lake_level;
    std::optional<int32_t> water_line;
    std::shared_ptr<const std::vector<float>> densities;
    std::shared_ptr<const std::vector<uint8_t>> carved;
    uint64_t seed = 0;
    std::array<SharedCaveCell, 4> corners{};  // (cx, cz), (cx + 1, cz), (cx, cz + 1), (cx + 1, cz + 1)
    float frac_x = 0.0f;
    float frac_z = 0.0f;
    bool has_cavern = false;
    float cavern_centre = 0.0f;
    float cavern_size = 0.0f;
    bool ice_band = false;
    int32_t ice_from = 0;
    int32_t ice_to = 0;
    bool moss_band = false;
    int32_t moss_from = 0;
    int32_t moss_to = 0;
    int32_t top = std::numeric_limits<int32_t>::min();
    int32_t bottom = kCaveBottom;
    float chamber_weight = 0.0f;
    int32_t floor_limit = std::numeric_limits<int32_t>::min();
    int32_t shallow_from = std::numeric_limits<int32_t>::max();
    float tunnel_width = 1.0f;
    int32_t wet_cap = std::numeric_limits<int32_t>::max();
    CaveStyle style = CaveStyle::Bare;
};

// The 53 entries of lattice column (cx, cz), standing at block (4·cx, 4·cz).
CaveCell build_cave_cell(uint64_t seed, int32_t cx, int32_t cz);

// Cells a thread's cache holds before it is emptied whole: 2048 cells cover about 80 chunks,
// well past the neighbours a chunk build shares cells with, for under 2 MiB a thread.
inline constexpr std::size_t kCaveCellCacheLimit = 2048;
// The per-thread cached cave cell of lattice column (cx, cz). The cache is emptied whole when it
// holds more than kCaveCellCacheLimit cells.
SharedCaveCell cave_cell_closure(uint64_t seed, int32_t cx, int32_t cz);
// Cells in the calling thread's cache.
std::size_t cave_cell_cache_size();
// Empties the calling thread's cell cache and hands back its memory.
void clear_cave_cell_cache();

// The cave density of level y of the record's column, positive inside a cave; −9 without
// corners or above the lattice.
float cave_density(const CaveColumn& record, int32_t y);

// Computes the record's per-level densities and carved flags for the column at (x, z); `ground`
// gives the heights of its side neighbours.
void build_cave_mask(CaveColumn& record, int32_t x, int32_t z, int32_t surface, GroundSampler ground);

// The per-thread mode that makes cave records carve nothing (ThreadMode::CavesOff).
bool caves_off();

// Whether the seed's world repeats every 16,384 blocks: a Biomes world without a map limit.
bool cave_world_repeats(uint64_t seed);

// The generator coordinates of block column (x, z), wrapped to 14 bits outside the frame
// −8192 … 8191 when the world repeats, and whether the column lies in the band next to the
// repeat seam where nothing is carved.
struct CaveFrame {
    int32_t x = 0;
    int32_t z = 0;
    bool seam = false;
};
CaveFrame cave_frame(bool repeats, int32_t x, int32_t z);

// The block that carving leaves at (x, y, z) of the record's column: air, water or a cave floor
// kind, else `base`.
Block cave_block_override(const CaveColumn& record, int32_t x, int32_t y, int32_t z, Block base);

// cave_block_override over levels kMinY .. top - 1 of the record's column, held in
// column[y - kMinY]; only the levels that carving, the bands and the water line reach are visited.
void cave_column_override(const CaveColumn& record, int32_t x, int32_t z, int32_t top, Block* column);

}  // namespace mf::world
