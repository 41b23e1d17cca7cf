#include "ui/hud/menu_button.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "imgui_internal.h"
#include "ui/hud/hud_paint.h"

namespace mf::ui {
namespace {

struct LookRow {
    Family family;
    float size;
    float inset;
    Rgba tag_fill, tag_outline, tag_text;
    float tag_inset;
};

constexpr std::array<LookRow, 5> kLooks = {{
    {Family::MorrowfenBody, 19, 20, {3, 3, 2, 30}, {10, 12, 9, 115}, opaque(22, 26, 19), 44},
    {Family::MorrowfenBody, 15, 18, {5, 10, 8, 140}, {81, 68, 43, 89}, opaque(192, 186, 166), 14},
    {Family::Proportional, 14, 18, {5, 10, 8, 140}, {81, 68, 43, 89}, opaque(192, 186, 166), 14},
    {Family::MorrowfenBody, 18, 20, {34, 32, 29, 34}, {90, 85, 78, 90}, kHudText, 14},
    {Family::MorrowfenBody, 15, 18, {0, 0, 0, 0}, {18, 16, 14, 102}, opaque(44, 40, 35), 14},
}};

Rgba blend(Rgba p, Rgba q, float k) {
    Rgba c = mix(p, q, k);
    c.a = 255;
    return c;
}

Rgba label_color(MenuButtonLook look, float hot) {
    const Rgba p = opaque(192, 186, 166), q = opaque(250, 241, 219);
    switch (look) {
        case MenuButtonLook::Gold:
            return opaque(22, 26, 19);
        case MenuButtonLook::Framed:
            return blend(p, q, 0.55f + 0.45f * hot);
        case MenuButtonLook::Bare:
            return blend(p, q, hot);
        case MenuButtonLook::Red:
            return kHudText;
        case MenuButtonLook::Ink:
            return blend(opaque(44, 40, 35), opaque(110, 36, 40), hot);
    }
    return kWhite;
}

}  // namespace

void paint_button_badge(const Painter& p, float x, float y, std::string_view text, float s, Rgba fill,
                        Rgba outline, Rgba color) {
    const Font f = hud_font(Family::MorrowfenBody, 11, s);
    const ImVec2 size = text_size(p.ctx(), f, text);
    const Rect tag{x - (size.x + 12 * s), y - 10 * s, x, y + 10 * s};
    const Radii r = Radii::all(std::clamp(std::round(3 * s), 0.0f, 255.0f));
    p.fill_rect(tag, r, fill);
    p.stroke_rect(tag, r, 1.0f, outline, StrokeSide::Middle);
    p.text(align_rect(tag.center(), {1, 1}, size).min(), f, color, text);
}

Response menu_button(UiContext& ctx, const Rect& rect, std::string_view label, MenuButtonLook look, float s,
                     float opacity, std::optional<std::string_view> tag) {
    const Id id = id_with(id_with(ImGui::GetID("area"), "morrowfen.button"), label);
    Response out;
    const Rect r = rect.intersect(Painter::root(ctx).clip());
    out.rect = r;
    const ImRect bb(r.min(), r.max());
    ImGui::ItemSize(bb);
    if (r.width() > 0 && r.height() > 0 && ImGui::ItemAdd(bb, id)) {
        // A press held over several frames keeps the button active until its release clicks.
        ImGui::KeepAliveID(id);
        bool hovered = false, held = false;
        out.clicked = ImGui::ButtonBehavior(bb, id, &hovered, &held);
        out.hovered = hovered;
        out.held = held;
        out.focused = ImGui::GetFocusID() == id;
        // A focused button takes Enter as its click.
        if (out.focused && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false)) out.clicked = true;
    }
    if (out.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    const float hot = animate_bool(ctx, id_with(id, "hot"), out.hovered || out.focused, 0.14f);
    const Painter p =
        Painter::root(ctx).with_opacity(opacity == opacity ? std::clamp(opacity, 0.0f, 1.0f) : 1.0f);
    const LookRow& row = kLooks[size_t(look)];
    const float c = 7 * s;
    const float cy = rect.center().y;
    switch (look) {
        case MenuButtonLook::Gold: {
            paint_chamfered_rect(p, rect.moved(0, 3 * s), c, {0, 0, 0, 90}, {});
            paint_chamfered_rect(p, rect, c, blend(opaque(201, 158, 92), opaque(232, 194, 124), hot),
                                 {1.0f, scaled(kHudText, 0.35f + 0.45f * hot)});
            const float x0 = rect.x1 - 22 * s + 4 * s * hot;
            const std::array<ImVec2, 3> chevron = {ImVec2{x0 - 6 * s, cy - 6 * s}, ImVec2{x0, cy},
                                                   ImVec2{x0 - 6 * s, cy + 6 * s}};
            p.polyline(chevron, false, std::max(2 * s, 1.0f), opaque(22, 26, 19));
            break;
        }
        case MenuButtonLook::Framed:
            paint_chamfered_rect(p, rect, c,
                                 at_alpha(9, 18, 15, uint8_t(std::clamp(150 + 70 * hot, 0.0f, 255.0f))),
                                 {1.0f, scaled(opaque(232, 194, 124), 0.22f + 0.55f * hot)});
            break;
        case MenuButtonLook::Bare:
            break;
        case MenuButtonLook::Red:
            paint_chamfered_rect(p, rect.moved(0, 3 * s), c, {12, 4, 4, 50}, {});
            paint_chamfered_rect(p, rect, c, blend(opaque(110, 36, 40), opaque(140, 46, 48), hot), {});
            break;
        case MenuButtonLook::Ink:
            paint_chamfered_rect(p, rect, c,
                                 at_alpha(44, 40, 35, uint8_t(std::clamp(16 * hot, 0.0f, 255.0f))),
                                 {1.0f, scaled(opaque(44, 40, 35), 0.45f + 0.55f * hot)});
            break;
    }
    if ((look == MenuButtonLook::Framed || look == MenuButtonLook::Bare) && hot > 0.01f) {
        const float y = rect.y0 + rect.height() * (0.5f - 0.32f * hot);
        p.fill_rect({rect.x0, y, rect.x0 + 3 * s, y + 0.64f * rect.height() * hot}, {},
                    opaque(232, 194, 124));
    }
    const Font f = hud_font(row.family, row.size, s);
    const ImVec2 size = text_size(ctx, f, label);
    p.text({rect.x0 + 4 * s * hot + row.inset * s, cy - size.y / 2}, f, label_color(look, hot), label);
    if (tag)
        paint_button_badge(p, rect.x1 - row.tag_inset * s, cy, *tag, s, row.tag_fill, row.tag_outline,
                           row.tag_text);
    return out;
}

}  // namespace mf::ui
