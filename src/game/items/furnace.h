#pragma once
// Which furnace slot takes an item (stand-in for the furnaces' own code: smelting outputs).
#include <cstdint>
#include <optional>

#include "game/records/pockets.h"

namespace mf::game {

struct Furnace;

// What a furnace makes from the item, or 0xFFFF.
Slot smelt_output(Slot item);
// 0 input, 1 fuel, or none for an item that neither smelts nor burns.
std::optional<uint8_t> furnace_slot_for(const Furnace& furnace, Slot item);
// Whether furnace slot 0 (input) or 1 (fuel) takes the item.
bool furnace_accepts(uint8_t slot, Slot item);

// What the inventory screen shows of an open furnace.
struct FurnaceView {
    Stack input, fuel, output;
    float cook = 0.0f;          // 0–1
    float fuel_left = 0.0f;     // 0–1 of the burning piece; 0 when not burning
    float heat = 0.0f;          // °C
    float flame = 0.0f;         // 0.3–1 while burning, else 0
    float speed = 0.0f;         // cooking speed while burning, else 0
    float input_flash = 99.0f;  // seconds since the slot last changed
    float fuel_flash = 99.0f;
    Slot burning = kEmptyCell;
};
FurnaceView furnace_view(const Furnace& furnace);

}  // namespace mf::game
