#pragma once
// Glue between systems that is called from several places: each entry reads one system and calls
// another, so it lives here at the top, over the Game. Grouped by the system it serves.

#include <optional>
#include <utility>

#include "game/items/inventory.h"
#include "game/records/player_values.h"

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// Items.
// Switches between the Normal (0) and Dreamer (1) packs, settling the one left: the hands stop
// mining, and Dreamer lifts the player out of a fall.
void set_game_mode(Game& game, GameMode mode);
// Applies one inventory screen action (nothing while dead or in a paired finish); a dropped stack
// is thrown as a loose block.
void apply_inventory_action(Game& game, const InventoryAction& action);

// Avatar.
// Keeping the player inside one period of a world that repeats. Once per frame while playing:
// when the player has left the world's period, moves the player and the nearby creatures by whole
// periods and drops the flying debris; returns the shift.
std::optional<std::pair<float, float>> wrap_game_world(Game& game, const world::World& world);

}  // namespace mf::game
