#pragma once
// Rows of text made of sections in their own font and colour, laid out as one block, and the
// builder of the chat line's suggestion rows.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/toolkit/fonts.h"

namespace mf::ui {

class Painter;

struct TextSection {
    std::string text;
    Font font;
    Rgba color;
};

// A section whose text begins with a line break starts a new line under the tallest section of
// the line before; the others follow on the same line. The row wraps at `wrap` when above 0,
// each wrapped line starting again at the row's left edge.
struct TextRow {
    std::vector<TextSection> sections;
    float wrap = 0.0f;
};

ImVec2 text_row_size(const UiContext& ctx, const TextRow& row);
void paint_text_row(const Painter& p, ImVec2 pos, const TextRow& row);

// The translation of prefix + value + suffix for each value, in order: the option labels (and
// hints) of the world-creation panel.
std::vector<std::string> option_labels(std::span<const std::string_view> values, std::string_view prefix,
                                       std::string_view suffix = {});

// One row of the inventory screen's text: a heading is emphasised.
struct InventoryTextItem {
    bool emphasised = false;
    std::string_view text;
    Rgba color;
};

// The rows in the item's colour, wrapped at 320s: emphasised ones in "Morrowfen body" at
// max(13s, 9), the others in the proportional family at max(12s, 9).
std::vector<TextRow> inventory_text_rows(std::span<const InventoryTextItem> items, float s);

// One suggested command: its text, and its argument hint and description when not empty.
struct SuggestionItem {
    std::string_view command;
    std::string_view hint;
    std::string_view description;
};

// The rows of the shown window of suggestions, which starts at `offset` in the full list; the
// row at position `selected` of the full list is drawn as chosen. `s` is the interface scale.
std::vector<TextRow> suggestion_rows(std::span<const SuggestionItem> window, size_t offset, size_t selected,
                                     float s, float wrap);

// One line of a launcher screen's messages: a message key, Cream when emphasised, else Mist.
struct LauncherMessageItem {
    std::string_view key;
    bool emphasised = false;
};

// The rows of the messages in "Tovalin body" at max(13s, 8), wrapped at `width` − 36s.
std::vector<TextRow> launcher_message_rows(std::span<const LauncherMessageItem> items, float s, float width);

}  // namespace mf::ui
