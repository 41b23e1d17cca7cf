#pragma once
// The geography search: named places near the spawn (river, beach, peak, reef, woodland) from a
// coarse survey of the terrain columns around the world origin, and its shaded plan.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "world/stream/world_fwd.h"

namespace mf::probe {

// The places the later scenes put their cameras on ("wilderness" in the report).
struct ProbeWorldReport {
    std::array<float, 3> spawn{};
    std::array<int32_t, 3> river{};  // y: the surface raised to at least 1, plus 2
    std::array<int32_t, 3> coast{};
    std::array<int32_t, 3> peak{0, -100, 0};
    std::array<int32_t, 3> reef{};
    std::array<int32_t, 3> wood{};
    int32_t deepest_ocean = 3;
    std::map<std::string, uint32_t> biomes;  // landscape type name → grid columns
};

// What the search reads of one column: its surface height (the sea floor under the sea) and its
// landscape type, 0 ocean, 1 beach, 2 river, 3 meadow, 4 woodland, 5 highlands, 6 alpine.
struct GeographyColumn {
    int32_t height = 0;
    uint8_t landscape = 0;
};
using GeographySampler = std::function<GeographyColumn(int32_t x, int32_t z)>;

// The plan's side in grid columns: −1280 … 1280 every 8 blocks.
inline constexpr int32_t kGeographyGrid = 321;

// The scan over the grid: the record, the RGB plan (grid row by row, z then x), and whether a
// river and a coast column were met.
struct GeographyScan {
    ProbeWorldReport report;
    std::vector<uint8_t> plan;
    bool river_found = false;
    bool coast_found = false;
};
GeographyScan scan_geography(const GeographySampler& column, std::array<float, 3> spawn);

// Scans, refuses a world without its seven landscape types (peak ≥ 56, sea floor ≤ −10) or
// without a river and a coast, then writes "island-survey.png" into `out_dir`.
Result<ProbeWorldReport> find_geography_spots(const std::filesystem::path& out_dir, uint64_t seed,
                                              std::array<float, 3> spawn, const GeographySampler& column);
// The same over the world's terrain columns.
Result<ProbeWorldReport> find_geography_spots(const std::filesystem::path& out_dir,
                                              const world::World& world);

base::json::Value write_probe_world_report(const ProbeWorldReport& report);

// The height of the world's ground under (x, z), never below 3: where the scenes stand a camera
// or the player over the land.
float ground_at(const world::World& world, float x, float z);

}  // namespace mf::probe
