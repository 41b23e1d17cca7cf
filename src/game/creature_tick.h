#pragma once
// The creature tick: removes creatures that are dead or out of range, may spawn one herd, steps
// every creature through its behaviour and turns what they did into sounds and blows.
namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

void tick_creatures(Game& game, const world::World& world);

// The corpse stage: dying creatures whose death motion has ended become bodies, the bodies take
// their step, their thuds, dust and crumbling are heard and seen, and a walking player shoves
// the bodies underfoot.
void advance_remains(Game& game, const world::World& world);

}  // namespace mf::game
