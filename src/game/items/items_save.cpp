#include "game/items/items_save.h"

#include <cmath>
#include <optional>

#include "game/items/items_state.h"
#include "game/records/saved/player_record.h"

namespace mf::game {
namespace {

saved::Furnace saved_furnace(const Furnace& f) {
    const auto opt = [](const Stack& s) {
        return s.empty() ? std::optional<Stack>{} : std::optional<Stack>{s};
    };
    saved::Furnace out;
    out.cell = f.cell;
    out.yaw = f.yaw;
    out.input = opt(f.input);
    out.fuel = opt(f.fuel);
    out.output = opt(f.output);
    out.burn = f.burn;
    out.burn_total = f.burn_total;
    out.cook = f.cook;
    if (f.burning != kEmptyCell) out.burning = static_cast<SavedSlot>(f.burning);
    out.heat = f.heat;
    return out;
}

Furnace live_furnace(const saved::Furnace& f) {
    Furnace out;
    out.cell = f.cell;
    out.yaw = f.yaw;
    out.input = f.input.value_or(Stack{});
    out.fuel = f.fuel.value_or(Stack{});
    out.output = f.output.value_or(Stack{});
    out.burn = f.burn;
    out.burn_total = f.burn_total;
    out.cook = f.cook;
    out.burning = f.burning ? static_cast<Slot>(*f.burning) : kEmptyCell;
    out.heat = f.heat;
    return out;
}

}  // namespace

void save_item_objects(const ItemsState& items, saved::GameSave& out) {
    for (const Furnace& f : items.furnaces)
        out.furnaces.push_back(saved_furnace(f));
    for (const Workbench& w : items.workbenches)
        out.workbenches.push_back({w.cell, w.yaw});
}

void restore_item_objects(ItemsState& items, const saved::GameSave& save) {
    items.furnaces.clear();
    for (const saved::Furnace& f : save.furnaces)
        if (std::isfinite(f.yaw) && std::isfinite(f.burn) && std::isfinite(f.cook) && std::isfinite(f.heat))
            items.furnaces.push_back(live_furnace(f));
    items.workbenches.clear();
    for (const saved::Workbench& w : save.workbenches)
        if (std::isfinite(w.yaw)) items.workbenches.push_back({w.cell, w.yaw});
}

}  // namespace mf::game
