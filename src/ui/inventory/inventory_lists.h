#pragma once
// The lists the inventory screen shows: the item groups of its tabs, the four sort orders of the
// block library (and of the pack tidy), the item filter of tabs and search, the library and
// stored-supplies lists, and the Dreamer catalogue of vehicles and spacecraft.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/items/items_view.h"
#include "game/records/items/slot.h"
#include "ui/toolkit/context.h"

namespace mf::ui {

struct InventoryState;

using game::SortOrder;
enum class ItemGroup : uint8_t { Blocks = 0, Building = 1, Gear = 2, Food = 3, Materials = 4, Vehicles = 5 };

// The order the sort button shows and the pack tidy uses; Category at start, kept for the run.
SortOrder& pack_sort_order();
SortOrder next_sort_order(SortOrder order);
std::string sort_order_label(SortOrder order);
std::string item_group_label(ItemGroup group);
ItemGroup item_group(game::Slot item);

// Sorts item kinds (0–499) in place, stably, by `order`.
void sort_library_items(std::vector<game::Slot>& items, SortOrder order,
                        std::span<const uint16_t> pack_totals, std::span<const uint32_t> gain_stamps);

// Whether every word of the trimmed, lower-cased search occurs in the item's English search text
// (name, group name and words, saved name); an empty search accepts everything.
bool item_matches_search(game::Slot item, std::string_view search);
// The tab's group (tabs 1–6) and the search, else the translated name holding the whole query.
bool item_matches_filter(const InventoryState& state, game::Slot item);
// Item kinds 0–499 passing the filter, in id order.
std::vector<game::Slot> library_items(const InventoryState& state);
// Kinds with stored supplies passing the filter, in id order; none in Dreamer mode.
std::vector<game::Slot> stored_items(bool dreamer, std::span<const uint16_t> reserve_totals,
                                     const InventoryState& state);

// ASCII-and-beyond lower case of UTF-8 text (Latin letters with accents included), and trimming.
std::string lower_text(std::string_view text);
std::string_view trim_text(std::string_view text);

// The vehicles and spacecraft a Dreamer may place, as their catalogues give them.
struct VehicleRow {
    std::string id;
    std::string name_key;
    std::string class_name;
    bool has_model = false;  // its model is in the model archive
};
struct CraftRow {
    std::string id;
    std::string name;
    uint8_t craft_class = 0;  // 0 Fighter … 15 Science
};
struct DreamerCatalogues {
    std::vector<VehicleRow> vehicles;
    std::vector<CraftRow> crafts;
};
// The game's catalogues; neither exists in the game yet, so both are empty.
const DreamerCatalogues& game_dreamer_catalogues();

struct DreamerEntry {
    uint16_t kind = 0;  // 0 vehicle, 1 spacecraft
    uint16_t index = 0;
    friend bool operator==(const DreamerEntry&, const DreamerEntry&) = default;
};
// Vehicles with a model, then every spacecraft, in catalogue order.
std::vector<DreamerEntry> dreamer_catalog(const DreamerCatalogues& cats);
std::vector<DreamerEntry> search_dreamer_catalog(const DreamerCatalogues& cats, std::string_view query);
std::string dreamer_entry_name(const DreamerCatalogues& cats, DreamerEntry e);
std::string entry_search_text(const DreamerCatalogues& cats, DreamerEntry e);
// "vehicle:<id>" or "craft:<id>".
std::string dreamer_icon_name(const DreamerCatalogues& cats, DreamerEntry e);
std::string_view craft_class_name(uint8_t craft_class);

}  // namespace mf::ui
