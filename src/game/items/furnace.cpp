#include "game/items/furnace.h"

#include "game/game.h"
#include "game/items/item_names.h"

namespace mf::game {

Slot smelt_output(Slot item) {
    // Stand-in for the furnaces' smelting table: sand, ores, raw meats and clay.
    switch (item) {
        case item::Sand:
            return item::Glass;
        case item::IronOre:
            return item::IronIngot;
        case item::Copper:
            return item::CopperNugget;
        case item::Log:
        case item::Timber:
        case item::Birch:
            return item::Charcoal;
        case item::Clay:
            return item::Brick;
        case item::RawMutton:
            return item::CookedMutton;
        case item::RawVenison:
            return item::CookedVenison;
        case item::RawPork:
            return item::CookedPork;
        case item::RawBearMeat:
            return item::CookedBearMeat;
        case item::RawRabbit:
            return item::CookedRabbit;
        case item::RawPoultry:
            return item::CookedPoultry;
        case item::Fish:
            return item::CookedFish;
        case item::Wheat:
            return item::Bread;
        default:
            return kEmptyCell;
    }
}

std::optional<uint8_t> furnace_slot_for(const Furnace& furnace, Slot item) {
    const bool smelts = smelt_output(item) != kEmptyCell;
    const bool burns = item_fuel(item).has_value();
    if (!smelts && !burns) return std::nullopt;
    if (!smelts) return 1;
    if (!burns) return 0;
    const auto takes = [&](const Stack& s) {
        return s.empty() || (s.item == item && s.amount < stack_limit(item));
    };
    if (takes(furnace.input)) return 0;
    if (takes(furnace.fuel)) return 1;
    return 0;
}

bool furnace_accepts(uint8_t slot, Slot item) {
    if (slot == 0) return smelt_output(item) != kEmptyCell;
    if (slot == 1) return item_fuel(item).has_value();
    return false;
}

}  // namespace mf::game
