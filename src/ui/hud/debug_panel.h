#pragma once
// The debug overlay on screen (F3): its header line and cards of label and value rows, laid out
// in columns down the left of the screen over the play view.
#include <string>
#include <vector>

#include "ui/toolkit/painter.h"

namespace mf::ui {

struct DebugPanelRow {
    std::string label;
    std::string value;
};
struct DebugPanelCard {
    std::string title;
    std::vector<DebugPanelRow> rows;
};
struct DebugPanel {
    std::string header;
    std::vector<DebugPanelCard> cards;
};

// Where each card goes: top-left corners in card order, each card `width` wide, columns filled top
// to bottom and a new column begun when the next card would pass the screen's bottom.
std::vector<Rect> debug_card_rects(const std::vector<float>& heights, const Rect& screen, float top,
                                   float width, float gap);

void paint_debug_panel(UiContext& ctx, const DebugPanel& panel);

}  // namespace mf::ui
