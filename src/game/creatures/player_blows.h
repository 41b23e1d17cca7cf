#pragma once
// The creatures' blows, bites and arrows on the player: a guard facing them parries or blocks,
// else they hurt and a fall they begin takes their look. The guard is the hands', the hurt and the
// fall the avatar's: the assembly lends them for one step.
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <optional>
#include <span>

#include "game/records/items/slot.h"
#include "game/records/saved/player_values.h"

namespace mf::game {

struct Blow;
struct CreatureArrow;
struct CreaturesState;
struct EffectsState;
struct Events;
struct HostileCreature;
struct Player;

// What a blow reaches of the player beyond the Player record. Read live: a hurt changes them.
struct PlayerDefence {
    const uint8_t& guarding;            // the hands' guard is up
    const float& guard_time;            // seconds since it went up
    float& parry_flash;                 // the hands' flash of a parry
    const float& hurt_cooldown;         // the avatar's; no blow lands while it runs
    std::optional<PlayerFall>& fallen;  // the avatar's fall a hurt begins
    // The hurt (damage, direction): the shield, a rowed boat and the fall are the assembly's.
    std::function<void(float damage, glm::vec3 direction)> hurt;
};

// A beast's strike on the player: parried or blocked by a guard facing it that can pay its
// stamina, else it hurts and a fall it begins takes the look of the beast.
void beast_bites_player(HostileCreature& beast, Player& player, Events& events, EffectsState& effects,
                        float clock, const PlayerDefence& defence, float damage);
// The blows walkers dealt this tick, in order, against the player: parried by a guard raised just
// in time (the attacker staggers), blocked by a guard facing the attacker that can pay its
// stamina (the shield `held` lets less through), else taken with a knock back. None lands on a
// player rowing a boat.
void resolve_blows(CreaturesState& creatures, Player& player, Events& events, EffectsState& effects,
                   const PlayerDefence& defence, Slot held, const std::optional<uint64_t>& riding_boat,
                   std::span<const Blow> blows);
// A creature's arrow that reached the player at `hit`: blocked by a guard facing it, else it
// hurts; a fall it causes is its archer's.
void arrow_hits_player(const CreaturesState& creatures, Player& player, Events& events,
                       const PlayerDefence& defence, const CreatureArrow& arrow, glm::vec3 hit);

// Whether the fallen player's figure is to become a body now: once per death in the Normal mode,
// 1.58 s into the fall. A living player may leave a body again at the next death.
bool player_corpse_due(CreaturesState& creatures, const Player& player,
                       const std::optional<PlayerFall>& fallen);

// A bare-fist punch of `damage` on a beast: its flash, stun (longer for a heavy punch) and hurt
// cue, or at death its fall to the side `side` and death cue. True when it killed the beast.
bool punch_beast(HostileCreature& beast, Events& events, uint16_t damage, bool heavy, float side,
                 glm::vec3 at);

}  // namespace mf::game
