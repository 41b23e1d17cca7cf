#pragma once
// How the relief shapes the land of a seed around the origin: sea and land shares, how much land
// the relief atlas drives, which atlas tiles appear and how often, how steep the land is and how
// wide the sea stretches between coasts are. A probe report, not part of play.
#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "base/json.h"

namespace mf::world {

// The land cells of the square −R..R−1 of 384 m cells, R = ceil(radius / 384), with their relief
// tiles, ordered by (cx, cz).
using ReliefTileMap = std::map<std::pair<int32_t, int32_t>, uint16_t>;
ReliefTileMap relief_land_cells(uint64_t seed, float radius);

// The tile-variety report of a set of land cells, each tile's archetype read from `archetypes`.
base::json::Value relief_tile_variety(const ReliefTileMap& land, std::span<const uint8_t> archetypes);

// The variety of the relief tiles over the land cells of the 384 m cells −R..R−1 on each axis,
// R = ceil(radius / 384): counts of cells, tiles and archetypes and how often neighbours repeat.
base::json::Value survey_relief_tiles(uint64_t seed, float radius);

// How strongly the island ground at (x, z) follows the relief atlas, in [0, 0.9]; 0 off Biomes
// worlds.
float island_relief_weight(uint64_t seed, int32_t x, int32_t z);

// The element at index round((n − 1) · q) of a sorted list (0 when empty).
int32_t width_percentile(std::span<const int32_t> sorted, float q);

// The widths (metres, 4 per sea sample) of the sea stretches with land on both sides along one
// line of land flags (1 land, 0 sea); open sea at either end is not a stretch.
void sea_gaps_of_line(std::span<const uint8_t> land, std::vector<int32_t>& widths);

// The report of the 4.8 km square around the origin (keys sorted).
base::json::Value survey_relief(uint64_t seed);

}  // namespace mf::world
