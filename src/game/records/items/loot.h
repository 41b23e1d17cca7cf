#pragma once
// A loot table's row: the creatures' tables and the beasts' drops are rows of it, and the loose
// blocks roll them.
#include <cstdint>

#include "game/records/items/slot.h"

namespace mf::game {

// One row of a loot table.
struct LootEntry {
    float chance = 0.0f;
    uint16_t minimum = 0;
    uint16_t maximum = 0;
    Slot item = 0;
};

}  // namespace mf::game
