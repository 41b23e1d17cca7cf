#pragma once
// The bow and crossbow in hand: drawing the string and loosing an arrow whose speed and damage
// grow with the draw. (The flight of the loosed arrows to a creature, a beast or a block is the
// assembly's archery stage.)
#include <cstdint>
#include <glm/vec3.hpp>

#include "game/records/pockets.h"
#include "game/records/slot.h"

namespace mf::game {

struct Events;
struct Player;
struct WeaponsState;

// The Bow, or an arsenal weapon rigged as a bow.
bool is_bow(Slot item);
// One step of the bow `held` in hand with the right button's state; false when no bow is in hand
// (the draw is cancelled), true when the bow owns the button this step. A loosed arrow leaves from
// before the `eye` and takes one arrow from `pack` (the pack in use) in the Normal mode.
bool update_bow(WeaponsState& weapons, Events& events, const Player& player, Pockets& pack, Slot held,
                glm::vec3 eye, bool right_held);

}  // namespace mf::game
