#pragma once
// Water and lava placed or released in play: an event-driven simulation over the World's block
// edits. A scheduled cell spreads sideways in thinning levels, falls down open shafts, heads for
// the nearest drop, dries up when its feed is cut; lava quenches against water and burns what is
// around it. A fluid level n (1..8) is kept in the edit's state byte as 0xF0 + n; 0 is a source.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "world/core/block.h"
#include "world/core/pos.h"

namespace mf::world {

class World;

inline constexpr std::size_t kFluidCellBudget = 2048;
inline constexpr double kFluidStepBudgetMs = 3.0;
inline constexpr float kFluidActiveRadius = 96.0f;

// The level of a fluid cell: 0 for a source (or any cell without a level), else 1..8.
uint8_t fluid_level(const World& world, const BlockPos& pos);

// Writes a block with a fluid level; true when the world changed, which wakes the cell and its
// six neighbours (water after 5 steps, lava after 30).
bool set_fluid_cell(World& world, const BlockPos& pos, Block block, uint8_t level);
// Wakes the cell and its six neighbours without writing; block edits of play call it.
void wake_fluids_around(World& world, const BlockPos& pos);
// Wakes every edited Water or Lava cell and its six neighbours, in position order, so fluids
// restored from a save flow again.
void requeue_fluid_edits(World& world);
// Pours a water (or lava) source into Air, a wheat block or flowing fluid; false otherwise.
bool pour_fluid_at(World& world, const BlockPos& pos, bool lava);

// Milliseconds since the step began; a seam for tests.
using FluidClock = std::function<double()>;
// One simulation step around the viewer.
void tick_fluids(World& world, std::array<float, 3> viewer, const FluidClock& elapsed_ms = {});
// The game tick's stage: 20 steps a second of game time, at most two per call of 1/60 s.
void advance_fluids(World& world, std::array<float, 3> viewer);

// The depth (from `depth`) at which a drop is found beside a spreading fluid, or 1000.
// `back` is the horizontal direction not to look in (0 +x, 1 −x, 2 +z, 3 −z; −1 none).
int32_t drop_distance(const World& world, const BlockPos& from, int32_t depth, int32_t back, Block fluid);

// Whether a point lies inside lava.
bool point_in_lava(const World& world, std::array<float, 3> position);
// The first lava cell with Air above from y + range down to y − range.
std::optional<BlockPos> find_lava_surface(const World& world, int32_t x, int32_t y, int32_t z, int32_t range);

// The total plus the Water cells (x, y, z) for z = −12..12.
uint64_t count_water_row(const World& world, int32_t y, uint64_t total, int32_t x);

// The fluid probe: pours a source on a 25 × 25 stone floor at (0, 79, 0) and settles it.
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
