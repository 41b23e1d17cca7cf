#pragma once
// The ships' part of the saved player record: boats, the boat rowed, ships, the berth aboard one
// and the fleet's handled cells.
#include "game/records/saved/restore_checks.h"

namespace mf::game {

struct ShipsState;
namespace saved {
struct GameSave;
}

void save_ships(const ShipsState& ships, saved::GameSave& out);
// Takes back the boats and ships at finite places and the fleet's cells; nobody rows and nobody
// stands at a berth yet (the caller seats the player once the game around is restored). Returns
// where each saved ship went.
KeptIndex restore_ships(ShipsState& ships, const saved::GameSave& save);

}  // namespace mf::game
