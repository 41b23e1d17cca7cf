#pragma once
// The fluid probe: pours a source on a 25 × 25 stone floor at (0, 79, 0) of a World and settles
// it, for the world tool's statistics.
#include <cstdint>
#include <string>

#include "world/stream/world_fwd.h"

namespace mf::world {

// The total plus the Water cells (x, y, z) for z = −12..12.
uint64_t count_water_row(const World& world, int32_t y, uint64_t total, int32_t x);

struct FluidProbeReport {
    uint64_t flat_wet_cells = 0;
    uint64_t flat_reach_blocks = 0;
    uint64_t settled_after_ticks = 0;
    double spread_ms = 0.0;
    uint64_t queued = 0;
    uint64_t resident_chunks = 0;
};
// Runs the probe's floor, pour and settling on a world already streamed (or not streamed).
FluidProbeReport measure_fluid_spread(World& world);
// The whole probe scene on a fresh Biomes world of the seed, as its JSON object.
std::string fluid_stats_report(uint64_t seed);
// The JSON object of a measured report and the world's statistics.
std::string fluid_report_json(const FluidProbeReport& report, const World& world);

}  // namespace mf::world
