#include "game/items/items_save.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "game/core/player.h"
#include "game/core/snapshot_views.h"
#include "game/items/inventory.h"
#include "game/items/items_state.h"
#include "game/items/pack.h"
#include "game/records/items/pocket_moves.h"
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

std::vector<SavedSlot> saved_bar(const std::array<Slot, 9>& bar) {
    std::vector<SavedSlot> out;
    for (Slot s : bar)
        out.push_back(static_cast<SavedSlot>(s));
    return out;
}

}  // namespace

PackTotals pack_totals(const Storage& storage) {
    // The Normal pack's tally already counts bar, bag, grid, cursor and the reserve.
    const auto totals = tally_pockets(storage, 0);
    PackTotals out;
    std::copy_n(totals.begin(), 6, out.counts.begin());
    out.wood = totals[item::Log];
    for (Slot item = 6; item < kItemKinds; ++item) {
        if (item != item::Log && totals[item] != 0) out.pack.push_back({item, totals[item]});
    }
    for (size_t mode = 0; mode < 2; ++mode)
        out.bars[mode] = hotbar_item_ids(storage.pockets[mode].bar);
    return out;
}

void save_items(const ItemsState& items, const SnapshotViews& views, saved::GameSave& out) {
    Storage storage = items.pocket_sets;
    if (views.player.mode == GameMode::Normal) {
        for (const Stack& ammo : views.magazine_ammo) {
            const uint16_t left = add_to_pack(storage.pockets[0], ammo.item, ammo.amount);
            if (left > 0) storage.reserve.push_back({ammo.item, left});
        }
    }
    const PackTotals totals = pack_totals(storage);
    out.counts = totals.counts;
    out.wood = totals.wood;
    out.pack.clear();
    for (const Stack& s : totals.pack)
        out.pack.emplace_back(static_cast<SavedSlot>(s.item), s.amount);
    out.bars = {saved_bar(totals.bars[0]), saved_bar(totals.bars[1])};
    out.inventory = std::move(storage);
    out.selected = items.selected;
    save_item_objects(items, out);
}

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

void restore_items(ItemsState& items, RestoreStage stage, RestoreContext& context,
                   const saved::GameSave& save) {
    if (stage == RestoreStage::Objects) restore_item_objects(items, save);
    if (stage != RestoreStage::State) return;
    const GameMode mode = context.player.mode;
    if (save.inventory) {
        items.pocket_sets = *save.inventory;
    } else {
        std::array<uint16_t, kItemKinds> counts{};
        std::copy(save.counts.begin(), save.counts.end(), counts.begin());
        counts[item::Log] = save.wood;
        // The pack pairs carry only the other items: "counts" and "wood" hold the first six and
        // the logs, and a pair naming one of those never replaces them.
        for (const auto& [saved_item, amount] : save.pack) {
            const auto i = static_cast<Slot>(saved_item);
            if (i < 6 || i == item::Log || i >= kItemKinds) continue;
            counts[i] = amount;
        }
        std::array<std::vector<Slot>, 2> bars;
        for (size_t m = 0; m < 2; ++m) {
            for (SavedSlot s : save.bars[m])
                bars[m].push_back(static_cast<Slot>(s));
        }
        items.pocket_sets = pockets_from_save(counts, bars[0], bars[1]);
    }
    // The stations mask is rebuilt by the next tick; a restored pack starts without one.
    for (Pockets& p : items.pocket_sets.pockets)
        p.stations = 0;
    shut_furnace_panel(items, context.events);
    take_waiting_items(items, mode);
    items.selected = std::min<uint64_t>(save.selected, 8);
    items.held_item = items.held_from = held_item(items, mode);
    items.held_swap_time = 1.0f;
    items.gain_counts.clear();
    items.gain_stamps.clear();
    items.gain_generation = 0;
}

}  // namespace mf::game
