#pragma once
// The terrain generator's record of one block column: how high the ground is, what lies on
// top, where water stands, what gap opens inside the ground, and its biome and strata. The
// island column fills it first; later stages and assembly refine it.
#include <cstdint>

#include "world/climate/biome.h"
#include "world/core/block.h"

namespace mf::world {

// An open span inside the ground: gap_bottom <= y < gap_top is open; the block at
// gap_bottom − 1 is the floor of the gap. The bounds are read only when present.
struct ColumnGap {
    bool present = false;
    int16_t gap_bottom = 0;
    int16_t gap_top = 0;

    bool operator==(const ColumnGap&) const = default;
};

// Sea level of every world with a sea.
inline constexpr int32_t kSeaLevel = 3;

struct Column {
    int32_t height = 0;      // first y above the ground; the surface block is at height − 1
    int32_t soil_depth = 0;  // soil layers under the surface (one fewer on Classic columns)
    ColumnGap gap;
    Biome biome;
    int16_t water_level = 0;  // open y below it hold water when has_water; −60 when dry
    bool has_water = false;
    uint8_t terrain_class = 0;  // 0 sea floor … 3 lowland, 4 forest, 5 upland and rock, 6 peaks
    Block surface = Block::Air;
    int8_t strata_offset = 0;

    bool operator==(const Column&) const = default;
};

// The finished ground of a seed at block (x, z). Assembly hands it to the stages that look at
// their neighbours' finished columns (sample_column_cached).
using GroundSampler = Column (*)(uint64_t seed, int32_t x, int32_t z);

}  // namespace mf::world
