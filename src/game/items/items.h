#pragma once
// Stand-in for the aim step and the held-item hooks the player stage calls; firearms and
// interactions arrive with their own subsystems.
#include <array>
#include <cstdint>
#include <span>

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// Whether the item is a firearm (it has a row in the gun table).
bool is_firearm(uint16_t item);
// Whether the item is an energy weapon or gadget (374..484).
bool is_energy_item(uint16_t item);
// Sword, Hatchet, Warhammer, Spear (and melee arsenal grips, when they exist).
bool is_melee_item(uint16_t item);

}  // namespace mf::game
