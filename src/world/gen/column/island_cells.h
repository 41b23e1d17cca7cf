#pragma once
// Islands worlds: an endless sea with one island in every 640-block cell. Each island is a
// turned ellipse near its cell centre with a river along its long axis, a chain of hills to
// one side, scattered peaks, and beaches, shallows and reefs around its coast.
#include <cstdint>

#include "world/water/column.h"

namespace mf::world {

struct IslandCell {
    float centre_x = 0.0f;
    float centre_z = 0.0f;
    float cos = 1.0f;
    float sin = 0.0f;
    float a = 0.0f;  // semi-axis along the long axis, 201..244
    float b = 0.0f;  // semi-axis across it, 130..191
    uint64_t hash = 0;
};

inline constexpr int32_t kIslandCellSize = 640;

// The cell index of a block coordinate: floor((v + 320) / 640).
int32_t island_cell_index(int32_t v);

// The island of cell (cx, cz) of a seed.
IslandCell island_cell(uint64_t seed, int32_t cx, int32_t cz);

// The column of an Islands-world seed at block (x, z).
Column island_cell_column(uint64_t seed, int32_t x, int32_t z);

// The sideways offset of an Islands-world island's river line at position u along its long axis.
float island_layout_noise(const IslandCell& cell, float u);

}  // namespace mf::world
