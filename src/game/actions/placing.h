#pragma once
// Placing a block item against the aimed face: slabs and stairs, torch support, liquids woken,
// furnaces and workbenches registered.
#include <array>
#include <cstdint>

#include "game/records/slot.h"

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// Places the item's block in the cell before the aimed face when it can.
void place_block_item(Game& game, world::World& world, Slot item);
// Registers a furnace or workbench at the cell (replacing one there), turned to face the player.
void add_furnace(Game& game, const std::array<int32_t, 3>& cell);
void add_workbench(Game& game, const std::array<int32_t, 3>& cell);

}  // namespace mf::game
