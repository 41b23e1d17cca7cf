#pragma once
// Services of the relief code that the terrain columns use: the ore period of a seed and the
// crevasse sample of a column.
#include <cstdint>
#include <optional>

#include "world/biomes/biome.h"

namespace mf::world {

// The period of the ore rule: 300 for Rare ores, 193 for Normal (and unregistered seeds),
// 110 for Rich.
uint32_t ore_period(uint64_t seed);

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
