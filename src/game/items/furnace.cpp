#include "game/items/furnace.h"

#include <algorithm>

#include "game/items/item_names.h"
#include "game/items/items_state.h"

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

FurnaceView furnace_view(const Furnace& f) {
    FurnaceView v;
    v.input = f.input;
    v.fuel = f.fuel;
    v.output = f.output;
    v.cook = std::clamp(f.cook / 10.0f, 0.0f, 1.0f);
    v.fuel_left = f.burn_total > 0.0f ? std::clamp(f.burn / f.burn_total, 0.0f, 1.0f) : 0.0f;
    v.heat = f.heat;
    // The furnace record keeps no fill times yet: the slots never flash.
    if (f.burn > 0.0f) {
        const auto piece = f.fuel.empty() ? std::nullopt : item_fuel(f.fuel.item);
        const float stock = piece ? float(f.fuel.amount) * piece->seconds : 0.0f;
        v.flame = std::min(1.0f, (f.burn + stock) / 120.0f) * 0.7f + 0.3f;
        const auto burning = item_fuel(f.burning);
        v.speed = burning ? std::min(std::max(0.5f, float(burning->heat) / 800.0f), 1.6f) : 1.0f;
        v.burning = f.burning;
    }
    return v;
}

}  // namespace mf::game
