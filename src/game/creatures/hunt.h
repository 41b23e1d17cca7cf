#pragma once
// The hunting beasts near the player and their bites.

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// The hunting beasts near the player and their bites; once per tick for a living player.
void step_hostile_creatures(Game& game, const world::World& world);

}  // namespace mf::game
