#include "ui/inventory/inventory_lists.h"

#include <algorithm>
#include <array>

#include "base/panic.h"
#include "base/text.h"
#include "game/records/items/item_names.h"
#include "ui/inventory/inventory_screen.h"
#include "ui/toolkit/text.h"

namespace mf::ui {
namespace {

constexpr std::array<std::string_view, 4> kOrderNames{"category", "name", "quantity", "recent"};
constexpr std::array<std::string_view, 6> kGroupNames{"blocks", "building",  "gear",
                                                      "food",   "materials", "vehicles"};
constexpr std::array<std::string_view, 6> kGroupWords{
    "block terrain natural stone earth rock",
    "build building construction decor wall floor slab stairs light lamp",
    "gear tool tools weapon weapons equipment",
    "food eat meat cooking",
    "material materials loot resource crafting ingot",
    "vehicle vehicles boat ship station transport",
};
constexpr std::array<std::string_view, 16> kCraftClasses{
    "Fighter",  "Bomber",  "Racer",     "Shuttle", "Dropship", "Yacht",      "Freighter",  "Miner",
    "Corvette", "Frigate", "Destroyer", "Cruiser", "Carrier",  "Battleship", "Mothership", "Science"};

// Splits at white space, empty pieces dropped.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && base::is_blank(s[i]))
            ++i;
        size_t j = i;
        while (j < s.size() && !base::is_blank(s[j]))
            ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

bool before(game::Slot a, game::Slot b, SortOrder order, std::span<const uint16_t> totals,
            std::span<const uint32_t> stamps) {
    const auto by_group = [&] {
        const uint8_t ga = game::pack_sort_group(a), gb = game::pack_sort_group(b);
        return ga != gb ? ga < gb : a < b;
    };
    switch (order) {
        case SortOrder::Category:
            return by_group();
        case SortOrder::Name:
            return lower_text(game::item_display_name(a)) < lower_text(game::item_display_name(b));
        case SortOrder::Quantity:
            if (totals[a] != totals[b]) return totals[a] > totals[b];
            return by_group();
        case SortOrder::Recent:
            if (stamps[a] != stamps[b]) return stamps[a] > stamps[b];
            return by_group();
    }
    return false;
}

std::string replaced_separators(std::string s) {
    std::replace(s.begin(), s.end(), '-', ' ');
    std::replace(s.begin(), s.end(), '_', ' ');
    return s;
}

// The key's text, or none when no table has it (the translator answers the key itself).
std::optional<std::string> lookup(std::string_view key) {
    std::string text = translate(key);
    if (text == key) return std::nullopt;
    return text;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
           });
}

std::string craft_display_name(const CraftRow& c) {
    std::string key = "hud.craft.proper." + c.id;
    std::replace(key.begin(), key.end(), '-', '_');
    if (auto proper = lookup(key)) return *proper;
    const std::string_view cls = craft_class_name(c.craft_class);
    const auto parts = words(c.name);
    if (parts.size() > 1 && ascii_iequal(parts.back(), cls)) {
        if (auto named = lookup("hud.craft.named." + lower_text(cls))) {
            std::string rest;
            for (size_t i = 0; i + 1 < parts.size(); ++i)
                rest += (i ? " " : "") + std::string(parts[i]);
            std::string out = *named;
            const std::string token = "{name}";
            for (size_t at = out.find(token); at != std::string::npos; at = out.find(token, at + rest.size()))
                out.replace(at, token.size(), rest);
            return out;
        }
    }
    return c.name;
}

}  // namespace

SortOrder& pack_sort_order() {
    static SortOrder order = SortOrder::Category;
    return order;
}

SortOrder next_sort_order(SortOrder order) {
    constexpr std::array<SortOrder, 4> next{SortOrder::Name, SortOrder::Quantity, SortOrder::Recent,
                                            SortOrder::Category};
    return next[size_t(order) & 3];
}

std::string sort_order_label(SortOrder order) {
    return translate("inventory.sort." + std::string(kOrderNames[size_t(order) & 3]));
}

std::string item_group_label(ItemGroup group) {
    return translate("inventory.group." + std::string(kGroupNames[size_t(group) % 6]));
}

ItemGroup item_group(game::Slot item) {
    return ItemGroup(game::pack_sort_group(item));
}

void sort_library_items(std::vector<game::Slot>& items, SortOrder order,
                        std::span<const uint16_t> pack_totals, std::span<const uint32_t> gain_stamps) {
    if (items.size() < 2) return;
    std::stable_sort(items.begin(), items.end(), [&](game::Slot a, game::Slot b) {
        return before(a, b, order, pack_totals, gain_stamps);
    });
}

