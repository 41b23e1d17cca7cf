#pragma once
// What kind of item is in hand, as the walk asks before it hands the item to the firearm, energy
// or guard steps.
#include <cstdint>

namespace mf::game {

// Whether the item is a firearm (it has a row in the gun table).
bool is_firearm(uint16_t item);
// Whether the item is an energy weapon or gadget (374..484).
bool is_energy_item(uint16_t item);
// Sword, Hatchet, Warhammer, Spear, and every arsenal weapon but the bows and crossbows: what
// the player can guard with.
bool is_melee_item(uint16_t item);

}  // namespace mf::game
