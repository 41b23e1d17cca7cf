#pragma once
// The texts that tell how an arsenal weapon is had: the creatures that drop it, or its recipe.
// Shared by the /weapon answer and the forge's refusal.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "game/records/catalogues/weapon_catalogue.h"
#include "game/records/items/slot.h"

namespace mf::game {

// "2 × Timber planks" per (item, count), in order; a charcoal line names coal ore as well
// ("2 × Charcoal or Coal ore").
std::vector<std::string> ingredient_lines(std::span<const std::pair<Slot, uint32_t>> ingredients);
// "2 × Timber planks + 1 × Fieldstone", each ingredient counted once in first-seen order (500 is
// no ingredient); with a station, the workbench or furnace label around the list.
std::string recipe_counts(const std::array<Slot, 4>& ingredients, uint8_t station);
// The species keys of the weapon's loot list, in order, "_" written as a blank ("demon knight").
std::vector<std::string> found_on_names(const ArsenalWeapon& weapon);
// A forged weapon's workbench recipe text, else "chat.weapon.found_on" with the droppers' names.
std::string weapon_found_on_text(const ArsenalWeapon& weapon);

}  // namespace mf::game
