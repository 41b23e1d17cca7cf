#pragma once
// Recipes and the four ways of crafting: by item from the pack (the craft key), through the
// 2×2 grid, through the recipe book (inventory.h) and at a workbench (boat repair).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "game/records/pockets.h"

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

struct Recipe {
    Slot output = kEmptyHand;
    uint16_t made = 1;
    std::array<Slot, 4> ingredients{kEmptyHand, kEmptyHand, kEmptyHand, kEmptyHand};  // 500: none
    uint8_t station = 0;  // bit 1 workbench, bit 2 furnace

    friend bool operator==(const Recipe&, const Recipe&) = default;
};

// The table recipes in grid match order (30 rows).
std::span<const Recipe> recipe_table();
// The recipe that makes `item`: the table for 1–249, the arsenal's forged weapons otherwise.
std::optional<Recipe> recipe_for(Slot item);
// Whether the crafting grid spells the recipe (entries used as an unordered set, with the Log
// and Charcoal substitutions) and its station is at hand.
bool grid_fits_recipe(const Pockets& pockets, const std::array<Slot, 4>& ingredients, uint8_t station);
// The first recipe (table, forged weapons, boat repair) the grid spells.
std::optional<Recipe> match_crafting_grid(const Pockets& pockets);
// The unit crafting takes for an ingredient entry: the first log kind (slots 0–35) for Log, the
// first coal for Charcoal, else the entry's own item when the pack holds it.
std::optional<Slot> craft_unit(const Pockets& pockets, Slot entry);
// Takes one unit of `item` from the last slot (35 down to 0) holding it.
void take_last_unit(Pockets& pockets, Slot item);
// Crafts one batch of `item` into the pack in use; refusals are a chat line and "ui_error".
bool craft(Game& game, Slot item);
// "2 × Timber planks + 1 × Fieldstone, at a workbench".
std::string recipe_text(const Recipe& recipe);
// A chat command's tool or arsenal weapon: taken (Dreamer) or crafted from the pack (Normal), then
// put in the selected bar slot. Silent while fallen or in a paired finish, and for other items.
void equip_weapon_command(Game& game, Slot item);
// The craft key: Lanterns when a Lantern is held, else Planks.
void quick_craft(Game& game, Slot held);
// Whether a bar or bag cell of the pack in use holds a Hatchet.
bool pack_has_hatchet(const Game& game);
// The axe help's craft (its button, and the craft key while it offers the hatchet): planks from a
// log when fewer than 2 are held, then the Hatchet into the hand; on success the help closes.
// False when it did not act or the hatchet was not made.
bool craft_tutorial_hatchet(Game& game);
// The use action on a workbench block: repairs a damaged boat nearby or opens the inventory.
// `cell` is the aimed block cell; true when the use was handled.
bool use_workbench(Game& game, const world::World& world, const std::array<int32_t, 3>& cell);
// Sets the stations mask of both packs for this tick.
void update_stations(Game& game, const world::World& world);

}  // namespace mf::game
