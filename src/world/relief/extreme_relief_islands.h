#pragma once
// What extreme relief reads of the islands, kept in one narrow place: the island regions of a
// 6400-block island cell, the island under a point and the direction to its centre.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace mf::world {

struct ExtremeIslandPoint {
    std::optional<uint64_t> island_id;  // the island covering the point
    float shape_x = 0.0f, shape_z = 0.0f;
    float land = -1.0f;
};

struct ExtremeIslandRegion {
    float shape_x = 0.0f, shape_z = 0.0f;  // the region's centre in shape space
    float warmth = 0.0f, wetness = 0.0f;
    uint8_t biome = 0;
    uint8_t variant = 0;
};

struct ExtremeIsland {
    uint64_t id = 0;
    uint8_t size_class = 0;
    std::vector<ExtremeIslandRegion> regions;
};

// The per-seed shift of the island grid.
std::pair<float, float> extreme_island_origin(uint64_t seed);

// The islands of cell (col, row) whose origin is (ox, oz), after the regional pass.
std::vector<ExtremeIsland> extreme_cell_islands(uint64_t seed, int32_t col, int32_t row, float ox, float oz);

ExtremeIslandPoint extreme_island_at(uint64_t seed, float x, float z);

// Unit vector from (x, z) toward the centre of the island there; (1, 0) without an island.
std::pair<float, float> extreme_island_center_direction(uint64_t seed, float x, float z);

}  // namespace mf::world
