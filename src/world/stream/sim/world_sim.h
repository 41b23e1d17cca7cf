#pragma once
// Fire and fluids in an open World: the simulation of world/sim stepped on the World's own fire
// and fluid state, through the World's blocks.
#include <array>
#include <cstdint>
#include <optional>

#include "world/core/block.h"
#include "world/core/pos.h"
#include "world/sim/block_breaking.h"
#include "world/sim/fluids.h"
#include "world/sim/sim_world.h"
#include "world/stream/world_fwd.h"

namespace mf::world {

// Starts a fire at the cell; false when refused (see world/sim/burning.h).
bool ignite_cell(World& world, const BlockPos& cell);
// The fire step of the game tick; `rain` is the rain strength, 0 (none) to 1 (heavy).
void advance_fire(World& world, float dt, std::array<float, 3> player, float rain);
// The points where the world's fires show flames within 120 blocks of `player`.
std::vector<FirePoint> fire_points_near(const World& world, std::array<float, 3> player);
// Whether the cell is one of the world's burning cells.
bool cell_is_burning(const World& world, const BlockPos& cell);
// Spends a blast's or ram's energy on the cells in order (see world/sim/block_breaking.h).
BlockBreakReport break_block_list(World& world, const std::vector<BlockBreakEntry>& entries,
                                  std::array<float, 3> origin, float budget, BlockDamageMap& damage);
// Burns the standing flora props within the radius, then spreads to plants and trees.
void heat_burst(World& world, std::array<float, 3> point, float radius);

// The level of a fluid cell: 0 for a source (or any cell without a level), else 1..8.
uint8_t fluid_level(const World& world, const BlockPos& pos);
// Writes a block with a fluid level; true when the world changed (which wakes the cell).
bool set_fluid_cell(World& world, const BlockPos& pos, Block block, uint8_t level);
// Wakes the cell and its six neighbours without writing; block edits of play call it.
void wake_fluids_around(World& world, const BlockPos& pos);
// Wakes every edited cell and its six neighbours once saved edits are in, so restored fluids and
// the water beside a dug hole flow again.
void wake_fluids_at_edits(World& world);
// Pours a water (or lava) source into Air, a wheat block or flowing fluid; false otherwise.
bool pour_fluid_at(World& world, const BlockPos& pos, bool lava);
// One simulation step around the viewer.
void tick_fluids(World& world, std::array<float, 3> viewer, const FluidClock& elapsed_ms = {});
// The game tick's stage: 20 steps a second of game time, at most two per call of 1/60 s.
void advance_fluids(World& world, std::array<float, 3> viewer);
// Whether a point lies inside lava.
bool point_in_lava(const World& world, std::array<float, 3> position);
// The first lava cell with Air above from y + range down to y − range, in loaded chunks.
std::optional<BlockPos> find_lava_surface(const World& world, int32_t x, int32_t y, int32_t z, int32_t range);

}  // namespace mf::world
