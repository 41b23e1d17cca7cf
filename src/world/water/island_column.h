#pragma once
// Island columns of Biomes worlds, in three stages:
//   island_column          one position alone: sea floor, or land from a chain of terms (base,
//                          hills, spine ridges, relief atlas, biome shapes, terraces, the home
//                          stream, creeks, landmarks), river carving, biome and surface;
//   settled_island_column  with its neighbours: gaps filled or unroofed, steep biomes cleaned,
//                          crevasses cut where they do not open into sea or lakes;
//   finish_island_column   the last edits: swamp flats, sea-floor arches, coasts and the
//                          interiors of the large relief features.
// All are pure functions of (seed, x, z).
#include <cstdint>
#include <optional>

#include "world/climate/biome.h"
#include "world/climate/islands.h"
#include "world/water/column.h"

namespace mf::world {

// Weighted sums of the biome rows' column parameters.
struct BiomeParams {
    float hills = 0.0f, mountains = 0.0f, badlands = 0.0f, crags = 0.0f;
    float swamp = 0.0f, dunes = 0.0f, forest = 0.0f, salt = 0.0f;
    float badlands_weight = 0.0f;
    float crag_weight = 0.0f;
    Biome dominant;
};

// `a` is a ruggedness (0..1), `b` a land weight (0..1).
BiomeParams island_biome_params(const IslandBlendEntry (&entries)[3], float a, float b);

Column island_column(uint64_t seed, int32_t x, int32_t z);

// What island_column hands the river carver, without the rest of the column: the ground height
// before rivers and the land value of the column's island hit. None where the column never
// reaches the carver (open sea).
struct GroundBeforeRivers {
    float height = 0.0f;
    float land = 0.0f;
};
std::optional<GroundBeforeRivers> island_ground_before_rivers(uint64_t seed, int32_t x, int32_t z);

// Cuts the crevasse at the column into it when no shore, flooded or stepped neighbour forbids.
Column carve_crevasse(uint64_t seed, int32_t x, int32_t z, const Column& column);

// The island column after gap settling, steep-biome clean-up and crevasse carving.
Column settled_island_column(uint64_t seed, int32_t x, int32_t z);

// Fills a gap that water would run into; removes the roof of a gap nothing supports.
Column settle_column_gap(uint64_t seed, int32_t x, int32_t z, const Column& column);

// The column of a Biomes world before island links.
Column finish_island_column(uint64_t seed, int32_t x, int32_t z);

struct ColumnSummary {
    int32_t height = 0;
    int32_t water_level = 0;
    bool shore = false;  // Ocean or Beach, or low ground by the sea
};

// The island column's summary, through the crevasse code's per-thread neighbour map.
ColumnSummary island_column_summary(uint64_t seed, int32_t x, int32_t z);

}  // namespace mf::world
