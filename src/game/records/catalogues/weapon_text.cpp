#include "game/records/catalogues/weapon_text.h"

#include <algorithm>
#include <utility>

#include "game/records/items/item_names.h"
#include "game/records/items/pockets.h"
#include "game/records/text.h"

namespace mf::game {

std::vector<std::string> ingredient_lines(std::span<const std::pair<Slot, uint32_t>> ingredients) {
    std::vector<std::string> lines;
    lines.reserve(ingredients.size());
    for (const auto& [item, count] : ingredients) {
        // A charcoal entry takes coal ore as well.
        const std::string label =
            item == item::Charcoal
                ? fill_key("recipes.label.either", {{"a", translated_item_name(item::Charcoal)},
                                                    {"b", translated_item_name(item::CoalOre)}})
                : translated_item_name(item);
        lines.push_back(std::to_string(count) + " × " + label);
    }
    return lines;
}

std::string recipe_counts(const std::array<Slot, 4>& ingredients, uint8_t station) {
    std::vector<std::pair<Slot, uint32_t>> tally;
    for (Slot e : ingredients) {
        if (e == item::Empty) continue;
        auto it = std::find_if(tally.begin(), tally.end(), [&](const auto& t) { return t.first == e; });
        if (it == tally.end())
            tally.push_back({e, 1});
        else
            ++it->second;
    }
    std::string list;
    for (const std::string& line : ingredient_lines(tally)) {
        if (!list.empty()) list += " + ";
        list += line;
    }
    if (station == 0) return list;
    return fill_key(station == kWorkbenchStation ? "recipes.label.at_workbench" : "recipes.label.at_furnace",
                    {{"list", list}});
}

std::vector<std::string> found_on_names(const ArsenalWeapon& weapon) {
    std::vector<std::string> names;
    names.reserve(weapon.loot.size());
    for (const LootDrop& drop : weapon.loot) {
        std::string name = drop.species;
        std::replace(name.begin(), name.end(), '_', ' ');
        names.push_back(std::move(name));
    }
    return names;
}

std::string weapon_found_on_text(const ArsenalWeapon& weapon) {
    if (weapon.recipe) return recipe_counts(*weapon.recipe, kWorkbenchStation);
    std::string list;
    for (const std::string& name : found_on_names(weapon))
        list += (list.empty() ? "" : ", ") + name;
    return fill_key("chat.weapon.found_on", {{"list", list}});
}

}  // namespace mf::game
