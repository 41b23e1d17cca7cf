// How an arsenal weapon is had: the creatures that drop it, or the workbench recipe that makes it.
#include "game/records/catalogues/weapon_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/items/crafting.h"
#include "game/records/text.h"

namespace mf::game {
namespace {

// Placeholders stay visible so each value can be read back from the text.
void mark_translator() {
    set_translator([](std::string_view key) -> std::string {
        if (key == "chat.weapon.found_on") return "on {list}";
        if (key == "recipes.label.at_workbench") return "{list}, at a workbench";
        if (key == "recipes.label.either") return "{a} or {b}";
        return std::string(key);
    });
}

TEST(WeaponText, DroppersAndRecipes) {
    mark_translator();
    struct Case {
        const char* what;
        std::vector<std::string> species;
        std::optional<std::array<Slot, 4>> recipe;
        std::vector<std::string> names;
        std::string how;
    };
    const Case cases[] = {
        {"every underscore becomes a blank, order kept",
         {"demon_knight", "skeleton", "swamp__hag_"},
         std::nullopt,
         {"demon knight", "skeleton", "swamp  hag "},
         "on demon knight, skeleton, swamp  hag "},
        {"no droppers: an empty list", {}, std::nullopt, {}, "on "},
        {"a recipe wins over the droppers, counted in first-seen order",
         {"ghoul"},
         std::array<Slot, 4>{item::IronIngot, item::Stone, item::IronIngot, item::Thread},
         {"ghoul"},
         "2 × Iron ingot + 1 × Fieldstone + 1 × Spider silk, at a workbench"},
        {"missing ingredients are skipped; charcoal takes coal ore too",
         {},
         std::array<Slot, 4>{item::Empty, item::Charcoal, item::Empty, item::Planks},
         {},
         "1 × Charcoal or Coal ore + 1 × Timber planks, at a workbench"},
    };
    for (const Case& c : cases) {
        ArsenalWeapon w;
        for (const std::string& s : c.species)
            w.loot.push_back({s, 0.03f});
        w.recipe = c.recipe;
        EXPECT_EQ(found_on_names(w), c.names) << c.what;
        EXPECT_EQ(weapon_found_on_text(w), c.how) << c.what;
    }
    set_translator(nullptr);
}

TEST(WeaponText, ForgedWeaponsReadAsTheirCraftRecipe) {
    mark_translator();
    size_t forged = 0, found = 0;
    for (const ArsenalWeapon& w : arsenal_weapons()) {
        if (w.recipe) {
            ++forged;
            EXPECT_EQ(weapon_found_on_text(w), recipe_text(*recipe_for(w.slot))) << w.id;
        } else {
            ++found;
            EXPECT_TRUE(weapon_found_on_text(w).starts_with("on ")) << w.id;
        }
    }
    EXPECT_GT(forged, 0u);
    EXPECT_GT(found, 0u);
    set_translator(nullptr);
}

}  // namespace
}  // namespace mf::game
