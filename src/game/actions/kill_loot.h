#pragma once
// What the hands make of a creature's kill (game/core/reach/kill_reach.h): the kill counted, its loot
// and arsenal weapons among the loose blocks in the Normal mode, a fish's catch into the pack.
#include "game/core/core_fwd.h"
#include "game/core/reach/kill_reach.h"
#include "game/records/items/pockets.h"
#include "game/records/saved/player_values.h"

namespace mf::game {

struct HandsState;

// Counts the kill (up to the counter's top); a land creature's loot drops where it died in the
// Normal mode with its arsenal weapons 0.15 above, tossed up; a fish's catch goes whole into
// `pack` stack by stack (a chat suffix each, the pickup sound once) or drops loose; then the kill's
// chat line with what the catch added.
void reward_creature_kill(HandsState& hands, Events& events, Pockets& pack, GameMode mode,
                          const CreatureKill& kill);

}  // namespace mf::game
