#pragma once
// Placing a block item against the aimed face: slabs and stairs, torch support, liquids woken;
// and the furnace and workbench records kept in step with their blocks: made when the block is
// placed, removed with the furnace's contents spilled when it is broken, and workbench records
// whose block is gone dropped each tick.
#include <array>
#include <cstdint>
#include <vector>

#include "game/records/slot.h"

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// Places the item's block in the cell before the aimed face when it can.
void place_block_item(Game& game, world::World& world, Slot item);

struct Workbench;
// A new empty furnace at the cell, facing the player; any record already there goes first.
void place_furnace_at(Game& game, const std::array<int32_t, 3>& cell);
// A workbench record at the cell, facing the player; any record already there goes first.
void place_workbench_at(Game& game, const std::array<int32_t, 3>& cell);
// Takes the furnace record at the cell (the last record moves into its place) and spills its
// input, fuel and output as loose blocks; closes its panel when open. False when none stood there.
bool remove_furnace_at(Game& game, const std::array<int32_t, 3>& cell);
// Keeps, in order, the workbenches whose cell still holds a Workbench block.
void prune_cells_without_block(std::vector<mf::game::Workbench>& workbenches, const world::World& world);

}  // namespace mf::game
