#pragma once
// A fresh game for a world just opened: the player at the spawn, the starting kit, empty lists.
namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// With populate_now false the surroundings are populated once the chunks around are loaded.
Game new_game(const world::World& world, bool populate_now);

// The kit a world created with the starter kit option adds to the current mode's pack: each
// row goes in whole or not at all.
void give_starter_kit(Game& game);

}  // namespace mf::game
