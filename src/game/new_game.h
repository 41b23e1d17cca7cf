#pragma once
// A fresh game for a world just opened: the player at the spawn, the starting kit, empty lists.
#include "game/game_states.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct Game;
namespace saved {
struct GameSave;
}

// With populate_now false the surroundings are populated once the chunks around are loaded.
Game new_game(const world::World& world, bool populate_now);

// The kit a world created with the starter kit option adds to the current mode's pack: each
// row goes in whole or not at all.
void give_starter_kit(Game& game);

// The game the player arrives in after a trip between worlds: a fresh game in `world` restored
// from the player's record, with the worked rocks and the clock of the game left.
GameHandle arriving_game(const world::World& world, const saved::GameSave& player, const Game& left);

}  // namespace mf::game
