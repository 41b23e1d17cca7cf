#pragma once
// The grappling hook: fired from the muzzle along the view, it flies, strikes a block or a body,
// holds, reels in and lets go. The bodies it holds are the creatures' and the beasts': the
// assembly reads them for the hook and moves them when the reel drags them.
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <optional>

#include "game/core/grapple_line.h"
#include "game/records/items/slot.h"

namespace mf::world {
class World;
}

namespace mf::game {

struct Events;
struct Player;

// A body the flying hook met on its step.
struct HookedBody {
    GrappleAnchor kind = GrappleAnchor::Beast;  // Creature or Beast
    uint64_t id = 0;
    glm::vec3 point{0.0f};   // where the hook went in
    glm::vec3 centre{0.0f};  // what the hold follows
    bool bears = true;       // the hold takes the player's weight
};

// The body a line holds, as it stands at the tick's start.
struct HeldBody {
    bool living = false;     // still there, with health left
    glm::vec3 centre{0.0f};  // the body's centre
    bool drags = false;      // the reel drags it: a beast, or a creature small enough
};

// What the hook reaches of the bodies, through the assembly.
struct GrappleBodies {
    // The first creature or beast on the hook's step from `from` to `to`.
    std::function<std::optional<HookedBody>(glm::vec3 from, glm::vec3 to)> struck;
    // The reel moves the held body: a beast steps by `by`, a creature is pushed by it.
    std::function<void(glm::vec3 by)> drag;
};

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
// while `reel_held` (its sound every 0.3 s on `sound_timer`) and lets go of a body that is gone or
// has been pulled within 2 of the player.
void advance_grapple(GrappleLine& line, const Player& player, Events& events, const world::World& world,
                     bool reel_held, glm::vec3 muzzle, glm::vec3 hand, float& sound_timer,
                     const HeldBody& held, const GrappleBodies& bodies);

}  // namespace mf::game
