#pragma once
// What cave and flora props give when taken or mined, how hard they are, and how each tool cuts
// them. None of it is stored in the catalogues: it follows from the prop's id by fixed keyword
// tables. Items are item-kind numbers (the game's `Slot`), since this layer cannot see the game.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "world/biomes/flora_catalogue.h"

namespace mf::world {

struct PropDrop {
    uint16_t item = 0;
    uint16_t amount = 0;
};

struct PropYield {
    float hardness = 0.0f;  // seconds of mining with a tool factor of 1
    uint8_t material_class = 0;
    std::span<const PropDrop> drops;  // static tables; may be empty
};

// The sound of a hit or break and the debris colour of a material class.
struct PropClassLook {
    std::string_view sound;
    std::array<float, 3> colour{};
};

PropYield cave_prop_yield(std::string_view id);
// The layer index is a `FloraLayer` (0..14); Float and anything above take the row of any
// other layer.
PropYield flora_prop_yield(uint8_t layer, std::string_view id);
bool is_cactus(std::string_view id);
// Whether a placed flora prop of this layer and catalogue height is small enough to take by hand.
bool flora_prop_pickable(uint8_t layer, float height, float scale);

// Cave classes 0..7 and flora classes 0..3; a class beyond the table gives the last row.
PropClassLook cave_class_look(uint8_t material_class);
PropClassLook flora_class_look(uint8_t material_class);

// The mining speed factor of the held item (item number, 500 or 0xFFFF for an empty hand).
float cave_tool_factor(uint16_t item, uint8_t material_class);
float flora_tool_factor(uint16_t item, uint8_t material_class);

}  // namespace mf::world
