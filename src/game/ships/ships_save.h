#pragma once
// The ships' part of the saved player record: boats, the boat rowed, ships, the berth aboard one
// and the fleet's handled cells.
#include <glm/vec3.hpp>

#include "game/records/restore_checks.h"

namespace mf::game {

struct ShipsState;
namespace saved {
struct GameSave;
}

// The player standing at `player_position` is saved aboard the ship they are on.
void save_ships(const ShipsState& ships, glm::vec3 player_position, saved::GameSave& out);
// Takes back the boats and ships at finite places and the fleet's cells; nobody rows and nobody
// stands at a berth yet (the caller seats the player once the game around is restored). Returns
// where each saved ship went.
KeptIndex restore_ships(ShipsState& ships, const saved::GameSave& save);

}  // namespace mf::game
