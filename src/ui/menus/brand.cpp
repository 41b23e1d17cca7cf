#include "ui/menus/brand.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "imgui_internal.h"
#include "ui/menus/pieces.h"

namespace mf::ui {
namespace {

struct StyleRow {
    Rgba idle, hot, edge, text;
};
constexpr std::array<StyleRow, 6> kStyles{{
    {kOrange, kGold, opaque(212, 57, 2), kCream},
    {opaque(41, 191, 254), opaque(95, 207, 254), opaque(25, 110, 158), kNavy},
    {kIndigo, opaque(40, 54, 136), kNavy, kCream},
    {kInk, kIndigo, kNavy, kCream},
    {opaque(255, 79, 90), opaque(255, 105, 115), opaque(143, 48, 68), kCream},
    {opaque(136, 242, 3), opaque(166, 245, 66), opaque(71, 126, 22), kNavy},
}};

// (1 − t)·a + t·b + 0.5 per channel, clamped and truncated.
Rgba mix_trunc(Rgba a, Rgba b, float t) {
    auto m = [t](uint8_t x, uint8_t y) {
        return uint8_t(std::clamp((1.0f - t) * x + t * y + 0.5f, 0.0f, 255.0f));
    };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

uint8_t rnd(float x) {
    return uint8_t(std::clamp(std::round(x), 0.0f, 255.0f));
}

Response paint_button(UiContext& ctx, const Rect& rect, Id id, std::string_view label, BrandStyle style,
                      float s) {
    const HotResponse h = hot_response(ctx, rect, id, true);
    const StyleColors c = style_color_mix(uint8_t(style), h.hot);
    const Painter p = Painter::root(ctx);
    const Rect face = raised_button_body(p, rect, c.face, c.edge, h.hot, h.held, s);
    const float base = std::max(std::clamp(0.44f * rect.height(), 13 * s, 32 * s), 8.0f);
    const Font font = fit_font_to_width(ctx, label, {Family::TovalinDisplay, base}, face.width() - 24 * s);
    const ImVec2 size = text_size(ctx, font, label);
    const ImVec2 c0 = face.center();
    if (style == BrandStyle::Primary || style == BrandStyle::Danger)
        p.text(align_rect({c0.x, c0.y + 2 * s}, {1, 1}, size).min(), font, {3, 5, 22, 140}, label);
    p.text(align_rect(c0, {1, 1}, size).min(), font, c.text, label);
    return h.response;
}

}  // namespace

StyleColors style_color_mix(uint8_t style, float t) {
    if (!(t >= 0.0f)) t = 0.0f;
    t = std::min(t, 1.0f);
    const StyleRow& row = kStyles[std::min<size_t>(style, kStyles.size() - 1)];
    return {mix_trunc(row.idle, row.hot, t), row.edge, row.text};
}

Id key_id(std::string_view text, int64_t index) {
    return id_with(make_id(text), index);
}

HotResponse hot_response(UiContext& ctx, const Rect& rect, Id id, bool enabled) {
    HotResponse out;
    const Rect r = rect.intersect(Painter::root(ctx).clip());
    out.response.rect = r;
    const ImRect bb(r.min(), r.max());
    ImGui::ItemSize(bb);
    if (r.width() > 0 && r.height() > 0 && ImGui::ItemAdd(bb, id)) {
        // A press held over several frames keeps the widget active until its release clicks.
        ImGui::KeepAliveID(id);
        if (enabled) {
            bool hovered = false, held = false;
            const bool pressed = ImGui::ButtonBehavior(bb, id, &hovered, &held);
            out.response.hovered = hovered;
            out.response.held = held;
            out.response.clicked = pressed;
            out.response.double_clicked = hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
            out.response.focused = ImGui::GetFocusID() == id;
        } else {
            out.response.hovered = ImGui::ItemHoverable(bb, id);
        }
    }
    if (enabled && out.response.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    const bool target = enabled && (out.response.hovered || out.response.focused);
    out.hot = animate_bool(ctx, id_with(id, "hot"), target, 0.12f);
    out.held = enabled && out.response.held;
    return out;
}

void hover_text(const Response& r, std::string_view text) {
    if (r.hovered && !text.empty()) ImGui::SetTooltip("%.*s", int(text.size()), text.data());
}

Response brand_button(UiContext& ctx, const Rect& rect, std::string_view key, std::string_view label,
                      BrandStyle style, float s) {
    return paint_button(ctx, rect, id_with(make_id("tovalin.button"), key), label, style, s);
}

Response brand_button_pair(UiContext& ctx, const Rect& rect, std::string_view key_a, std::string_view key_b,
                           std::string_view label, BrandStyle style, float s) {
    return paint_button(ctx, rect, id_with(id_with(make_id("tovalin.button"), key_a), key_b), label, style,
                        s);
}

Response brand_switch(UiContext& ctx, const Painter& p, const Rect& rect, std::string_view key,
                      std::string_view title, std::string_view description, bool& value, bool enabled,
                      float s) {
    const Id id = id_with(make_id("tovalin.switch"), key);
    const HotResponse h = hot_response(ctx, rect.intersect(p.clip()), id, enabled);
    if (enabled && h.response.clicked) value = !value;
    if (h.hot > 0.01f)
        p.fill_rect(rect, Radii::all(rnd(10 * s)),
                    at_alpha(40, 54, 136, uint8_t(std::min(0.35f * h.hot, 1.0f) * 255)));
    const float a = animate_bool(ctx, id_with(id, "on"), enabled && value, 0.14f);
    const Rect track{rect.x1 - 8 * s - 56 * s, rect.center().y - 15 * s, rect.x1 - 8 * s,
                     rect.center().y + 15 * s};
    const Radii tr = Radii::all(rnd(15 * s));
    p.fill_rect(track.moved(0, 3 * s), tr, kNavy);
    const float k = std::clamp((enabled ? 1.0f : 0.3f) * a, 0.0f, 1.0f);
    p.fill_rect(track, tr, mix_trunc(opaque(40, 54, 136), opaque(136, 242, 3), k));
    p.stroke_rect(track, tr, 2 * s, mix_trunc(kMist, kNavy, std::clamp(a, 0.0f, 1.0f)), StrokeSide::Outside);
    const Rect knob = Rect::centered({track.x0 + 15 * s + 26 * s * a, track.center().y}, 22 * s, 22 * s);
    p.fill_rect(knob, Radii::all(rnd(6 * s)), enabled ? kCream : kMist);
    p.stroke_rect(knob, Radii::all(rnd(6 * s)), 2 * s, kNavy, StrokeSide::Outside);
    const float limit = track.x0 - rect.x0 - 22 * s;
    const Rect t = anchored_text(p, {rect.x0 + 12 * s, rect.y0 + 4 * s}, {0, 0}, title,
                                 {Family::TovalinStrong, std::max(15 * s, 8.0f)},
                                 enabled ? kCream : Rgba{106, 112, 138, 153}, limit);
    const float y = t.y1 + s;
    fit_text_in_box(p, {rect.x0 + 12 * s, y}, description, {Family::TovalinBody, std::max(12 * s, 8.0f)},
                    at_alpha(176, 186, 230, enabled ? 242 : 140), limit, rect.y1 - y);
    return h.response;
}

Response brand_tile(UiContext& ctx, const Rect& rect, Id key, Texture icon, std::string_view title,
                    std::string_view description, bool selected, float s) {
    const HotResponse h = hot_response(ctx, rect, id_with(make_id("tovalin.tile"), int64_t(key)), true);
    const Painter p = Painter::root(ctx);
    const Rgba idle = selected ? kIndigo : kInk;
    const Rgba hot = selected ? opaque(40, 54, 136) : kIndigo;
    const Rgba edge = selected ? opaque(212, 57, 2) : kNavy;
    const float t = selected ? 0.5f * h.hot + 0.5f : h.hot;
    const Rect face = raised_button_body(p, rect, mix_trunc(idle, hot, t), edge, h.hot, h.held, s);
    if (selected)
        p.stroke_rect(face, Radii::all(std::min(0.22f * rect.height(), 14 * s)), 3.5f * s, kOrange,
                      StrokeSide::Inside);
    float x = face.x0 + 10 * s;
    if (icon) {
        const float side = face.height() - 16 * s;
        const Rect ir = Rect::from_size(face.x0 + 10 * s, face.y0 + 8 * s, side, side);
        paint_image_rect(p, icon, ir, rnd(8 * s), kWhite);
        p.stroke_rect(ir, Radii::all(rnd(8 * s)), 2 * s, kNavy, StrokeSide::Outside);
        x = ir.x1 + 10 * s;
    }
    const float limit = face.x1 - 10 * s - x - (selected ? 26 * s : 0.0f);
    const Rect tr = anchored_text(p, {x, face.y0 + 10 * s}, {0, 0}, title,
                                  {Family::TovalinDisplay, std::max(19 * s, 8.0f)}, kCream, limit);
    const float y = tr.y1 + 3 * s;
    fit_text_in_box(p, {x, y}, description, {Family::TovalinBody, std::max(12 * s, 8.0f)}, kMist,
                    face.x1 - 10 * s - x, face.y1 - 6 * s - y);
    if (selected) {
        const ImVec2 c{face.x1 - 14 * s, face.y0 + 14 * s};
        p.circle(c, 10 * s, kOrange);
        p.circle_stroke(c, 10 * s, 2 * s, kNavy);
        const Font f{Family::TovalinStrong, std::max(12 * s, 8.0f)};
        p.text(align_rect(c, {1, 1}, text_size(ctx, f, "✔")).min(), f, kCream, "✔");
    }
    return h.response;
}

Response brand_chip(UiContext& ctx, const Rect& rect, Id key, std::string_view label, bool selected,
                    float s) {
    const HotResponse h = hot_response(ctx, rect, id_with(make_id("tovalin.chip"), int64_t(key)), true);
    const Painter p = Painter::root(ctx);
    const StyleColors c = style_color_mix(selected ? 0 : 2, h.hot);
    const Rgba text = selected ? kCream : mix_trunc(kMist, kCream, h.hot);
    const Rect face = raised_button_body(p, rect, c.face, c.edge, h.hot, h.held || selected, s);
    const ImVec2 centre = face.center();
    const float R = std::max(std::clamp(0.42f * rect.height(), 12 * s, 22 * s), 8.0f);
    const float V = face.width() - 12 * s;
    const Font one = fit_font_to_width(ctx, label, {Family::TovalinDisplay, R}, V);
    if (one.size >= 0.8f * R || label.find(' ') == std::string_view::npos) {
        anchored_text(p, centre, {1, 1}, label, one, text, V);
        return h.response;
    }
    float w = 0.86f * R;
    std::string shown(label);
    for (;;) {
        const Font f{Family::TovalinDisplay, w};
        const ImVec2 size = text_size(ctx, f, label, V);
        const int rows = int(std::lround(size.y / row_height(ctx, f)));
        if (rows <= 2 && (face.height() - 4 * s >= size.y || w <= 0.5f * R)) break;
        if (rows > 2 && w <= 0.5f * R) {
            shown = truncate_text(ctx, f, label, V, 2);
            break;
        }
        w *= 0.93f;
    }
    const Font f{Family::TovalinDisplay, w};
    const ImVec2 size = text_size(ctx, f, shown, V);
    // Each row centred on its own.
    float y = centre.y - size.y / 2;
    size_t start = 0;
    ImFont* font = pick_font(ctx, f);
    while (start < shown.size()) {
        const char* b = shown.data() + start;
        const char* e = shown.data() + shown.size();
        const char* brk = font->CalcWordWrapPositionA(f.size / font->FontSize, b, e, V);
        if (brk == b) brk = b + 1;
        const std::string_view row(b, size_t(brk - b));
        const ImVec2 rs = text_size(ctx, f, row);
        p.text({centre.x - rs.x / 2, y}, f, text, row);
        y += row_height(ctx, f);
        start = size_t(brk - shown.data());
        while (start < shown.size() && (shown[start] == ' ' || shown[start] == '\n'))
            ++start;
    }
    return h.response;
}

}  // namespace mf::ui
