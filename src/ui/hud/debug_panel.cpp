#include "ui/hud/debug_panel.h"

#include <algorithm>

#include "ui/menus/menus.h"

namespace mf::ui {
namespace {

constexpr Rgba kLabel = opaque(150, 170, 205);
constexpr Rgba kValue = opaque(240, 240, 230);
constexpr Rgba kBack = {4, 6, 20, 199};

}  // namespace

std::vector<Rect> debug_card_rects(const std::vector<float>& heights, const Rect& screen, float top,
                                   float width, float gap) {
    std::vector<Rect> out;
    float x = screen.x0 + gap, y = top;
    for (const float h : heights) {
        // A card taller than the room left starts a new column, unless it opens its column.
        if (y > top && y + h > screen.y1 - gap) {
            x += width + gap;
            y = top;
        }
        out.push_back(Rect::from_size(x, y, width, h));
        y += h + gap;
    }
    return out;
}

void paint_debug_panel(UiContext& ctx, const DebugPanel& panel) {
    const Rect screen = screen_rect(ctx);
    const float s = menu_scale(screen.width(), screen.height());
    const Painter p = Painter::root(ctx);
    const Font text{Family::MorrowfenBody, std::max(12 * s, 9.0f)};
    const Font title{Family::MorrowfenBody, std::max(13 * s, 9.0f)};
    const float pad = 8 * s, gap = 8 * s, width = 380 * s, label_w = 120 * s;
    const float value_w = width - 2 * pad - label_w;

    const ImVec2 header_size = text_size(ctx, title, panel.header);
    p.fill_rect(
        Rect::from_size(screen.x0 + gap, screen.y0 + gap, header_size.x + 2 * pad, header_size.y + pad),
        Radii::all(4 * s), kBack);
    p.text({screen.x0 + gap + pad, screen.y0 + gap + pad / 2}, title, kValue, panel.header);
    const float top = screen.y0 + 2 * gap + header_size.y + pad;

    // Row heights first, so the columns know each card's height.
    std::vector<std::vector<float>> row_heights;
    std::vector<float> heights;
    for (const DebugPanelCard& card : panel.cards) {
        float h = pad + row_height(ctx, title) + 4 * s;
        auto& rows = row_heights.emplace_back();
        for (const DebugPanelRow& row : card.rows) {
            const float rh = std::max(text_size(ctx, text, row.label, label_w - 6 * s).y,
                                      text_size(ctx, text, row.value, value_w).y);
            rows.push_back(rh);
            h += rh + 2 * s;
        }
        heights.push_back(h + pad);
    }
    const std::vector<Rect> rects = debug_card_rects(heights, screen, top, width, gap);
    for (size_t i = 0; i < panel.cards.size(); ++i) {
        const DebugPanelCard& card = panel.cards[i];
        const Rect& r = rects[i];
        p.fill_rect(r, Radii::all(6 * s), kBack);
        p.stroke_rect(r, Radii::all(6 * s), 1.0f, {70, 110, 127, 127}, StrokeSide::Inside);
        float y = r.y0 + pad;
        p.text({r.x0 + pad, y}, title, kGold, card.title);
        y += row_height(ctx, title) + 4 * s;
        for (size_t j = 0; j < card.rows.size(); ++j) {
            p.text({r.x0 + pad, y}, text, kLabel, card.rows[j].label, label_w - 6 * s);
            p.text({r.x0 + pad + label_w, y}, text, kValue, card.rows[j].value, value_w);
            y += row_heights[i][j] + 2 * s;
        }
    }
}

}  // namespace mf::ui
