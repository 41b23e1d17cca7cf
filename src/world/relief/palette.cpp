#include "world/relief/palette.h"

#include <array>
#include <utility>

namespace mf::world {

Block palette_block(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, Block>, 23> kNames = {{
        {"Grass", Block::Grass},
        {"Dirt", Block::Dirt},
        {"Sand", Block::Sand},
        {"Leaves", Block::Leaves},
        {"Brick", Block::Brick},
        {"Planks", Block::Planks},
        {"Plaster", Block::Plaster},
        {"Tiles", Block::Tiles},
        {"Glass", Block::Glass},
        {"Timber", Block::Timber},
        {"Gravel", Block::Gravel},
        {"Water", Block::Water},
        {"Slate", Block::Slate},
        {"Limestone", Block::Limestone},
        {"Driftwood", Block::Driftwood},
        {"Wicker", Block::Wicker},
        {"DarkStone", Block::DarkStone},
        {"Moss", Block::Moss},
        {"Andesite", Block::Andesite},
        {"Calcite", Block::Calcite},
        {"MossyStone", Block::MossyStone},
        {"Mud", Block::Mud},
        {"CoarseDirt", Block::CoarseDirt},
    }};
    for (const auto& [n, b] : kNames) {
        if (n == name) return b;
    }
    return Block::Stone;
}

}  // namespace mf::world
