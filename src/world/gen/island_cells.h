#pragma once
// Islands worlds: an endless sea with one island in every 640-block cell. Each island is a
// turned ellipse near its cell centre with a river along its long axis, a chain of hills to
// one side, scattered peaks, and beaches, shallows and reefs around its coast.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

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

// One island cell of a listing: its column and row, and the point the caller placed in it.
struct IslandCellRecord {
    int32_t column = 0;
    int32_t row = 0;
    float x = 0.0f;
    float z = 0.0f;

    bool operator==(const IslandCellRecord&) const = default;
};

// Island cells gathered by (row, column), each with a point (x, z), as records in ascending
// (row, column) order: the key's parts swap places, the point is copied as it stands.
std::vector<IslandCellRecord> island_cell_records(
    const std::map<std::pair<int32_t, int32_t>, std::pair<float, float>>& cells);

}  // namespace mf::world
