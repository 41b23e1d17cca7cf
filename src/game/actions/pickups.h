#pragma once
// Moving things from the world into the pack: the interact chain, picking up the aimed ground
// prop, collecting the aimed catch and the reward for a defeated beast.
#include <cstdint>

#include "game/records/creature_kind.h"

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// The interact action: the first interaction in reach that acts; true when one did.
bool interact_in_reach(Game& game, world::World& world);
// Picks up the aimed ground prop with its loot; true when the action was used up.
bool pick_ground_prop(Game& game, world::World& world);
// Collects the aimed wild catch.
void collect_pickup(Game& game);
// Rewards the defeat of a beast once: a kill, a berry, a chat line and the beast's drops.
void grant_loot(Game& game, uint64_t beast_id, CreatureKind kind);

}  // namespace mf::game
