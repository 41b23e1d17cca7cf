#pragma once
// Stand-in for the boats' hull code until ships and boats land: the effects of one hull hit.
#include <cstdint>

namespace mf::game {

struct Game;

// Plays the hull's hit effects on boat `index` (a valid index): a knock or a break sound, wood
// chips, and a chat line when the player sits in it.
void hit_boat_hull(Game& game, uint64_t index, float damage, bool broke);

}  // namespace mf::game
