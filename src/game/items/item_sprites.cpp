#include "game/items/item_sprites.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "base/documents.h"
#include "base/json.h"
#include "base/panic.h"
#include "embedded/item_sprites.h"
#include "game/records/items/slot.h"
#include "world/core/block.h"

namespace mf::game {
namespace {

std::optional<int> hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

float srgb_to_linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// The colour of "#rrggbb" (any number of leading "#"), or of "block:Name", the map colour of that
// block (a bucket's lava is the lava's colour); none when a digit is not hexadecimal or no block
// has that name.
std::optional<glm::vec4> palette_colour(std::string_view text) {
    if (text.starts_with("block:")) {
        const auto block = world::block_from_name(text.substr(6));
        if (!block) return std::nullopt;
        const uint32_t c = world::block_color(*block);
        return glm::vec4(srgb_to_linear(float(c & 0xFFu) / 255.0f),
                         srgb_to_linear(float((c >> 8) & 0xFFu) / 255.0f),
                         srgb_to_linear(float((c >> 16) & 0xFFu) / 255.0f), 1.0f);
    }
    while (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    if (text.size() < 6) panic("item sprites: a palette colour has fewer than six digits");
    std::array<float, 3> rgb{};
    for (size_t k = 0; k < 3; ++k) {
        const auto hi = hex_digit(text[2 * k]), lo = hex_digit(text[2 * k + 1]);
        if (!hi || !lo) return std::nullopt;
        rgb[k] = srgb_to_linear(float(*hi * 16 + *lo) / 255.0f);
    }
    return glm::vec4(rgb[0], rgb[1], rgb[2], 1.0f);
}

std::vector<SpriteRun> sprite_runs(const base::json::Value& sprite) {
    std::array<std::optional<glm::vec4>, 256> palette{};
    if (const base::json::Value* p = sprite.find("palette"); p && p->as_object()) {
        for (const auto& [key, value] : *p->as_object()) {
            const std::string* text = value.as_string();
            if (!text || key.empty()) continue;
            if (const auto colour = palette_colour(*text)) palette[uint8_t(key.front())] = colour;
        }
    }
    std::vector<SpriteRun> runs;
    const base::json::Value* rows = sprite.find("rows");
    if (!rows || !rows->as_array()) return runs;
    for (size_t y = 0; y < rows->as_array()->size(); ++y) {
        const std::string* row = (*rows->as_array())[y].as_string();
        if (!row) continue;
        for (size_t x = 0; x < row->size();) {
            const auto& colour = palette[uint8_t((*row)[x])];
            if (!colour) {
                ++x;
                continue;
            }
            size_t end = x + 1;
            while (end < row->size() && (*row)[end] == (*row)[x])
                ++end;
            runs.push_back({*colour, uint8_t(x), uint8_t(y), uint8_t(end - x)});
            x = end;
        }
    }
    return runs;
}

}  // namespace

Result<ItemSprites> read_item_sprites(std::string_view text) {
    auto doc = base::json::parse(text);
    if (!doc) return std::unexpected(doc.error());
    ItemSprites out;
    const base::json::Value* items = doc->find("items");
    for (Slot item = 0; item < kEmptyHand; ++item) {
        const base::json::Value* sprite = items ? items->find(slot_name(item)) : nullptr;
        if (!sprite) continue;
        out.emplace(item, sprite->as_object() ? sprite_runs(*sprite) : std::vector<SpriteRun>{});
    }
    return out;
}

const ItemSprites& item_sprites() {
    static const ItemSprites sprites =
        base::read_or_stop(read_item_sprites(base::document_text(embedded::item_sprites())), "item sprites");
    return sprites;
}

}  // namespace mf::game
