#pragma once
// The spacecraft's part of the saved player record: rockets (the one piloted saved in flight),
// crafts, the berth aboard one and the cells where crafts were placed.
#include "game/records/saved/restore_checks.h"

namespace mf::game {

struct SpacecraftState;
namespace saved {
struct GameSave;
}

void save_spacecraft(const SpacecraftState& spacecraft, saved::GameSave& out);
// Takes back the crafts whose place and turn are numbers, and the craft cells. Returns where each
// saved craft went.
KeptIndex restore_crafts(SpacecraftState& spacecraft, const saved::GameSave& save);
// Takes back the rockets at finite places: the first saved in flight is piloted again while the
// player lives (`alive`); none stays in flight.
void restore_rockets(SpacecraftState& spacecraft, const saved::GameSave& save, bool alive);

}  // namespace mf::game
