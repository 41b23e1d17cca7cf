#pragma once
// The creatures' answers to the gadgets (game/core/reach/gadget_reach.h): the body a hook's line
// holds, strikes and reels in, what the drone may zap and its zap, the bodies the scanner lists and
// the magnet's force on the creatures and beasts in its cone. A zap's kill is handed to `rewards`
// within the call.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/core/reach/gadget_reach.h"
#include "game/core/reach/kill_reach.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct CreaturesState;
struct EffectsState;

// The living creature or beast a line of anchor `kind` holds by its id; none for a block or a body
// gone or dead.
HeldBody hook_held_body(CreaturesState& creatures, GrappleAnchor kind, uint64_t id);
// The first creature or beast within 0.05 of the hook's step from `from` to `to`, held by its id.
std::optional<HookedBody> hook_strikes_body(CreaturesState& creatures, glm::vec3 from, glm::vec3 to);
// The reel moves the held body: a beast steps by `by` (as the blocks let it), a creature is pushed.
void hook_drags_body(CreaturesState& creatures, const world::World& world, GrappleAnchor kind, uint64_t id,
                     glm::vec3 by);
// What the drone may zap: hostile creatures, neutral ones while grown and roused, and beasts on the
// hunt, creatures first, each in list order.
std::vector<DroneTarget> drone_targets_among(const CreaturesState& creatures);
// The drone's zap from `from` (its beam is the caller's): 4 of damage, a creature that dies burns,
// and a knock of 0.12 away from the drone across the ground (a beast's only while it lives).
void drone_zaps(CreaturesState& creatures, Events& events, EffectsState& effects, const Player& player,
                const DroneTarget& target, glm::vec3 from, KillReach& rewards);
// The living creatures and beasts, each list in order, with the names the scanner lists.
std::vector<ScanBody> scanned_bodies(const CreaturesState& creatures);
// The magnet's force on the living creatures and beasts its cone from `eye` along `aim` holds:
// a creature is pushed toward `feet` (the player's; away for a push), a beast steps toward them
// when the blocks let it and it stands farther than 1.6 (always away for a push), and is stunned.
void magnet_moves_bodies(CreaturesState& creatures, const world::World& world, MagnetForce force,
                         glm::vec3 eye, glm::vec3 aim, glm::vec3 feet);

}  // namespace mf::game
