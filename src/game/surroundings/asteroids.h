#pragma once
// The player among the bodies of the home world's sky: touching the belt's rocks mines them, a
// rock near the player draws the player in and holds the player on its surface, and the planets
// pull on a player flying near them.
namespace mf::game {

struct Game;

// One tick of touching a rock: `use_held` is the tick's decision that the use is held for mining.
// A rock within 5.5 of the eye, straight ahead, chips every 0.3 s and is mined out after 1.1 s of
// touching (0.3 s when dreaming) for one use and an ore drop.
void touch_asteroid(Game& game, bool use_held);

// The belt and the near bodies: the nearest rock pulls a player who is not flying toward it, a
// player inside a rock is put back on its surface, and a planet within twice its radius pulls.
void belt_and_near_bodies(Game& game);

}  // namespace mf::game
