#pragma once
// Item sprites: the 16 × 16 pixel pictures of foods, materials, ammunition, buckets and boats,
// read once from the embedded sprite document into runs of equal pixels, which the held item's
// drawing turns into thin boxes.
#include <cstdint>
#include <glm/vec4.hpp>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.h"

namespace mf::game {

// One run of equal pixels of a row: its linear colour (alpha 1), first column (0 at the left),
// row (0 at the top) and length in pixels.
struct SpriteRun {
    glm::vec4 colour{1.0f};
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t length = 0;
    friend bool operator==(const SpriteRun&, const SpriteRun&) = default;
};

// Item → its runs, row by row and left to right within a row. An item the document names with
// something other than a picture has an entry without runs; an item it does not name has none.
using ItemSprites = std::unordered_map<uint16_t, std::vector<SpriteRun>>;

// Reads a sprite document (the loader's step, open to tests); a document that is not JSON is an
// error.
Result<ItemSprites> read_item_sprites(std::string_view text);
// The embedded document's sprites, read on first use; a broken document stops the program with
// "item sprites".
const ItemSprites& item_sprites();

}  // namespace mf::game
