#pragma once
// Water and lava placed or released in play: an event-driven simulation over the world's block
// edits. A scheduled cell spreads sideways in thinning levels, falls down open shafts, heads for
// the nearest drop, dries up when its feed is cut; lava quenches against water and burns what is
// around it. A fluid level n (1..8) is kept in the edit's state byte as 0xF0 + n; 0 is a source.
#include <absl/container/flat_hash_map.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "world/core/block.h"
#include "world/core/pos.h"

namespace mf::world {

class SimWorld;

inline constexpr std::size_t kFluidCellBudget = 2048;
inline constexpr double kFluidStepBudgetMs = 3.0;
inline constexpr float kFluidActiveRadius = 96.0f;

struct FluidStats {
    uint64_t ticks = 0;
    uint64_t updates = 0;
    uint64_t changes = 0;
    uint64_t peak_updates_per_tick = 0;
    uint64_t deferred = 0;
    float peak_tick_ms = 0.0f;
};

// Block updates: positions due at a tick, run by the fluid simulation.
struct BlockUpdates {
    std::vector<BlockPos> quenched;  // lava met water this step; drained by the game tick
    std::map<uint64_t, std::vector<BlockPos>> due;
    absl::flat_hash_map<BlockPos, uint64_t> scheduled;
    uint64_t tick = 0;
    FluidStats stats;
    float step_seconds = 0.0f;  // the game tick's fixed-rate accumulator
};

// Schedules a block update of pos at tick `due`, keeping an earlier one already scheduled.
void schedule_block_update(BlockUpdates& updates, const BlockPos& pos, uint64_t due);

// The level of a fluid cell: 0 for a source (or any cell without a level), else 1..8.
uint8_t fluid_level(const SimWorld& world, const BlockPos& pos);

// Writes a block with a fluid level; true when the world changed, which wakes the cell and its
// six neighbours (water after 5 steps, lava after 30).
bool set_fluid_cell(SimWorld& world, const BlockPos& pos, Block block, uint8_t level);
// Wakes the cell and its six neighbours without writing; block edits of play call it.
void wake_fluids_around(SimWorld& world, const BlockPos& pos);
// Wakes every cell of `cells` (in their order) and its six neighbours, so fluids beside cells
// restored from a save (a dug hole, a poured source) flow again.
void wake_fluids_at_edits(SimWorld& world, const std::vector<BlockPos>& cells);
// Pours a water (or lava) source into Air, a wheat block or flowing fluid; false otherwise.
bool pour_fluid_at(SimWorld& world, const BlockPos& pos, bool lava);

// Milliseconds since the step began; a seam for tests.
using FluidClock = std::function<double()>;
// One simulation step around the viewer.
void tick_fluids(SimWorld& world, std::array<float, 3> viewer, const FluidClock& elapsed_ms = {});
// The game tick's stage: 20 steps a second of game time, at most two per call of 1/60 s.
void advance_fluids(SimWorld& world, std::array<float, 3> viewer);

// The depth (from `depth`) at which a drop is found beside a spreading fluid, or 1000.
// `back` is the horizontal direction not to look in (0 +x, 1 −x, 2 +z, 3 −z; −1 none).
int32_t drop_distance(const SimWorld& world, const BlockPos& from, int32_t depth, int32_t back, Block fluid);

// Whether a point lies inside lava.
bool point_in_lava(const SimWorld& world, std::array<float, 3> position);
// The first lava cell with Air above from y + range down to y − range.
std::optional<BlockPos> find_lava_surface(const SimWorld& world, int32_t x, int32_t y, int32_t z,
                                          int32_t range);

}  // namespace mf::world
