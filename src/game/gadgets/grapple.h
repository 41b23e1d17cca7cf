#pragma once
// The grappling hook: fired from the muzzle along the view, it flies, strikes a block or a body,
// holds, reels in and lets go. The bodies it holds are the creatures' and the beasts': the game
// answers for them (game/core/gadget_reach.h) and moves them when the reel drags them.
#include <cstdint>
#include <glm/vec3.hpp>

#include "game/core/core_fwd.h"
#include "game/core/grapple_line.h"
#include "game/core/reach/gadget_reach.h"
#include "game/records/items/slot.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

// The hook takes hold of `anchor` (on body `id` for a creature or beast): the rope is the distance
// from the player's middle (0.9 up), never under 1.4; a body hit makes the flesh sound.
void attach_grapple(GrappleLine& line, const Player& player, Events& events, GrappleAnchor kind, uint64_t id,
                    glm::vec3 anchor, bool bears);
// Lets go of the hook, a hook still in flight too; the release sound at `hand` only when it held.
void end_grapple(GrappleLine& line, Events& events, glm::vec3 hand);
// Lets go of the hook unless it is the item `held`.
void release_grapple(GrappleLine& line, Events& events, Slot held, glm::vec3 hand);
// The hook in hand on a use press: fires the hook from `muzzle` toward `target` (what the eye aims
// at; along `look` when the two meet) when none is out, else lets go. False when the item `held`
// is not the hook.
bool use_grapple_hook(GrappleLine& line, Events& events, Slot held, glm::vec3 muzzle, glm::vec3 target,
                      glm::vec3 look, glm::vec3 hand);
// One tick of the line: a retracting hook comes back to `muzzle`, a flying one falls and strikes a
// block or a body (turning back beyond 38 of the muzzle), a held one follows its anchor, reels in
// while `reel_held` (its sound every 0.3 s on `sound_timer`, dragging a body small enough) and lets
// go of a body that is gone or has been pulled within 2 of the player.
void advance_grapple(GrappleLine& line, const Player& player, Events& events, const world::World& world,
                     bool reel_held, glm::vec3 muzzle, glm::vec3 hand, float& sound_timer,
                     GadgetReach& bodies);

}  // namespace mf::game
