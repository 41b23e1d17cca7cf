#pragma once
// Services of the relief code that the terrain columns use: the ore rarity of a seed and the
// crevasse sample of a column.
#include <cstdint>
#include <optional>

#include "world/biomes/biome.h"

namespace mf::world {

// The modulus of the ore rule (a 2×2×2 cell holds ore when its hash modulo it is below 3):
// 300 for rare ores, 193 for normal ones and for unregistered seeds, 110 for rich ones.
uint64_t ore_rarity_of_seed(uint64_t seed);

// The crevasse answer for one column.
struct CrevasseSample {
    float rel_offset = 0.0f;    // distance from the axis over the local half-width
    float edge_offset = 0.0f;   // distance from the axis minus the half-width, in blocks
    int32_t floor = 0;          // floor level of the crevasse
    bool icy_ground = false;    // the column's biome is Peaks or Tundra
    bool small_stream = false;  // the crevasse is a small one with a stream
    bool great = false;         // the crevasse is a great one
};

std::optional<CrevasseSample> crevasse_at(uint64_t seed, int32_t x, int32_t z, Biome biome);

}  // namespace mf::world
