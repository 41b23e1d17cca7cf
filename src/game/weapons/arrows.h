#pragma once
// The bow and crossbow in hand: drawing the string and loosing an arrow whose speed and damage
// grow with the draw; and the loosed arrows' own side of their flight: falling, sticking in a
// block until they are picked up or their block goes, or striking the first creature or beast on
// their step (answered at once through the services the tick hands the stage).
#include <cstdint>
#include <glm/vec3.hpp>

#include "game/core/core_fwd.h"
#include "game/core/reach/strike_services.h"
#include "game/records/items/pockets.h"
#include "game/records/items/slot.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct ShotArrow;
struct WeaponBearer;
struct WeaponsState;

// The Bow, or an arsenal weapon rigged as a bow.
bool is_bow(Slot item);
// One step of the bow `held` in hand with the right button's state; false when no bow is in hand
// (the draw is cancelled), true when the bow owns the button this step. A loosed arrow leaves from
// before the `eye` and takes one arrow from `pack` (the pack in use) in the Normal mode.
bool update_bow(WeaponsState& weapons, Events& events, const Player& player, Pockets& pack, Slot held,
                glm::vec3 eye, bool right_held);
// The step of the bow the bearer holds, loosing from before the player's eye.
bool update_bow(WeaponsState& weapons, Events& events, const Player& player, WeaponBearer& bearer,
                bool right_held);

enum class ArrowOutcome : uint8_t {
    Stays = 0,  // stuck, or held back by a full pack
    Gone = 1,
    Falls = 2,  // its block went: it drops as a loose arrow (the Normal mode)
    Flies = 3,  // the creatures along the step are tested next
};

// The first part of one arrow's tick, and for a flying one its segment this tick, the share of
// it where it meets a block (2: none) and the push its hit gives.
struct ArrowStep {
    ArrowOutcome outcome = ArrowOutcome::Stays;
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    float block_at = 2.0f;
    glm::vec3 knock{0.0f};
};

// One tick of an arrow up to what it may strike: it ages; a stuck arrow goes after 600 s, falls
// when its block goes and is picked up into `pack` (the pack in use) when the living player
// comes near in the Normal mode; a flying one goes after 6 s, else falls under gravity along the
// step.
ArrowStep begin_arrow_step(ShotArrow& arrow, const world::World& world, const Player& player, PackTaker& pack,
                           Events& events);
// The end of a flight that struck no creature or beast: the arrow sticks where it met a block, or
// flies on.
void end_arrow_flight(ShotArrow& arrow, Events& events, const ArrowStep& step);

// The archery stage: the bow's clocks, then every arrow in order: a stuck arrow falls as a loose
// arrow when its block goes or is picked up into `pack` (the pack in use) when the player comes
// near; a flying one strikes the first creature or beast on its step, or sticks in a block.
// Arrows loosed meanwhile join after those of the tick.
void advance_archery(WeaponsState& weapons, Events& events, const Player& player, const world::World& world,
                     Services& services);

}  // namespace mf::game
