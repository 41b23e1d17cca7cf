#pragma once
// Recipes and the four ways of crafting: by item from the pack (the craft key), through the
// 2×2 grid, through the recipe book (inventory.h) and at a workbench (boat repair).
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <string>

#include "game/core/core_fwd.h"
#include "game/records/items/pockets.h"
#include "game/records/saved/player_values.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct ItemsState;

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
bool craft(ItemsState& items, const Player& player, Events& events, Slot item);
// "2 × Timber planks + 1 × Fieldstone, at a workbench".
std::string recipe_text(const Recipe& recipe);
// A chat command's tool or arsenal weapon: taken (Dreamer) or crafted from the pack (Normal), then
// put in the selected bar slot. Silent while fallen or in a paired finish, and for other items.
void equip_weapon_command(ItemsState& items, const Player& player, Events& events, Slot item);
// The craft key: Lanterns when a Lantern is held, else Planks.
void quick_craft(ItemsState& items, const Player& player, Events& events, Slot held);
// Whether a bar or bag cell of the pack in use holds a Hatchet.
bool pack_has_hatchet(const ItemsState& items, GameMode mode);
// The axe help's craft (its button, and the craft key while it or the hatchet objective offers
// the hatchet): planks from a log when fewer than 2 are held, then the Hatchet into the hand; on
// success the help and the objective close.
// False when it did not act or the hatchet was not made.
bool craft_tutorial_hatchet(ItemsState& items, const Player& player, Events& events);
// The craft key pressed outside a vehicle's seat: the tutorial's hatchet when it is offered, else
// a quick craft of the item in hand.
void press_craft_key(ItemsState& items, const Player& player, Events& events);
// The use action on a workbench block, in steps around the boats it repairs. First the block at
// `cell` (the aimed block cell) is used: false when it is no workbench or the player crouches, has
// fallen or is in a paired finish; a workbench used for the first time is recorded.
bool open_workbench(ItemsState& items, const Player& player, const world::World& world,
                    const std::array<int32_t, 3>& cell);
// No damaged boat within 9: the inventory opens, with a hint when a damaged rowboat is carried.
void workbench_without_boat(ItemsState& items, GameMode mode, Events& events,
                            const std::array<int32_t, 3>& cell);
// The planks repairing a boat of `health` costs, paid from the pack in Normal mode; 0 with a
// refusal when the pack holds too few.
uint16_t pay_boat_repair(ItemsState& items, GameMode mode, Events& events, float health);
// The repair is done: its sounds and chat line.
void announce_boat_repair(const Player& player, Events& events, glm::vec3 boat_position, uint16_t cost);
// Sets the stations mask of both packs for this tick.
void update_stations(ItemsState& items, const Player& player, const world::World& world);

}  // namespace mf::game
