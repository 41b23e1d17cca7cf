#pragma once
// Rock masses of planet worlds: a jittered 40-block cell pattern, each cell holding at most one
// noise-roughened squashed sphere standing on or above the ground.
#include <cstdint>
#include <optional>
#include <vector>

namespace mf::world {

struct PlanetRock {
    uint64_t hash = 0;  // the cell's hash
    float x = 0.0f;     // centre
    float y = 0.0f;
    float z = 0.0f;
    float radius = 0.0f;  // 5 to 28
    uint8_t kind = 0;     // 0..3
};

// The rock of cell (i, j) of 40 blocks, when the cell holds one.
std::optional<PlanetRock> planet_cell_rock(uint64_t seed, int32_t i, int32_t j);

// The rocks whose cells (the column's and its eight neighbours) can touch column (x, z).
std::vector<PlanetRock> planet_cell_features(uint64_t seed, int32_t x, int32_t z);

struct PlanetTileFeatures {
    uint8_t marker = 255;
    int32_t zero = 0;
    int32_t top = -28;  // the highest rock block top over the column; -28 when none
    uint32_t colour = 0x767676;
};

PlanetTileFeatures planet_tile_features(uint64_t seed, int32_t x, int32_t z);

// One in n for the coarse block cell of (p, q, r) under key k; n is never 0.
bool planet_cell_roll(uint64_t k, uint64_t seed, int32_t p, int32_t q, int32_t r, uint64_t n);

}  // namespace mf::world
