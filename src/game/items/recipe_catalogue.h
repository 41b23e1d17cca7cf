#pragma once
// Every recipe as the recipe book lists it: the hand and workbench crafting recipes, the rowboat
// repair and the furnace recipes, each with its ingredients counted and their accepted items.
// Built once from the crafting table, the forged weapons and the smelting table.
#include <cstdint>
#include <span>
#include <vector>

#include "game/records/items/slot.h"

namespace mf::game {

struct Ingredient {
    std::vector<Slot> items;  // accepted items, never empty; the first names the ingredient
    uint16_t amount = 1;      // needed for one making, at least 1
};

enum class RecipeKind : uint8_t { Craft = 0, Repair = 1, Smelt = 2 };

// Book categories: 1 tools, 2 weapons, 3 building, 4 food, 5 light, 6 transport, 7 materials.
struct CatalogueRecipe {
    std::vector<Ingredient> ingredients;  // a smelt recipe's second ingredient is the fuel
    Slot output = kEmptyHand;
    uint16_t amount = 1;  // items made per making
    uint8_t station = 0;  // 0 by hand, 1 workbench, 2 furnace
    RecipeKind kind = RecipeKind::Craft;
    uint8_t category = 7;
};

struct Recipe;

// The book category of an output item (1 to 7; 7 for every item no other category names).
uint8_t recipe_category(Slot output);
// One book row of a grid recipe: each distinct grid entry once, in order of first appearance,
// counted, with the items that may stand in for it (Log: Log, Timber, Birch; Charcoal: CoalOre,
// Charcoal).
CatalogueRecipe recipe_row(const Recipe& recipe);
// The rows of the listed items that have a recipe, in list order.
std::vector<CatalogueRecipe> recipe_rows(std::span<const Slot> items);

// The whole list, indexed by recipe number; built on first use.
std::span<const CatalogueRecipe> recipe_catalogue();

}  // namespace mf::game
