#include "ui/menus/cards.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "ui/menus/pieces.h"

namespace mf::ui {
namespace {}  // namespace

std::vector<ImVec2> arch_points(int first, int last, ImVec2 centre, float s) {
    std::vector<ImVec2> out;
    for (int i = first; i <= last; ++i) {
        const float theta = (float(i) / 16.0f + 1.0f) * base::kPi;
        out.push_back({centre.x + 14 * s * std::cos(theta), centre.y - 6 * s + 18 * s * std::sin(theta)});
    }
    return out;
}

Response menu_card(UiContext& ctx, const Rect& rect, std::string_view id, Texture picture,
                   std::string_view title, std::string_view line, std::optional<std::string_view> badge_text,
                   float s) {
    const bool disabled = badge_text.has_value();
    const HotResponse h = hot_response(ctx, rect, id_with(make_id("tovalin.card"), id), !disabled);
    const Painter p = Painter::root(ctx);
    const Rect face = rect.moved(0, h.held ? -2 * s : -10 * s * h.hot);
    p.fill_rect(rect.moved(0, 10 * s), Radii::all(22 * s),
                scaled(kNavy, std::clamp(0.45f + 0.15f * h.hot, 0.0f, 1.0f)));
    cover_fit_image(p, picture, face, 22 * s, 1 + 0.04f * h.hot, 0.5f, 0.4f,
                    disabled ? opaque(120, 120, 120) : kWhite);
    const Rect shade{face.x0 + 3 * s, face.y1 - 0.34f * face.height(), face.x1 - 3 * s, face.y1};
    gradient_rect(p.with_clip(face), shade, {0, 0, 0, 0}, {6, 9, 37, 234});
    p.stroke_rect(face, Radii::all(22 * s), 5 * s, disabled ? kNavy : mix(kNavy, kOrange, h.hot),
                  StrokeSide::Outside);
    const Font tf = fit_font_to_width(ctx, title, {Family::TovalinDisplay, std::max(50 * s, 8.0f)},
                                      face.width() - 30 * s);
    outlined_text(p, {face.center().x, face.y1 - 74 * s}, {1, 1}, title, tf, disabled ? kMist : kCream, s);
    anchored_text(p, {face.center().x, face.y1 - 34 * s}, {1, 1}, line,
                  {Family::TovalinStrong, std::max(14 * s, 8.0f)}, {228, 217, 189, 229},
                  face.width() - 30 * s);
    if (disabled) {
        const float cy = face.center().y - 0.08f * face.height();
        const ImVec2 P{face.center().x, cy - 46 * s};
        std::vector<ImVec2> path;
        const auto arch = arch_points(0, 16, P, s);
        path.push_back({arch.front().x, arch.front().y + 10 * s});
        path.insert(path.end(), arch.begin(), arch.end());
        path.push_back({arch.back().x, arch.back().y + 10 * s});
        p.polyline(path, false, 10 * s, kNavy);
        p.polyline(path, false, 5 * s, kCream);
        const ImVec2 B{P.x, P.y + 10 * s};
        const Rect body = Rect::centered(B, 46 * s, 36 * s);
        p.fill_rect(body, Radii::all(7 * s), kYellow);
        p.stroke_rect(body, Radii::all(7 * s), 3 * s, kNavy, StrokeSide::Outside);
        p.circle({B.x, B.y - 3 * s}, 5 * s, kNavy);
        p.fill_rect(Rect::centered({B.x, B.y + 5 * s}, 4 * s, 10 * s), Radii::all(2 * s), kNavy);
        badge(p, {face.center().x, cy + 10 * s}, {1, 1}, *badge_text, kYellow, kNavy, 1.4f * s);
    }
    return h.response;
}

Response wide_card(UiContext& ctx, const Rect& rect, std::string_view id, Texture picture,
                   std::string_view chip, std::string_view text, Rgba accent, float s) {
    const HotResponse h = hot_response(ctx, rect, id_with(make_id("tovalin.wide"), id), true);
    const Painter p = Painter::root(ctx);
    const Rect face = rect.moved(0, h.held ? -s : -7 * s * h.hot);
    p.fill_rect(rect.moved(0, 8 * s), Radii::all(18 * s), {3, 5, 20, 127});
    cover_fit_image(p, picture, face, 18 * s, 1 + 0.05f * h.hot, 0.5f, 0.45f, kWhite);
    gradient_rect(p.with_clip(face), {face.x0 + 3 * s, face.y1 - 70 * s, face.x1 - 3 * s, face.y1},
                  {0, 0, 0, 0}, {5, 9, 36, 229});
    p.stroke_rect(face, Radii::all(18 * s), 5 * s, mix(kNavy, accent, h.hot), StrokeSide::Outside);
    badge(p, {face.x0 + 16 * s, face.y0 + 16 * s}, {0, 0}, chip, accent,
          accent == opaque(41, 191, 254) ? kNavy : kCream, 1.35f * s);
    const Font f =
        fit_font_to_width(ctx, text, {Family::TovalinStrong, std::max(14 * s, 8.0f)}, face.width() - 70 * s);
    outlined_text(p, {face.x0 + 18 * s, face.y1 - 24 * s}, {0, 1}, text, f, kCream, s);
    const Rect arrow = Rect::centered({face.x1 - 34 * s, face.y1 - 30 * s}, 38 * s, 38 * s);
    const Rgba edge = mix(accent, kNavy, 0.45f);
    const Rect af = raised_button_body(p, arrow, mix(accent, kWhite, std::clamp(0.2f * h.hot, 0.0f, 1.0f)),
                                       edge, h.hot, h.held, s);
    const Font gf{Family::TovalinDisplay, std::max(28 * s, 8.0f)};
    p.text(align_rect(af.center(), {1, 1}, text_size(ctx, gf, "›")).min(), gf, kNavy, "›");
    return h.response;
}

}  // namespace mf::ui
