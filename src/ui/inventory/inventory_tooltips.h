#pragma once
// The inventory screen's tooltips: what an item is (name, group, stack, food, smelting, fuel,
// placing, keys), what a control does, a Dreamer catalogue entry, and the furnace's status text.
#include <optional>
#include <vector>

#include "ui/inventory/inventory_view.h"
#include "ui/toolkit/painter.h"

namespace mf::ui {

// The lines of an item; `library` for an item of the Dreamer library (no amount, its own keys).
std::vector<TooltipLine> item_tooltip(game::Slot item, uint16_t amount, bool library, Rgba accent);
// The lines of the zone under the pointer; empty when it explains nothing.
std::vector<TooltipLine> zone_tooltip(const Zone& zone, const InventoryView& view, bool library, Rgba accent);
// Three lines of a Dreamer catalogue entry, the last in `last`.
std::vector<TooltipLine> dreamer_entry_tooltip(uint16_t kind, uint16_t index, Rgba last);
// The furnace panel's three paragraphs.
std::vector<TooltipLine> furnace_status(const game::FurnaceView& furnace, Rgba accent);
// Percent of hunger an item restores, none for what is not food.
std::optional<int> food_value(game::Slot item);

// The box next to the pointer, kept inside `screen`.
Rect tooltip_box(ImVec2 pointer, ImVec2 content, float s, const Rect& screen);
void paint_tooltip(const Painter& p, const Rect& screen, ImVec2 pointer, float s,
                   const std::vector<TooltipLine>& lines);

}  // namespace mf::ui
