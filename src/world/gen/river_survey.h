#pragma once
// Diagnostics of the planned rivers around the world origin (the "hydrology" report and the
// hydrology plan image), and the rows other water surveys write.
#include <array>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "world/water/rivers.h"

namespace mf::world {

// Regions of the islands under a grid of points (64 m steps, −r..r), each key once, in the
// order found.
std::vector<RiverRegion> river_regions_near_origin(uint64_t seed, int32_t r);

// Per reach: the length of its course from its head to the sea or its last lake.
std::vector<float> reach_course_lengths(const RiverNetwork& net);

// Whether row k next to a rounded mouth holds water (seven samples 2 m apart).
bool mouth_has_water(uint64_t seed, int32_t mx, int32_t mz, int32_t k);

// The report object the relief survey stores under "hydrology" (keys sorted).
base::json::Value survey_rivers(uint64_t seed);

// The plan of the rivers within r of the origin, 8 m a pixel: terrain, rivers and falls.
struct RiverPlanImage {
    int32_t side = 0;
    std::vector<uint8_t> rgb;  // row by row
};
RiverPlanImage draw_river_map(uint64_t seed, int32_t r);
Result<void> write_river_map(uint64_t seed, int32_t r, const std::filesystem::path& path);

// ---- Survey rows ----

// The look of a body of water, 0..15.
inline constexpr std::array<const char*, 16> kWaterStyleNames{
    "Glacial", "Cold",    "Temperate", "Swamp", "Tropical", "Oasis", "Lagoon", "Volcanic",
    "Blood",   "Crystal", "Abyss",     "Silt",  "Peat",     "Toxic", "Arcane", "Rose"};

struct WaterStyleAccumulator {
    double red = 0.0, green = 0.0, blue = 0.0;
    double turbidity = 0.0;
    uint32_t columns = 0;
    uint32_t iced = 0;
};
// One row per style, keyed by its name, for the styles given in ascending order.
void water_style_rows(const std::vector<std::pair<uint8_t, WaterStyleAccumulator>>& styles,
                      base::json::Value::Object& out);

struct WoodlandAccumulator {
    uint64_t main_trees = 0;
    float hectares = 0.0f;
    uint64_t extra_trees = 0;
};
void woodland_density_rows(const std::map<std::string, WoodlandAccumulator>& areas,
                           base::json::Value::Object& out);

// Orders sea positions by their open-water fetch, read bilinearly from the 8 m lattice and
// rounded to 1/512.
std::strong_ordering compare_wave_openness(uint64_t seed, std::array<float, 3> a, std::array<float, 3> b);

}  // namespace mf::world
