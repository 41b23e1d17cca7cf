#pragma once
// Idle and dying beasts. An idle beast on the ground watches a player who comes within five blocks;
// the bodies of killed beasts sink in deep water while they topple and are gone 2.8 s after the
// death, except the victim of a paired finish still under way.
#include <optional>
#include <vector>

#include "world/stream/world_fwd.h"

namespace mf::game {

struct HostileCreature;
struct Finish;

// One tick of a beast on the paths where it does not hunt: a dead one is left alone; an idle one
// standing on ground within 5 blocks of the player (x, z) stops, slows and turns toward the player
// by at most 0.0275 a tick; any other runs its ordinary motion with no target. `player_height`
// is the player's body height (1.25 crouching), which the motion reads to decide if it is seen.
void step_beast(HostileCreature& beast, const world::World& world, float player_x, float player_z,
                float player_height);
// Moves a dying beast's body: in deep water it sinks, speeding up to no more than 16 a second.
void sink_dying_beast(HostileCreature& beast, const world::World& world);
// Every dying beast sinks and ages by a tick; those 2.8 s dead are removed, the survivors keep their
// order.
void age_dying_beasts(std::vector<HostileCreature>& beasts, const world::World& world,
                      const std::optional<Finish>& paired_finish);

}  // namespace mf::game
