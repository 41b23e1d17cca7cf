#include "ui/toolkit/painter.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"

namespace mf::ui {
namespace {

uint8_t radius_byte(float r) {
    if (!(r > 0.0f)) return 0;
    return uint8_t(std::min(std::lround(r), 255l));
}

}  // namespace

Radii Radii::all(float r) {
    const uint8_t b = radius_byte(r);
    return {b, b, b, b};
}

Rect align_rect(ImVec2 anchor, Align align, ImVec2 size) {
    const float x = align.h == 0 ? anchor.x : align.h == 1 ? anchor.x - size.x / 2 : anchor.x - size.x;
    const float y = align.v == 0 ? anchor.y : align.v == 1 ? anchor.y - size.y / 2 : anchor.y - size.y;
    return Rect::from_size(x, y, size.x, size.y);
}

Painter::Painter(UiContext& ctx, ImDrawList* list, Rect clip, float opacity)
    : ctx_(&ctx), list_(list), clip_(clip), opacity_(std::clamp(opacity, 0.0f, 1.0f)) {}

Painter Painter::root(UiContext& ctx) {
    return Painter(ctx, ctx.draw_list, screen_rect(ctx), 1.0f);
}

Painter Painter::with_opacity(float opacity) const {
    Painter p = *this;
    if (opacity == opacity) p.opacity_ = std::clamp(opacity_ * opacity, 0.0f, 1.0f);
    return p;
}

Painter Painter::with_clip(Rect clip) const {
    Painter p = *this;
    p.clip_ = clip_.intersect(clip);
    return p;
}

ImU32 Painter::color(Rgba c) const {
    if (c.a == 0) return 0;
    auto straight = [&](uint8_t v) { return ImU32(std::min(255l, std::lround(v * 255.0 / c.a))); };
    const ImU32 a = ImU32(std::lround(c.a * opacity_));
    if (a == 0) return 0;
    return IM_COL32(straight(c.r), straight(c.g), straight(c.b), a);
}

void Painter::push_clip() const {
    list_->PushClipRect(clip_.min(), clip_.max(), false);
}
void Painter::pop_clip() const {
    list_->PopClipRect();
}

void Painter::path_rect(const Rect& r, Radii radii) const {
    const float half = std::min(r.width(), r.height()) / 2;
    auto rad = [half](uint8_t v) { return std::min(float(v), std::max(half, 0.0f)); };
    const float nw = rad(radii.nw), ne = rad(radii.ne), se = rad(radii.se), sw = rad(radii.sw);
    list_->PathClear();
    auto corner = [&](ImVec2 c, float radius, float a0, ImVec2 sharp) {
        if (radius <= 0.0f)
            list_->PathLineTo(sharp);
        else
            list_->PathArcTo(c, radius, a0, a0 + base::kHalfPi);
    };
    corner({r.x0 + nw, r.y0 + nw}, nw, base::kPi, {r.x0, r.y0});
    corner({r.x1 - ne, r.y0 + ne}, ne, 1.5f * base::kPi, {r.x1, r.y0});
    corner({r.x1 - se, r.y1 - se}, se, 0.0f, {r.x1, r.y1});
    corner({r.x0 + sw, r.y1 - sw}, sw, base::kHalfPi, {r.x0, r.y1});
}

void Painter::fill_rect(const Rect& r, Radii radii, Rgba fill) const {
    const ImU32 c = color(fill);
    if (c == 0 || r.width() <= 0 || r.height() <= 0) return;
    push_clip();
    path_rect(r, radii);
    list_->PathFillConvex(c);
    pop_clip();
}

void Painter::stroke_rect(const Rect& r, Radii radii, float width, Rgba stroke, StrokeSide side) const {
    const ImU32 c = color(stroke);
    if (c == 0 || !(width > 0.0f)) return;
    const float off = side == StrokeSide::Inside    ? -width / 2
                      : side == StrokeSide::Outside ? width / 2
                                                    : 0.0f;
    const Rect p{r.x0 - off, r.y0 - off, r.x1 + off, r.y1 + off};
    auto adjust = [off](uint8_t v) { return radius_byte(v > 0 ? float(v) + off : 0.0f); };
    push_clip();
    path_rect(p, {adjust(radii.nw), adjust(radii.ne), adjust(radii.sw), adjust(radii.se)});
    list_->PathStroke(c, ImDrawFlags_Closed, width);
    pop_clip();
}

void Painter::rect(const Rect& r, Radii radii, Rgba fill, float stroke_width, Rgba stroke) const {
    fill_rect(r, radii, fill);
    stroke_rect(r, radii, stroke_width, stroke, StrokeSide::Outside);
}

void Painter::image(Texture texture, const Rect& r, Radii radii, ImVec2 uv0, ImVec2 uv1, Rgba tint) const {
    const ImU32 c = color(tint);
    if (!texture || c == 0) return;
    push_clip();
    list_->AddImageRounded(reinterpret_cast<ImTextureID>(uintptr_t(texture.id)), r.min(), r.max(), uv0, uv1,
                           c, float(radii.nw),
                           radii.nw > 0 ? ImDrawFlags_RoundCornersAll : ImDrawFlags_RoundCornersNone);
    pop_clip();
}

void Painter::convex(std::span<const ImVec2> points, Rgba fill) const {
    const ImU32 c = color(fill);
    if (c == 0 || points.size() < 3) return;
    push_clip();
    list_->AddConvexPolyFilled(points.data(), int(points.size()), c);
    pop_clip();
}

void Painter::polyline(std::span<const ImVec2> points, bool closed, float width, Rgba stroke) const {
    const ImU32 c = color(stroke);
    if (c == 0 || points.size() < 2) return;
    push_clip();
    list_->AddPolyline(points.data(), int(points.size()), c, closed ? ImDrawFlags_Closed : ImDrawFlags_None,
                       width);
    pop_clip();
}

void Painter::circle(ImVec2 centre, float radius, Rgba fill) const {
    const ImU32 c = color(fill);
    if (c == 0) return;
    push_clip();
    list_->AddCircleFilled(centre, radius, c, 0);
    pop_clip();
}

void Painter::circle_stroke(ImVec2 centre, float radius, float width, Rgba stroke) const {
    const ImU32 c = color(stroke);
    if (c == 0) return;
    push_clip();
    list_->AddCircle(centre, radius, c, 0, width);
    pop_clip();
}

void Painter::segment(ImVec2 a, ImVec2 b, float width, Rgba stroke) const {
    const ImU32 c = color(stroke);
    if (c == 0) return;
    push_clip();
    list_->AddLine(a, b, c, width);
    pop_clip();
}

void Painter::gradient(const Rect& r, Rgba top, Rgba bottom) const {
    const ImU32 t = color(top), b = color(bottom);
    if ((t | b) == 0) return;
    push_clip();
    // Fully transparent ends keep their neighbour's colour so the fade does not darken.
    const ImU32 tc = t == 0 ? (b & ~IM_COL32_A_MASK) : t;
    const ImU32 bc = b == 0 ? (t & ~IM_COL32_A_MASK) : b;
    list_->AddRectFilledMultiColor(r.min(), r.max(), tc, tc, bc, bc);
    pop_clip();
}

void Painter::text(ImVec2 pos, Font font, Rgba color_, std::string_view text, float wrap) const {
    const ImU32 c = color(color_);
    if (c == 0 || text.empty()) return;
    ImFont* f = pick_font(*ctx_, font);
    const ImVec4 clip{clip_.x0, clip_.y0, clip_.x1, clip_.y1};
    push_clip();
    list_->AddText(f, font.size, pos, c, text.data(), text.data() + text.size(), wrap > 0 ? wrap : 0.0f,
                   &clip);
    pop_clip();
}

}  // namespace mf::ui
