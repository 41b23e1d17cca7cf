#pragma once
// The ships' part of the saved player record: boats, the boat rowed, ships, the berth aboard one
// and the fleet's handled cells.
#include <cstdint>

namespace mf::game {

struct RestoreContext;
struct ShipsState;
enum class RestoreStage : uint8_t;
namespace saved {
struct GameSave;
}

void save_ships(const ShipsState& ships, saved::GameSave& out);
// Takes the ships' part back (Objects): the boats and ships at finite places and the fleet's
// cells; nobody rows and nobody stands at a berth yet (the caller seats the player once the game
// around is restored). Where each saved ship went goes into `context.ships_kept`.
void restore_ships(ShipsState& ships, RestoreStage stage, RestoreContext& context,
                   const saved::GameSave& save);

}  // namespace mf::game
