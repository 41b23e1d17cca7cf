#pragma once
// Pure properties of item kinds: the English display name, the name order of the bag sort, the
// furnace fuel value, the slab-or-stairs shape, the block an item places and the translated name.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/records/items/pockets.h"
#include "game/records/items/slot.h"

namespace mf::game {

// The English name of an item (0–500).
std::string_view item_display_name(Slot item);
// Whether a sorts before b by lower-cased English name, byte by byte.
bool item_name_less(Slot a, Slot b);

struct FuelValue {
    float seconds = 0.0f;      // burn time of one unit
    uint16_t heat = 0;         // furnace temperature, °C
    Slot leaves = kEmptyCell;  // left in the fuel slot when the unit is used up
};
std::optional<FuelValue> item_fuel(Slot item);

// The health one bite of a food restores; none for anything that is not food.
std::optional<float> food_value(Slot item);
inline bool is_food(Slot item) {
    return food_value(item).has_value();
}

// 0 slab, 1 stairs, 2 neither.
uint8_t slab_kind(Slot item);

// The block byte (world::Block) an item places, or 0xFF for none.
uint8_t item_block(Slot item);

// The item's name in the interface language: "items." and its name in snake case
// ("items.hell_bedrock"), else its English name.
std::string translated_item_name(Slot item);

// One line per stack, in order: its amount in decimal, a space and the item's translated name.
std::vector<std::string> item_count_lines(std::span<const Stack> stacks);

}  // namespace mf::game
