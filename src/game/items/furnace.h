#pragma once
// Which furnace slot takes an item (stand-in for the furnaces' own code: smelting outputs).
#include <cstdint>
#include <optional>

#include "game/items/slot.h"

namespace mf::game {

struct Furnace;

// What a furnace makes from the item, or 0xFFFF.
Slot smelt_output(Slot item);
// 0 input, 1 fuel, or none for an item that neither smelts nor burns.
std::optional<uint8_t> furnace_slot_for(const Furnace& furnace, Slot item);
// Whether furnace slot 0 (input) or 1 (fuel) takes the item.
bool furnace_accepts(uint8_t slot, Slot item);

}  // namespace mf::game
