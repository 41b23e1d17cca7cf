#pragma once
// What a killed creature leaves: the loot table of its kind (built-in kinds by number, roster
// kinds by the row's drops word) and the arsenal weapons that drop with a kind.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "game/records/items/loot.h"
#include "game/records/items/slot.h"

namespace mf::game {

// The loot table of a kind: the built-in table for kinds 0–76, else the roster row's.
std::span<const LootEntry> creature_loot(uint16_t kind);
// The table of a roster kind (77 and up) by its row's drops word; empty for any other word.
std::span<const LootEntry> roster_drops(uint16_t kind);
// The table a drops word names; empty for a word that names none.
std::span<const LootEntry> drops_table(std::string_view drops);
// The arsenal weapons a kill of the kind with species key `key` drops: one draw per weapon, in
// catalogue order, shared by its loot entries.
std::vector<Slot> weapon_loot(std::string_view key, uint64_t seed);

}  // namespace mf::game
