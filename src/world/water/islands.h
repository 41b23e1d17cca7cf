#pragma once
// Services of the water, coast and island code that the terrain columns use: the base column
// of Biomes worlds, the world's outer edge, the island samples and link data of Biomes seeds,
// the river line of Islands-world islands and frozen water.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "world/biomes/biome.h"
#include "world/gen/column.h"
#include "world/gen/island_cells.h"
#include "world/gen/island_links.h"

namespace mf::world {

// The column of a Biomes world before island links.
Column biomes_base_column(uint64_t seed, int32_t x, int32_t z);

// Turns the outer ring of the 16384-block world frame into sea.
void distance_falloff(int32_t x, int32_t z, Column& column);

// Fills the link and channel lists and the 256-block grid of a Biomes seed.
void build_link_table(uint64_t seed, LinkTable& table);

using LinkCircles = std::shared_ptr<const std::vector<LinkCircle>>;
// Circles near a coast around the channel features of a Biomes seed.
LinkCircles island_link_points(uint64_t seed);

struct IslandRecord {
    float centre_x = 0.0f, centre_z = 0.0f;
};

// The island sample of the 6400-block island cell holding a point.
struct IslandSample {
    std::shared_ptr<const std::vector<IslandRecord>> records;
    std::optional<uint32_t> island;  // the island covering the point, in `records`
    float shape_x = 0.0f, shape_z = 0.0f;  // the point in shape space
    float land = -1.0f;  // inland depth: −1 off islands, about +1 per 192 blocks inward
};

IslandSample island_at(uint64_t seed, float x, float z);

// The climate of a point: warmth, wetness and highland, each about 0..1.
struct CoastSample {
    float warmth = 0.5f;
    float wetness = 0.5f;
    float highland = 0.0f;
};
CoastSample coast_at(uint64_t seed, float x, float z);

struct IslandShape {
    Biome biome;
    Biome biomes[3];
    float weights[3] = {1.0f, 0.0f, 0.0f};
    float climate[3] = {0.5f, 0.5f, 0.1f};  // the third is 0.1 where no island is near
};
IslandShape island_shape(uint64_t seed, const IslandSample& sample);

struct BiomeParams {
    float tree_cover = 0.0f;
};
BiomeParams blend_biome_params(const IslandShape& shape, float t, float scale);

// The sideways offset of an island's river line at position u along its long axis.
float island_layout_noise(const IslandCell& cell, float u);

// Whether the water cell at y is ice.
bool water_is_ice(uint64_t seed, int32_t x, int32_t z, int32_t height, int32_t water_level, int32_t y);

}  // namespace mf::world
