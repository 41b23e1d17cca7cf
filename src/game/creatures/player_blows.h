#pragma once
// The creatures' blows, bites and arrows on the player: a guard facing them parries or blocks,
// else they hurt and a fall they begin takes their look. The guard is the hands', the hurt and the
// fall the avatar's: they answer through the player's defence (game/core/player_defence.h).
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <vector>

#include "game/core/core_fwd.h"
#include "game/records/items/slot.h"
#include "game/records/saved/player_values.h"

namespace mf::game {

struct Blow;
struct CreatureArrow;
struct CreaturesState;
struct DebrisBurst;
struct EffectsState;
struct HostileCreature;
struct PlayerDefence;

// A beast's strike on the player: parried or blocked by a guard facing it that can pay its
// stamina, else it hurts and a fall it begins takes the look of the beast.
void beast_bites_player(HostileCreature& beast, Player& player, Events& events, EffectsState& effects,
                        float clock, PlayerDefence& defence, float damage);
// The blows walkers dealt this tick, in order, against the player: parried by a guard raised just
// in time (the attacker staggers, its sparks appended to `sparks`), blocked by a guard facing the
// attacker that can pay its stamina (the shield `held` lets less through), else taken with a knock
// back. None lands on a player `rowing` a boat.
void resolve_blows(CreaturesState& creatures, Player& player, Events& events, PlayerDefence& defence,
                   Slot held, bool rowing, std::span<const Blow> blows, std::vector<DebrisBurst>& sparks);
// A creature's arrow that reached the player at `hit`: blocked by a guard facing it, else it
// hurts; a fall it causes is its archer's.
void arrow_hits_player(const CreaturesState& creatures, Player& player, Events& events,
                       PlayerDefence& defence, const CreatureArrow& arrow, glm::vec3 hit);

// Whether the fallen player's figure is to become a body now: once per death in the Normal mode,
// 1.58 s into the fall. A living player may leave a body again at the next death.
bool player_corpse_due(CreaturesState& creatures, const Player& player,
                       const std::optional<PlayerFall>& fallen);

// A bare-fist punch of `damage` on a beast: its flash, stun (longer for a heavy punch) and hurt
// cue, or at death its fall to the side `side` and death cue. True when it killed the beast.
bool punch_beast(HostileCreature& beast, Events& events, uint16_t damage, bool heavy, float side,
                 glm::vec3 at);

}  // namespace mf::game
