// Which items are tools and weapons, and the names of the energy items; the catalogues themselves
// are read from their documents (gun_catalog.cpp, arsenal_catalog.cpp, energy_catalogue.cpp).
#include "game/records/weapon_catalogue.h"

#include <string>

#include "game/records/energy_catalogue.h"

namespace mf::game {

bool is_tool_or_weapon(Slot item) {
    switch (item) {
        case item::Sword:
        case item::Hatchet:
        case item::Warhammer:
        case item::Spear:
        case item::Pickaxe:
        case item::Shovel:
        case item::Bow:
        case item::IronPickaxe:
        case item::DiamondPickaxe:
            return true;
        default:
            break;
    }
    if (arsenal_weapon(item)) return true;
    if (item >= kFirstEnergy && item <= kLastEnergy) return true;
    return item >= kFirstGadget && item <= kLastGadget && item != item::TeleportPad;
}

std::optional<std::string_view> energy_item_name(Slot item) {
    if (item >= kFirstEnergy && item <= kLastEnergy) return energy_weapon(item).name;
    if (item >= kFirstGadget && item <= kLastGadget) return gadget_spec(item - kFirstGadget).name;
    return std::nullopt;
}

}  // namespace mf::game
