#pragma once
// The gadgets that live on after use: timers and teleport rings, the warp pads and portals, the
// hook's line, the boots, the shield's charge, the jetpack's fuel and the drone, stepped once a
// tick by the gadgets' stage.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <span>

#include "game/core/core_fwd.h"
#include "game/core/reach/gadget_reach.h"
#include "game/records/items/slot.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct Drone;
struct GadgetsState;

// What the gadgets' stage reads of the others.
struct GadgetsTick {
    Slot held = kEmptyHand;      // the item in hand
    bool use_held = false;       // the use button is held
    bool boots_in_pack = false;  // the pack in use holds gravity boots
    glm::vec3 muzzle{0.0f};      // of the energy weapon or gadget in hand, as the hook leaves it
    float clock = 0.0f;          // seconds of play
};

// One tick of the gadgets: their timers and the shield's flash, the boots taken off with none
// left in the pack, the hook's line (reeled while the hook is held on use), the pad or portal the
// living player stands in carrying them on, the shield's charge, the drone, and the jetpack's fuel
// (an emptied jetpack stops its thrust and the movement's flag with it).
void advance_gadgets(GadgetsState& gadgets, Player& player, Events& events, const world::World& world,
                     const GadgetsTick& in, GadgetReach& reach);

// The gadget timers count down a tick, the teleport flashes age (gone at 0.8 s) and the scan's
// marks too (gone after 8 s).
void count_down_gadgets(GadgetsState& gadgets);

// Where a warp pad under the player or a portal they are in carries them: onto `to` with rings of
// `colour`; a portal's exit sends them on along its face `exit` at `speed` (the speed they came
// in at, never under 2).
struct GadgetPass {
    glm::vec3 to{0.0f};
    std::array<float, 3> colour{};
    bool portal = false;
    glm::vec3 exit{0.0f};
    float speed = 0.0f;
};
// The pass the player's feet make this tick: the first pad stood on leads to its partner (pads
// pair in placing order), else walking into one portal leads out of the other; none when the
// way is missing or blocked.
std::optional<GadgetPass> gadget_pass(const GadgetsState& gadgets, const Player& player,
                                      const world::World& world);
// Moves the player's feet to `to`: a teleport flash and the teleport sound at both ends, a fall
// cancelled (a rise kept) and a second's lockout of the pads and portals; the hook lets go, with
// its sound at the hand where it held.
void teleport_gadget(GadgetsState& gadgets, Player& player, Events& events, glm::vec3 to,
                     std::array<float, 3> colour);
// After the teleport of a pass: a pad locks the pads for 1.6 s; a portal sends the player on out
// of its face (turned to it out of a wall) with its sound.
void finish_gadget_pass(GadgetsState& gadgets, Player& player, Events& events, const GadgetPass& pass);

// The shield drains while up (and drops when empty) and refills when lowered, full in 10 s.
void charge_shield(uint8_t& shield_up, float& shield_charge);
// A hit of `damage` on the raised shield of a player at `feet`: the charge pays 1.6 a point of it,
// the shield flashes, and an emptied one goes down with its line. False, and nothing changes, when
// the hit does no damage or no shield is up.
bool shield_takes_hit(GadgetsState& gadgets, Events& events, glm::vec3 feet, float damage);
// Thrust burns 4 s of fuel from full in Normal mode; standing or flying refills it.
void fuel_jetpack(const Player& player, uint8_t& jetpack_thrust, float& jetpack_fuel);

}  // namespace mf::game

namespace mf::game {

// One tick of a launched drone: it springs toward a point over the player's right shoulder and a
// little behind (bobbing), bounces back off solid blocks and jumps home from beyond 30.
void fly_drone(Drone& drone, const Player& player, const world::World& world, float clock);
// The nearest of `targets` within 14 of the drone that it can see (no block on the line short of
// the last 0.3); the earlier of two at one distance.
std::optional<size_t> drone_target(glm::vec3 drone, std::span<const DroneTarget> targets,
                                   const world::World& world);

}  // namespace mf::game