std::string lower_text(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = uint8_t(s[i]);
        if (c < 0x80) {
            out += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
            continue;
        }
        // Two-byte sequences: Latin-1 capitals and the even capitals of Latin Extended-A.
        if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
            char32_t cp = char32_t(c & 0x1F) << 6 | char32_t(uint8_t(s[i + 1]) & 0x3F);
            if ((cp >= 0xC0 && cp <= 0xDE && cp != 0xD7))
                cp += 0x20;
            else if (cp >= 0x100 && cp <= 0x137 && cp % 2 == 0)
                cp += 1;
            else if (cp >= 0x139 && cp <= 0x148 && cp % 2 == 1)
                cp += 1;
            else if (cp >= 0x14A && cp <= 0x177 && cp % 2 == 0)
                cp += 1;
            else if (cp == 0x179 || cp == 0x17B || cp == 0x17D)
                cp += 1;
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
            ++i;
            continue;
        }
        out += char(c);
    }
    return out;
}

std::string_view trim_text(std::string_view s) {
    return base::trim_blank(s);
}

bool item_matches_search(game::Slot item, std::string_view search) {
    const std::string query = lower_text(trim_text(search));
    if (query.empty()) return true;
    const size_t g = game::pack_sort_group(item) % 6;
    const std::string text =
        lower_text(std::string(game::item_display_name(item)) + " " + std::string(kGroupNames[g]) + " " +
                   std::string(kGroupWords[g]) + " " + std::string(game::slot_name(item)));
    for (std::string_view w : words(query))
        if (text.find(w) == std::string::npos) return false;
    return true;
}

bool item_matches_filter(const InventoryState& state, game::Slot item) {
    if (state.tab >= 1 && state.tab <= 6 && game::pack_sort_group(item) != state.tab - 1) return false;
    if (item_matches_search(item, state.query)) return true;
    const std::string query = lower_text(trim_text(state.query));
    return !query.empty() && lower_text(game::translated_item_name(item)).find(query) != std::string::npos;
}

std::vector<game::Slot> library_items(const InventoryState& state) {
    std::vector<game::Slot> out;
    for (game::Slot i = 0; i < game::kItemKinds; ++i)
        if (item_matches_filter(state, i)) out.push_back(i);
    return out;
}

std::vector<game::Slot> stored_items(bool dreamer, std::span<const uint16_t> reserve_totals,
                                     const InventoryState& state) {
    std::vector<game::Slot> out;
    if (dreamer) return out;
    for (game::Slot i = 0; i < game::kItemKinds; ++i)
        if (reserve_totals[i] != 0 && item_matches_filter(state, i)) out.push_back(i);
    return out;
}

const DreamerCatalogues& game_dreamer_catalogues() {
    static const DreamerCatalogues none;
    return none;
}

std::string_view craft_class_name(uint8_t c) {
    return kCraftClasses[c % 16];
}

std::vector<DreamerEntry> dreamer_catalog(const DreamerCatalogues& cats) {
    std::vector<DreamerEntry> out;
    for (size_t i = 0; i < cats.vehicles.size(); ++i)
        if (cats.vehicles[i].has_model) out.push_back({0, uint16_t(i)});
    for (size_t i = 0; i < cats.crafts.size(); ++i)
        out.push_back({1, uint16_t(i)});
    return out;
}

std::string dreamer_entry_name(const DreamerCatalogues& cats, DreamerEntry e) {
    if (e.kind == 1) return craft_display_name(cats.crafts.at(e.index));
    if (cats.vehicles.empty()) panic("the vehicle catalogue is empty");
    const VehicleRow& v = cats.vehicles[std::min<size_t>(e.index, cats.vehicles.size() - 1)];
    if (!v.name_key.empty())
        if (auto name = lookup(v.name_key)) return *name;
    return replaced_separators(v.id);
}

std::string entry_search_text(const DreamerCatalogues& cats, DreamerEntry e) {
    std::string text = dreamer_entry_name(cats, e) + " ";
    if (e.kind == 1) {
        const CraftRow& c = cats.crafts.at(e.index);
        text += c.id + " " + c.name + " " + std::string(craft_class_name(c.craft_class)) + " " +
                "spaceship spaceships spacecraft ship space";
    } else {
        const VehicleRow& v = cats.vehicles[std::min<size_t>(e.index, cats.vehicles.size() - 1)];
        text += v.id + " " + v.class_name + " vehicle vehicles";
    }
    text += " " + translate("inventory.dreamer.vehicle") + " " + translate("inventory.dreamer.spacecraft");
    return lower_text(replaced_separators(std::move(text)));
}

std::vector<DreamerEntry> search_dreamer_catalog(const DreamerCatalogues& cats, std::string_view query) {
    const std::string q = lower_text(trim_text(query));
    std::vector<DreamerEntry> out;
    const auto qw = words(q);
    for (const DreamerEntry& e : dreamer_catalog(cats)) {
        if (qw.empty()) {
            out.push_back(e);
            continue;
        }
        const std::string text = entry_search_text(cats, e);
        if (std::all_of(qw.begin(), qw.end(),
                        [&](std::string_view w) { return text.find(w) != std::string::npos; }))
            out.push_back(e);
    }
    return out;
}

std::string dreamer_icon_name(const DreamerCatalogues& cats, DreamerEntry e) {
    if (e.kind == 1) return "craft:" + cats.crafts.at(e.index).id;
    return "vehicle:" + cats.vehicles[std::min<size_t>(e.index, cats.vehicles.size() - 1)].id;
}

}  // namespace mf::ui
