#pragma once
// The Hell dimension: a closed underworld of rock ground, open space and rock roof. Its base
// columns, full columns (platforms, lavafalls, lava lakes and pools, rock spans), blocks, chunk
// fill and arrival point.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "world/core/block.h"
#include "world/core/pos.h"
#include "world/hell/hell_regions.h"

namespace mf::world {

struct Chunk;
struct HellLandMass;

// The ground, roof and solidity of a column before the features that need neighbours.
struct HellColumnBase {
    int32_t floor = 0;    // first open level
    int32_t ceiling = 0;  // first roof level, at most 254
    HellRegion region = HellRegion::LavaSea;
    bool solid = false;  // rock from bottom to top
};
HellColumnBase hell_column_base(uint64_t seed, int32_t x, int32_t z);

struct HellColumn {
    uint32_t has_span = 0;     // 1 when a rock span crosses the open space
    int32_t span_bottom = 0;   // lowest span level
    int32_t span_top = 0;      // first level above the span
    int32_t floor = 0;         // first open level; the top ground block is at floor - 1
    int32_t ceiling = 0;       // first roof level
    int32_t lava_level = -12;  // open levels below it are lava
    bool solid = false;        // rock from bottom to top
    bool lava_column = false;  // the whole open space is lava (a lavafall)
    bool platform = false;     // on a cell's arrival platform
    HellRegion region = HellRegion::LavaSea;
};

// The arrival platform of a 352 m cell; found is 0 or 1.
struct HellCell {
    int32_t found = 0;
    int32_t x = 0;
    int32_t floor = 0;
    int32_t z = 0;
};

// The lavafall spot of a 44 m cell, when the cell has one; whether lava falls there depends on
// the column at the spot.
struct HellLavafall {
    float x = 0.0f;
    float z = 0.0f;
    float radius = 0.0f;
};
std::optional<HellLavafall> hell_lavafall(uint64_t seed, int32_t i, int32_t j);

HellColumn hell_column(uint64_t seed, int32_t x, int32_t z);
HellCell hell_cell(uint64_t seed, int32_t cx, int32_t cz);
// The rock band a land mass lays over (fx, fz), as (bottom, top).
std::optional<std::pair<int32_t, int32_t>> hell_land_span(uint64_t seed, const HellLandMass& mass, float fx,
                                                          float fz);

// Blocks. The caller passes the column of (x, z).
Block hell_block_at(uint64_t seed, const HellColumn& column, int32_t x, int32_t y, int32_t z);
// The top ground block, without dressing or carving.
Block hell_surface_block(uint64_t seed, const HellColumn& column, int32_t x, int32_t z);
Block hell_deep_rock(uint64_t seed, int32_t x, int32_t y, int32_t z);
// The dressing pass over a chosen block.
Block hell_structure_block(uint64_t seed, const HellColumn& column, int32_t x, int32_t y, int32_t z,
                           Block block, bool in_span, int32_t span_depth, int32_t y_min, int32_t y_max);
// Fills a Hell chunk's blocks and its 26 x 26 heights (each column's floor), then adds the Hell
// section placements.
void hell_section_fill(uint64_t seed, Chunk& chunk);

struct HellExtra {
    int32_t x = 0;
    int32_t z = 0;
    uint64_t hash = 0;
};
// One point per cell of `cell` blocks over the chunk's columns and a margin.
std::vector<HellExtra> hell_section_extras(uint64_t seed, int32_t x0, int32_t z0, int32_t cell,
                                           int32_t margin, uint64_t salt);

// A standing place on solid ground with open space above, near (x, z); y is the column's floor.
BlockPos find_hell_arrival(uint64_t seed, int32_t x, int32_t z);

struct HellLanding {
    bool found = false;
    float x = 0.0f;
    float z = 0.0f;
};
// The nearest lavafall centre among the 3 x 3 lavafall cells around the point.
HellLanding nearest_hell_landing(uint64_t seed, float x, float z);

}  // namespace mf::world
