#include "ui/inventory_screen.h"

#include <algorithm>
#include <string>

#include "ui/brand.h"
#include "ui/icons.h"
#include "ui/menus.h"
#include "ui/pieces.h"
#include "ui/root.h"
#include "ui/text.h"

namespace mf::ui {
namespace {

constexpr float kCell = 52.0f;
constexpr float kGap = 6.0f;
constexpr uint16_t kEmpty = 0xFFFF;

// The item's cell of the icon sheet (96-pixel cells, six across), stretched over `r`.
void item_icon(const Painter& p, Texture sheet, const Rect& r, uint16_t item) {
    if (!sheet || item == kEmpty) return;
    const float cols = float(kIconSheetWidth / kIconCell);
    const float u0 = float(item % uint32_t(cols)) / cols;
    const float v0 = float(item / uint32_t(cols)) * float(kIconCell) / float(kIconSheetHeight);
    const float v1 = v0 + float(kIconCell) / float(kIconSheetHeight);
    if (v1 > 1.0f) return;
    p.image(sheet, r, {}, {u0, v0}, {u0 + 1.0f / cols, v1}, kWhite);
}

void amount_text(const Painter& p, const UiContext& ctx, const Rect& r, const InventoryCell& c, bool dreamer,
                 float s) {
    if (c.item == kEmpty || (!dreamer && c.amount < 2)) return;
    const std::string text = dreamer ? "∞" : std::to_string(c.amount);
    const Font f{Family::MorrowfenBody, std::max(12 * s, 9.0f)};
    const ImVec2 size = text_size(ctx, f, text);
    p.text({r.x1 - size.x - 4 * s, r.y1 - size.y - 2 * s}, f, kCream, text);
}

}  // namespace

Rect inventory_panel_rect(const Rect& screen, float s) {
    const float w = 9 * kCell + 8 * kGap + 3 * kCell + 60;
    const float h = 4 * kCell + 4 * kGap + 180;
    return Rect::centered(screen.center(), w * s, h * s);
}

Rect inventory_cell_rect(const Rect& panel, size_t cell, float s) {
    const float x0 = panel.x0 + 20 * s, top = panel.y0 + 90 * s;
    const float step = (kCell + kGap) * s;
    if (cell < 9)
        return Rect::from_size(x0 + float(cell) * step, top + 3 * step + 10 * s, kCell * s, kCell * s);
    if (cell < 36) {
        const size_t i = cell - 9;
        return Rect::from_size(x0 + float(i % 9) * step, top + float(i / 9) * step, kCell * s, kCell * s);
    }
    const size_t i = cell - 36;
    return Rect::from_size(x0 + 9 * step + 20 * s + float(i % 2) * step, top + float(i / 2) * step, kCell * s,
                           kCell * s);
}

bool toggle_inventory(UiState& ui) {
    if (ui.inventory_open) {
        ui.inventory_open = false;
        ui.ui_sounds.push_back("ui_close");
        return false;
    }
    if (ui.mode != UiMode::Playing || ui.dead || ui.map_open || ui.chat_open) return false;
    ui.inventory_open = true;
    ui.ui_sounds.push_back("ui_open");
    return true;
}

void inventory_screen(UiState& ui, UiContext& ctx, const Rect& screen, const InventoryView& view,
                      std::vector<UiAction>& actions) {
    const float s = menu_scale(screen.width(), screen.height());
    const Painter p = Painter::root(ctx);
    p.fill_rect(screen, {}, scaled(kNavy, 0.55f));
    const Rect panel = inventory_panel_rect(screen, s);
    menu_panel(p, panel, s);
    outlined_text(p, {panel.x0 + 20 * s, panel.y0 + 22 * s}, {0, 0}, translate("hud.key.inventory"),
                  {Family::TovalinDisplay, std::max(30 * s, 8.0f)}, kCream, s);
    const Font label{Family::MorrowfenBody, std::max(12 * s, 9.0f)};
    const Rect grid_label = inventory_cell_rect(panel, 36, s);
    p.text({grid_label.x0, grid_label.y0 - 20 * s}, label, kCream, translate("inventory.crafting"));

    for (size_t cell = 0; cell < view.cells.size(); ++cell) {
        const Rect r = inventory_cell_rect(panel, cell, s);
        const Id id = id_with(make_id("inventory.cell"), int64_t(cell));
        const HotResponse h = hot_response(ctx, r, id, true);
        p.fill_rect(r, Radii::all(6 * s), mix(Rgba{5, 8, 32, 230}, Rgba{28, 38, 104, 255}, h.hot));
        p.stroke_rect(r, Radii::all(6 * s), 1.5f * s, cell < 9 ? opaque(254, 163, 54) : opaque(70, 110, 127),
                      StrokeSide::Inside);
        item_icon(p, ui.item_icons_large, r.shrunk(6 * s), view.cells[cell].item);
        amount_text(p, ctx, r, view.cells[cell], view.dreamer, s);
        if (h.response.clicked) {
            actions.push_back(action::InventoryClick{uint8_t(cell), 0});
        } else if (h.response.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
            actions.push_back(action::InventoryClick{uint8_t(cell), 1});
        }
    }

    // The mode switch (the chat's mode command arrives with the chat line) and the close button.
    const Rect mode{panel.x0 + 20 * s, panel.y1 - 62 * s, panel.x0 + 320 * s, panel.y1 - 16 * s};
    const std::string mode_label = translate(view.dreamer ? "inventory.to_normal" : "inventory.to_dreamer");
    if (brand_button(ctx, mode, "inventory.mode", mode_label, BrandStyle::Info, s).clicked) {
        ui.ui_sounds.push_back("ui_click");
        actions.push_back(action::SetGameMode{!view.dreamer});
    }
    const Rect close{panel.x1 - 220 * s, panel.y1 - 62 * s, panel.x1 - 20 * s, panel.y1 - 16 * s};
    if (brand_button(ctx, close, "inventory.close", translate("inventory.close"), BrandStyle::Muted, s)
            .clicked) {
        ui.inventory_open = false;
        ui.ui_sounds.push_back("ui_close");
        actions.push_back(action::CloseInventory{});
    }

    // The stack on the pointer follows it, below and right of the tip so the cell stays in view.
    if (view.cursor.item != kEmpty) {
        const ImVec2 m = ImGui::GetIO().MousePos;
        const Rect r = Rect::from_size(m.x + 12 * s, m.y + 12 * s, 44 * s, 44 * s);
        item_icon(p, ui.item_icons_large, r, view.cursor.item);
        amount_text(p, ctx, r, view.cursor, view.dreamer, s);
    }
}

}  // namespace mf::ui
