#pragma once
// What the creatures' splashes leave: droplets and cues.

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// Creatures' splash events become droplets and cues.
void water_cues(Game& game, const world::World& world);

}  // namespace mf::game
