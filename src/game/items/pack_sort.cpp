#include "game/items/pack_sort.h"

#include <algorithm>
#include <string>

#include "game/items/items_state.h"
#include "game/items/pack.h"
#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/items/item_names.h"
#include "game/records/saved/player_values.h"

namespace mf::game {
namespace {

bool in(std::initializer_list<Slot> set, Slot item) {
    return std::find(set.begin(), set.end(), item) != set.end();
}

bool contains_any(const std::string& name, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words) {
        if (name.find(w) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

uint8_t pack_sort_group(Slot item) {
    if (in({1, 5, 10, 11, 12, 13, 14, 17, 23, 24, 26, 27, 28, 29, 41, 59, 60, 61, 68, 131}, item)) return 1;
    if (in({92, 95, 134, 135, 136}, item)) return 2;
    if (in({105, 106, 119, 120, 132, 139, 140, 141}, item)) return 5;
    if (is_tool_or_weapon(item)) return 2;
    if (in({4, 50, 69, 73, 74, 76, 77, 79, 80, 82, 83, 85, 86, 88, 97, 99, 101, 102, 123, 125}, item))
        return 3;
    if (slab_kind(item) != 2) return 1;
    std::string name(item_display_name(item));
    for (char& c : name)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    if (contains_any(name, {"gun", "rifle", "pistol", "blaster", "cannon", "launcher", "grenade", "ammo",
                            "sword", "axe", "bow", "spear", "armor", "shield"}))
        return 2;
    if (contains_any(name, {"boat", "ship", "rocket", "cart", "glider"})) return 5;
    if (item_block(item) == 0xFF) return 4;
    return 0;
}

std::vector<Slot> list_present_items(std::span<const uint32_t> totals) {
    std::vector<Slot> out;
    out.reserve(4);
    for (size_t i = 0; i < std::min<size_t>(totals.size(), kItemKinds); ++i) {
        if (totals[i] != 0) out.push_back(static_cast<Slot>(i));
    }
    return out;
}

void sort_pack(ItemsState& items, GameMode mode, SortOrder order) {
    std::array<uint32_t, kItemKinds> stamps{};
    std::copy_n(items.gain_stamps.begin(), std::min<size_t>(items.gain_stamps.size(), kItemKinds),
                stamps.begin());
    std::array<uint32_t, kItemKinds> totals{};
    Pockets& p = pack_in_use(items, mode);
    for (Stack& s : p.bag) {
        if (!s.empty() && s.item < kItemKinds) totals[s.item] += s.amount;
        s = {};
    }
    std::vector<Slot> present = list_present_items(totals);
    const auto by_group = [](Slot a, Slot b) {
        const uint8_t ga = pack_sort_group(a), gb = pack_sort_group(b);
        return ga != gb ? ga < gb : a < b;
    };
    switch (order) {
        case SortOrder::Category:
            std::stable_sort(present.begin(), present.end(), by_group);
            break;
        case SortOrder::Name:
            std::stable_sort(present.begin(), present.end(), item_name_less);
            break;
        case SortOrder::Quantity:
            std::stable_sort(present.begin(), present.end(), [&](Slot a, Slot b) {
                return totals[a] != totals[b] ? totals[a] > totals[b] : by_group(a, b);
            });
            break;
        case SortOrder::Recent:
            std::stable_sort(present.begin(), present.end(), [&](Slot a, Slot b) {
                return stamps[a] != stamps[b] ? stamps[a] > stamps[b] : by_group(a, b);
            });
            break;
    }
    size_t j = 0;
    for (Slot item : present) {
        const uint16_t limit = stack_limit(item);
        while (totals[item] > 0 && j < p.bag.size()) {
            const auto put = static_cast<uint16_t>(std::min<uint32_t>(limit, totals[item]));
            p.bag[j++] = {item, put};
            totals[item] -= put;
        }
    }
}

void note_pack_gains(ItemsState& items, GameMode mode) {
    const auto tally = tally_pockets(items.pocket_sets, mode == GameMode::Dreamer ? 1 : 0);
    if (items.gain_counts.size() != kItemKinds) {
        items.gain_counts.assign(tally.begin(), tally.end());
        items.gain_stamps.assign(kItemKinds, 0);
        return;
    }
    ++items.gain_generation;
    items.gain_stamps.resize(kItemKinds);
    for (size_t i = 0; i < kItemKinds; ++i) {
        if (tally[i] > items.gain_counts[i]) items.gain_stamps[i] = items.gain_generation;
        items.gain_counts[i] = tally[i];
    }
}

}  // namespace mf::game
