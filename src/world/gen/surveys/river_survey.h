#pragma once
// Diagnostics of the planned rivers around the world origin (the "hydrology" report and the
// hydrology plan image), and the rows other water surveys write.
#include <array>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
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
// The terrain under the plan into w×w RGB pixels: pixel (i, j) shows the column at
// (i·scale − e, e − j·scale) as sea, river, other inland water or land shaded by height; bands of
// ceil(w/8) rows on their own threads.
void render_river_preview(uint64_t seed, int32_t w, int32_t scale, int32_t half_extent,
                          std::span<uint8_t> pixels);
Result<void> write_river_map(uint64_t seed, int32_t r, const std::filesystem::path& path);

// ---- Survey rows ----

// For each pair of consecutive edges (lo, hi), how many values v have lo ≤ v < hi.
std::vector<uint32_t> bin_counts(std::span<const float> edges, std::span<const float> values);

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

// Ground props and surface props counted in one woodland zone.
struct ZonePropTally {
    uint64_t props = 0;
    uint64_t surface = 0;
};
// One row per tallied zone, in key order: "hectares" (the zone's area, at least 0.001),
// "props_per_ha" and "surf_props_per_ha"; a value that is not finite is null. A tallied zone
// without an area is a broken invariant.
void zone_density_rows(const std::map<std::string, ZonePropTally>& tallies,
                       const std::map<std::string, float>& areas,
                       std::vector<std::pair<std::string, base::json::Value>>& rows);

// Orders sea positions by their open-water fetch, read bilinearly from the 8 m lattice and
// rounded to 1/512.
std::strong_ordering compare_wave_openness(uint64_t seed, std::array<float, 3> a, std::array<float, 3> b);

}  // namespace mf::world
