#pragma once
// The biome layout of a finite map: for each seed, once, extended biomes are handed to the
// blobs of the islands near the map square by climate, spread so that neighbouring islands
// differ, every extended biome appears where the class rules allow, and then every regional
// profile appears at least once.
#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <cstdint>
#include <functional>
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

struct FiniteMapCell {
    int32_t row = 0, col = 0;
    float x = 0.0f, z = 0.0f;
};

struct FiniteBiomeLayout {
    absl::flat_hash_set<uint64_t> island_keys;
    absl::flat_hash_map<std::pair<uint64_t, uint64_t>, Biome> blob_biomes;  // (island key, blob) → biome
};

// The island cells the finite map may touch, by row then column.
std::vector<FiniteMapCell> finite_map_cells(uint64_t seed, float origin_x, float origin_z);

FiniteBiomeLayout build_finite_biome_layout(uint64_t seed, const IslandGridView& grid);

}  // namespace mf::world
