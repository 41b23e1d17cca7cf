#pragma once
// The weather map: a 128 x 128-column picture of what falling rain meets around a point (the roof,
// its underside, the floor below, the leaf canopy and its density, whether the roof is a fluid and
// how well the ground holds a puddle), with its packed words for the shaders. Each loaded chunk
// is surveyed once and cached; a block write drops the surveys around it.
#include <absl/container/flat_hash_map.h>

#include <array>
#include <cstdint>
#include <vector>

#include "world/core/pos.h"
#include "world/stream/world_fwd.h"

namespace mf::world {

inline constexpr int32_t kWeatherMapSide = 128;
inline constexpr size_t kWeatherMapCells = size_t(kWeatherMapSide) * kWeatherMapSide;

struct ColumnSurvey {
    int16_t roof = -32768;
    int16_t underside = -32768;
    int16_t floor = -32768;
    int16_t canopy = -32768;
    uint8_t surface_class = 0;
    uint8_t fluid = 0;
};

struct WeatherCell {
    float roof = -10000.0f;
    float underside = -10000.0f;
    float floor = -10000.0f;
    float canopy = -10000.0f;
    float density = 0.0f;
    float puddle = 0.0f;
    uint8_t fluid = 0;
    uint8_t valid = 0;
};

struct WeatherMap {
    bool bound = false;
    uint64_t seed = 0;
    int32_t origin_x = 0;
    int32_t origin_z = 0;
    std::vector<WeatherCell> cells = std::vector<WeatherCell>(kWeatherMapCells);
    std::vector<uint32_t> words = std::vector<uint32_t>(kWeatherMapCells, 0);
    absl::flat_hash_map<ChunkKey, std::array<ColumnSurvey, 576>> surveys;
    uint64_t revision = 0;
    float last_ms = 0.0f;
    bool dirty = true;
};

// Brings the map up to date around (x, z): at most six new chunk surveys a call, the cells and
// words rebuilt when anything they rest on changed. Returns the call's time in milliseconds.
float update_weather_map(WeatherMap& map, const World& world, float x, float y, float z);

// The survey of one column from the world's blocks (edits first), scanning down from `start`.
ColumnSurvey survey_column(const World& world, int32_t x, int32_t z, int32_t start);

// The packed word of a valid cell.
uint32_t weather_word(const WeatherCell& cell);

// The cell of column (x, z), or null outside the map.
const WeatherCell* weather_cell_at(const WeatherMap& map, float x, float z);

}  // namespace mf::world
