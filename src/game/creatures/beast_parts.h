#pragma once
// A hunting beast's body as it is drawn: the drawing and the aim read the same posed parts.
#include <optional>
#include <vector>

#include "models/beasts.h"

namespace mf::game {

struct Game;
struct HostileCreature;

// A hunting beast as its drawing reads it.
models::Beast beast_of(const HostileCreature& creature);
// The paired finish a beast plays its part of, if any.
std::optional<models::BeastFinish> finish_of(const Game& game, const HostileCreature& c);
// The beast's posed parts at the game clock, moved by the finish it plays its part of; appended.
void posed_beast_parts(const Game& game, const HostileCreature& c, std::vector<models::PosedPart>& parts);

}  // namespace mf::game
