#pragma once
// Starting melee swings (every swing begins here, the hand action of gathering too), the kind
// that continues a combo, and the wind-up of a throw.
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>

#include "game/core/core_fwd.h"
#include "game/records/items/pockets.h"
#include "game/records/items/slot.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct FistBlow;
struct Game;
struct HandsState;
struct PackTaker;

enum class SwingKind : uint8_t {
    Crosscut = 0,
    Backcut = 1,
    Thrust = 2,
    Rising = 3,
    Overhead = 4,
    Dash = 5,
    Air = 6,
    Riposte = 7,
    HandAction = 8,
};

// Starts a swing of the held item, or refuses silently when stamina is short; the ready sound of
// a melee swing plays at `hand` (where the pack's sounds play).
void start_swing(HandsState& hands, Player& player, Events& events, Slot held, glm::vec3 hand,
                 SwingKind kind);
// Starts the hand action unless a swing is running.
void hand_swing(HandsState& hands, Player& player, Events& events, Slot held);
// The kind that continues a combo at `step`.
SwingKind combo_kind(Slot item, uint8_t step);
// Begins the wind-up of a throw of the held item; none while `riding`.
void start_throw(HandsState& hands, const Player& player, Events& events, Slot held, glm::vec3 hand,
                 bool riding);
// The throw under way: its clock, the release of one item at 0.4 s (spear-like) or 0.34 s, the end
// at 0.74 s; it ends early when the player falls, a finish starts or, before the release, the
// held item changes. `held` is the item in hand as the step begins; the released one leaves the
// pack in use and flies from beside `eye`, the view's bobbing eye.
void advance_throw(HandsState& hands, const Player& player, Events& events, PackTaker& pack, Slot held,
                   float clock, glm::vec3 eye, const world::World& world);
// Whether the item swings as a melee weapon (Sword, Hatchet, Warhammer, Spear, arsenal but bows).
bool is_melee_weapon(Slot item);
// The attack input of a tick: chooses the kind, then starts it or queues it; the queued swing
// starts once the running one allows (the melee step, hand_actions.h). `speed` is the avatar's
// ground speed (a sprinting swing dashes).
void attack_step(HandsState& hands, Player& player, Events& events, Slot held, glm::vec3 hand, float speed,
                 const FrameInput& input);
// A press with bare fists: starts the first punch of a chain (its stamina paid in the Normal
// mode), or queues the next one while a punch runs.
void start_punch(HandsState& hands, Player& player);
// Sets the hands going on punch `index` of a chain (0–3) facing `yaw`: its clock and strike
// restart and the next press takes the punch after it.
void begin_punch(HandsState& hands, uint8_t index, float yaw);
// One tick of the running punch: its whoosh at the hand, its one strike (the hands' strike flag
// raised, the blow dealt through `strike` at a share of its damage by the player's stamina, from
// the chest along the punch's yaw), its end and the chaining of a queued punch (its stamina paid
// in the Normal mode). With no punch the fists ease down as the cooldown runs out.
void step_punch(HandsState& hands, Player& player, Events& events,
                const std::function<void(const FistBlow&)>& strike);

}  // namespace mf::game
