#pragma once
// Small services on top of the island layout and the island column: the climate of a point
// (seaside life, sounds, decoration, far terrain), a cached column summary for the crevasse
// checks, and the waterfalls within sight of a point.
#include <cstdint>
#include <vector>

#include "world/relief/waterfall.h"

namespace mf::world {

struct IslandBlend;

// Temperature, moisture and relief, each near 0..1 (relief clamped to [0, 1]).
struct ClimateSample {
    float temperature = 0.5f;
    float moisture = 0.5f;
    float relief = 0.0f;
};

ClimateSample climate_at(uint64_t seed, float x, float z);
// The same, from the point's island blend when the caller has it already.
ClimateSample climate_at(uint64_t seed, const IslandBlend& blend, float x, float z);

struct ColumnSummary {
    int32_t height = 0;
    int32_t water_level = 0;
    bool shore = false;  // Ocean or Beach, or low ground by the sea
};

// The island column's summary, through the relief code's per-thread neighbour map.
ColumnSummary island_column_summary(uint64_t seed, int32_t x, int32_t z);

struct FallSighting {
    float brink_x = 0.0f, brink_level = 0.0f, brink_z = 0.0f;
    float dir_x = 0.0f, dir_z = 0.0f;
    float drop = 0.0f;
    float width = 0.0f;
    Waterfall fall;
    uint8_t source = 0;  // 0 river or landmark, 1 crevasse
};

// The falls whose brinks lie within `radius` of the point, nearest first.
std::vector<FallSighting> waterfalls_near(uint64_t seed, float x, float z, float radius);

}  // namespace mf::world
