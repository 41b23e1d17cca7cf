// Which items are tools and weapons, and the names of the energy items; the catalogues themselves
// are read from their documents (gun_catalog.cpp, arsenal_catalog.cpp, energy_catalogue.cpp).
#include "game/records/catalogues/weapon_catalogue.h"

#include <string>

#include "game/records/catalogues/energy_catalogue.h"

namespace mf::game {

ToolClass tool_class(Slot item) {
    switch (item) {
        case item::Sword:
        case item::Hatchet:
        case item::Warhammer:
        case item::Spear:
        case item::Pickaxe:
        case item::Shovel:
        case item::IronPickaxe:
        case item::DiamondPickaxe:
            return ToolClass::FellingTool;
        case item::Bow:
            return ToolClass::Bow;
        default:
            break;
    }
    if (arsenal_weapon(item)) return ToolClass::Arsenal;
    if (item >= kFirstEnergy && item <= kLastEnergy) return ToolClass::Energy;
    if (item >= kFirstGadget && item <= kLastGadget && item != item::TeleportPad) return ToolClass::Gadget;
    return ToolClass::None;
}

bool is_tool_or_weapon(Slot item) {
    return tool_class(item) != ToolClass::None;
}

bool is_felling_tool(Slot item) {
    return tool_class(item) == ToolClass::FellingTool;
}

std::optional<std::string_view> energy_item_name(Slot item) {
    if (item >= kFirstEnergy && item <= kLastEnergy) return energy_weapon(item).name;
    if (item >= kFirstGadget && item <= kLastGadget) return gadget_spec(item - kFirstGadget).name;
    return std::nullopt;
}

}  // namespace mf::game
