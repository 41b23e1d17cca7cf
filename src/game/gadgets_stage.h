#pragma once
// The gadgets that live on after use: timers and teleport rings, the gravity boots, the grappling
// hook, the shield's charge and
// the jetpack's fuel.

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// One tick of the gadgets; `use_held` reels the hook in while the hook is in hand.
void advance_gadgets(Game& game, const world::World& world, bool use_held);

}  // namespace mf::game
