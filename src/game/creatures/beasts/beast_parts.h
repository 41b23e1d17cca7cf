#pragma once
// A hunting beast's body as it is drawn: the drawing and the aim read the same posed parts.
#include <optional>
#include <vector>

#include "game/core/core_fwd.h"
#include "models/creatures/beasts.h"

namespace mf::game {

struct HostileCreature;

// A hunting beast as its drawing reads it.
models::Beast beast_of(const HostileCreature& creature);
// The paired finish a beast plays its part of, if any.
std::optional<models::BeastFinish> finish_of(const Player& player, const HostileCreature& c);
// How the partner of a paired finish is moved off its place: along its own facing, its extra yaw
// (radians) and its extra height.
struct BeastLurch {
    float forward = 0.0f, turn = 0.0f, lift = 0.0f;
};
// How the player's paired finish moves the beast: its partner lurches, any other stands.
BeastLurch finish_lurch(const Player& player, const HostileCreature& c);
// The beast's posed parts at the clock, moved by the finish it plays its part of (by `lurch` when
// it is the finish's partner); appended.
void posed_beast_parts(const Player& player, float clock, const HostileCreature& c, BeastLurch lurch,
                       std::vector<models::PosedPart>& parts);
// The beast's posed parts as drawn at the clock, lurching when it is the partner of the player's
// paired finish; appended.
void posed_beast_parts(const Player& player, float clock, const HostileCreature& c,
                       std::vector<models::PosedPart>& parts);

}  // namespace mf::game
