#pragma once
// The biome layout of a finite map: for each seed, once, extended biomes are handed to the
// blobs of the islands near the map square by climate, spread so that neighbouring islands
// differ, every extended biome appears where the class rules allow, and then every regional
// profile appears at least once.
#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "world/climate/biome.h"

namespace mf::world {

// What the layout reads of one island of the island grid.
struct LayoutIsland {
    uint64_t key = 0;
    float centre_x = 0.0f, centre_z = 0.0f;
    float half_x = 0.0f, half_z = 0.0f;
    uint8_t kind = 0;  // 0, 1 or 2; kind 2 in cell (0, 0) is the main island
    struct Blob {
        float temperature = 0.0f, moisture = 0.0f;
        Biome biome;
    };
    std::vector<Blob> blobs;
};

// The island grid of a seed: its origin and the islands of one cell (row, col, cell origin).
struct IslandGridView {
    float origin_x = 0.0f, origin_z = 0.0f;
    std::function<std::vector<LayoutIsland>(int32_t row, int32_t col, float x, float z)> islands_of_cell;
};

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

struct FiniteBiomeLayout {
    absl::flat_hash_set<uint64_t> island_keys;
    absl::flat_hash_map<std::pair<uint64_t, uint64_t>, Biome> blob_biomes;  // (island key, blob) → biome
};

// The island cells the finite map may touch, each with its origin, by row then column: the cells
// of samples 3200 apart over the square's reach about the grid origin.
std::vector<IslandCellRecord> finite_map_cells(uint64_t seed, float origin_x, float origin_z);

FiniteBiomeLayout build_finite_biome_layout(uint64_t seed, const IslandGridView& grid);

}  // namespace mf::world
