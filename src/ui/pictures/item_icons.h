#pragma once
// Painters shared by the inventory, the recipe book, the HUD and the axe help: one icon of the
// item icon atlas, a crafting station's icon, one line of text shrunk to a width, a short
// duration text, and the order of the vehicle and spacecraft icons in the atlas.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/toolkit/painter.h"

namespace mf::ui {

// The atlas as uploaded: 6 × 124 large cells of 96 pixels (icon i at column i mod 6, row i div 6)
// and the half-size copies below them, twelve across (their own texture: a GPU image is at most
// 16,384 pixels high). Icons 0–499 are the item kinds, the model icons follow from 504.
struct LargeIconBands;
struct ItemIconAtlas {
    Texture large;
    Texture small;
    // When given, the large icons come from these bands, uploaded as they are first drawn.
    LargeIconBands* bands = nullptr;
};

inline constexpr uint16_t kFirstModelIcon = 504;

// Which picture an icon is drawn from and where: the texture (false = large) and its UV corners.
struct IconCell {
    bool small = false;
    ImVec2 uv0, uv1;
};
// The cell of icon `index` for a square `side` points wide at `pixels_per_point`: the half-size
// copy under 64 physical pixels, else the large image.
IconCell item_icon_cell(uint16_t index, float side, float pixels_per_point);

// One icon, 36 × scale points square, centred on `centre`, tinted white at `opacity` (0–1).
void paint_item_icon(const Painter& p, const ItemIconAtlas& atlas, ImVec2 centre, float scale, uint16_t index,
                     float opacity);

// 0 the hand, 1 the workbench, 2 (or anything else) the furnace, `size` points square.
void paint_station_icon(const Painter& p, const ItemIconAtlas& atlas, ImVec2 centre, float size,
                        uint8_t station, Rgba color);

// Low byte: 0 left edge, 1 centre, else right edge at x. A non-zero high byte centres the text
// vertically on y, else y is its top.
using TextAlign = uint16_t;
// The text on one line, its size multiplied by 0.92 while wider than `max_width` (never below 8.5
// points); returns the rectangle it covers.
Rect paint_fitted_text(const Painter& p, ImVec2 anchor, TextAlign align, std::string_view text, Font font,
                       float max_width, Rgba color);
// The font size `paint_fitted_text` settles on.
float fitted_text_size(const UiContext& ctx, std::string_view text, Font font, float max_width);

// "1:05" from a minute up, "12 s" for whole seconds, "12.5 s" otherwise.
std::string format_duration_short(float seconds);

// The model names in atlas order ("vehicle:<id>", then "craft:<id>"); icon 504 + p shows entry p.
// Read once from the embedded manifest; empty when the manifest does not read.
const std::vector<std::string>& model_icon_index();
// The names from a manifest's text: its "icons" array; empty when the text is not such a document.
std::vector<std::string> read_model_icon_manifest(std::string_view text);
// The atlas icon of a model name, none when the list does not hold it.
std::optional<uint16_t> model_icon(std::string_view name);

}  // namespace mf::ui
