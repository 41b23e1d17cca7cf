#pragma once
// The Dreamer pick: the item of whatever the player aims at goes into the selected hotbar slot.
namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

void pick_block(Game& game, world::World& world);

}  // namespace mf::game
