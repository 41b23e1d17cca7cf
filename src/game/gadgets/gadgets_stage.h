#pragma once
#include <array>
#include <glm/vec3.hpp>
// The gadgets that live on after use: timers and teleport rings, the gravity boots, the grappling
// hook, the warp pads and portals, the shield's charge and the jetpack's fuel.

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// Moves the player's feet to `to`: a teleport ring and the teleport sound at both ends, a fall
// cancelled (a rise kept), the hook let go, and a second's lockout of the pads and portals.
void teleport_gadget(Game& game, glm::vec3 to, std::array<float, 3> colour);
// One tick of the gadgets; `use_held` reels the hook in while the hook is in hand.
void advance_gadgets(Game& game, const world::World& world, bool use_held);

}  // namespace mf::game
