#pragma once
// The grappling hook: firing it, its flight, its hold on a block or a body, reeling in and
// letting go.
#include <cstdint>
#include <glm/vec3.hpp>

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;
struct Creature;

// Anchor kinds of a hold, as the line's state: a block, a species creature, a beast.
enum class GrappleAnchor : int32_t { Block = 0, Creature = 1, Beast = 2 };

// A species creature small enough for reeling to drag it, and so too small to hold the player:
// its species' height × its size under 1.3.
bool grapple_drags_creature(const Creature& creature);

// The hook takes hold of `anchor` (on body `id` for a creature or beast): the rope is the distance
// from the player's middle (0.9 up), never under 1.4; a body hit makes the flesh sound.
void attach_grapple(Game& game, GrappleAnchor kind, uint64_t id, glm::vec3 anchor);
// Lets go of the hook, a hook still in flight too; the release sound only when it held.
void end_grapple(Game& game);
// Lets go of the grapple unless the hook is in hand and clears the other gadget effects.
void release_grapple(Game& game);
// The hook in hand on a use press: fires the hook from the muzzle along the view when none is out,
// else lets go. False when the hook is not in hand.
bool use_grapple_hook(Game& game);
// One tick of the line: a retracting hook comes back to the muzzle, a flying one falls and strikes
// a block or a body, a held one follows its anchor, reels in while `reel_held` and lets go of a
// body that is gone or has been pulled within 2 of the player.
void advance_grapple(Game& game, const world::World& world, bool reel_held);

}  // namespace mf::game
