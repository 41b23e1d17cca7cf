// What kind of item is in hand: firearm, energy item or melee weapon.
#include "game/records/items/held_kinds.h"

#include "game/records/catalogues/weapon_catalogue.h"

namespace mf::game {

bool is_firearm(uint16_t item) {
    return gun_spec(item) != nullptr;
}

bool is_energy_item(uint16_t item) {
    return item >= 374 && item <= 484;
}

bool is_melee_item(uint16_t item) {
    if (item == 0 || item == 47 || item == 48 || item == 49) return true;
    const ArsenalWeapon* w = arsenal_weapon(item);
    return w && w->rig != Rig::Bow;
}

}  // namespace mf::game
