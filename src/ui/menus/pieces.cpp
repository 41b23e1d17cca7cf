#include "ui/menus/pieces.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace mf::ui {

const std::array<Rgba, 7> kEmbers{opaque(255, 79, 90), opaque(255, 142, 2),  kYellow,
                                  opaque(136, 242, 3), opaque(41, 191, 254), opaque(114, 102, 253),
                                  opaque(192, 70, 253)};

void menu_panel(const Painter& p, const Rect& r, float s) {
    const Radii rad = Radii::all(18 * s);
    p.fill_rect(r.moved(0, 7 * s), rad, {3, 5, 20, 127});
    p.fill_rect(r, rad, {11, 17, 62, 247});
    p.stroke_rect(r, rad, 3 * s, kNavy, StrokeSide::Outside);
    p.stroke_rect(r.shrunk(3 * s), Radii::all(15 * s), 1.5f * s, {31, 48, 56, 56}, StrokeSide::Outside);
}

Rect raised_button_body(const Painter& p, const Rect& r, Rgba fill, Rgba edge, float t, bool pressed,
                        float s) {
    const float radius = std::min(0.22f * r.height(), 14 * s);
    const float dy = pressed ? 4 * s : -2 * t * s;
    const Rect face = r.moved(0, dy);
    p.fill_rect(r.moved(0, 7 * s), Radii::all(radius), {2, 3, 14, 89});
    p.fill_rect(r.moved(0, 5 * s), Radii::all(radius), edge);
    p.fill_rect(face, Radii::all(radius), fill);
    const Rect gloss{face.x0 + 4 * s, face.y0 + 3 * s, face.x1 - 4 * s,
                     face.y0 + 3 * s + std::min(0.3f * face.height(), 10 * s)};
    p.fill_rect(gloss, Radii::all(0.6f * radius), scaled(kWhite, std::clamp(0.08f + 0.06f * t, 0.0f, 1.0f)));
    p.stroke_rect(face, Radii::all(radius), 2.5f * s, kNavy, StrokeSide::Outside);
    return face;
}

float key_cap(const Painter& p, ImVec2 anchor, std::string_view key, float s) {
    const Font font{Family::TovalinStrong, std::max(11 * s, 8.0f)};
    const ImVec2 size = text_size(p.ctx(), font, key);
    const float w = size.x + 12 * s;
    const Rect r{anchor.x - w, anchor.y - 11 * s, anchor.x, anchor.y + 11 * s};
    const Radii rad = Radii::all(5 * s);
    p.fill_rect(r.moved(0, 2 * s), rad, kNavy);
    p.fill_rect(r, rad, kIndigo);
    p.stroke_rect(r, rad, 1.5f * s, kNavy, StrokeSide::Outside);
    const Rect t = align_rect(r.center(), {1, 1}, size);
    p.text(t.min(), font, kCream, key);
    return w;
}

Rect badge(const Painter& p, ImVec2 anchor, Align align, std::string_view text, Rgba body, Rgba ink,
           float s) {
    const Font font{Family::TovalinDisplay, std::max(15 * s, 8.0f)};
    const ImVec2 ts = text_size(p.ctx(), font, text);
    const Rect r = align_rect(anchor, align, {ts.x + 20 * s, ts.y + 8 * s});
    const Radii rad = Radii::all(8 * s);
    p.fill_rect(r.moved(0, 3 * s), rad, {4, 7, 28, 178});
    p.fill_rect(r, rad, body);
    p.stroke_rect(r, rad, 2 * s, kNavy, StrokeSide::Outside);
    p.text(align_rect(r.center(), {1, 1}, ts).min(), font, ink, text);
    return r;
}

Font fit_font_to_width(const UiContext& ctx, std::string_view text, Font font, float max_width) {
    const float e = text_size(ctx, font, text).x;
    if (e > max_width && e > 0.0f) {
        font.size =
            std::max(max_width * font.size / e, std::min(font.size, std::max(0.62f * font.size, 8.0f)));
    }
    return font;
}

bool text_fits_width(const UiContext& ctx, std::string_view text, Font font, float width) {
    return text_size(ctx, font, text).x <= width;
}

Rect anchored_text(const Painter& p, ImVec2 anchor, Align align, std::string_view text, Font font, Rgba color,
                   float max_width) {
    font = fit_font_to_width(p.ctx(), text, font, max_width);
    const std::string line = truncate_text(p.ctx(), font, text, max_width, 1);
    const Rect r = align_rect(anchor, align, text_size(p.ctx(), font, line));
    p.text(r.min(), font, color, line);
    return r;
}

Rect outlined_text(const Painter& p, ImVec2 anchor, Align align, std::string_view text, Font font, Rgba color,
                   float s) {
    const float o = std::max(0.07f * font.size, 1.5f * s);
    const Rgba outline{uint8_t(kNavy.r * color.a / 255), uint8_t(kNavy.g * color.a / 255),
                       uint8_t(kNavy.b * color.a / 255), color.a};
    const Rect r = align_rect(anchor, align, text_size(p.ctx(), font, text));
    p.text({r.x0, r.y0 + 1.8f * o}, font, outline, text);
    static constexpr float dirs[8][2] = {{-1, 0},        {1, 0},        {0, -1},       {0, 1},
                                         {-0.7f, -0.7f}, {0.7f, -0.7f}, {-0.7f, 0.7f}, {0.7f, 0.7f}};
    for (const auto& d : dirs)
        p.text({r.x0 + d[0] * o, r.y0 + d[1] * o}, font, outline, text);
    p.text(r.min(), font, color, text);
    return r;
}

float fit_text_in_box(const Painter& p, ImVec2 pos, std::string_view text, Font font, Rgba color, float wrap,
                      float max_height) {
    wrap = std::max(wrap, 10.0f);
    const float start = font.size;
    ImVec2 size = text_size(p.ctx(), font, text, wrap);
    while (size.y > max_height + 0.5f && font.size > 0.8f * start) {
        font.size = std::max(font.size * 0.94f, 0.8f * start);
        size = text_size(p.ctx(), font, text, wrap);
    }
    if (size.y <= max_height + 0.5f) {
        p.text(pos, font, color, text, wrap);
        return size.y;
    }
    const float row = row_height(p.ctx(), font);
    const int rows = std::max(1, int(std::floor((max_height + 0.5f) / row)));
    const std::string cut = truncate_text(p.ctx(), font, text, wrap, rows);
    p.text(pos, font, color, cut, wrap);
    return text_size(p.ctx(), font, cut, wrap).y;
}

float wrapped_text(const Painter& p, ImVec2 pos, std::string_view text, Font font, Rgba color, float wrap) {
    wrap = std::max(wrap, 10.0f);
    p.text(pos, font, color, text, wrap);
    return text_size(p.ctx(), font, text, wrap).y;
}

void gradient_rect(const Painter& p, const Rect& r, Rgba top, Rgba bottom) {
    p.gradient(r, top, bottom);
}

void rainbow_band(const Painter& p, const Rect& r) {
    const float w = r.width() / 7.0f;
    for (int i = 0; i < 7; ++i)
        p.fill_rect({r.x0 + i * w, r.y0, std::min(r.x0 + (i + 1) * w + 1.0f, r.x1), r.y1}, {},
                    kEmbers[size_t(i)]);
}

void voxel_cube(const Painter& p, ImVec2 c, float size, Rgba color) {
    const float a = color.a / 255.0f;
    auto toward = [](Rgba v, Rgba target, float k) {
        return Rgba{uint8_t(std::lround((1 - k) * v.r + k * target.r)),
                    uint8_t(std::lround((1 - k) * v.g + k * target.g)),
                    uint8_t(std::lround((1 - k) * v.b + k * target.b)), 255};
    };
    const Rgba base{color.r, color.g, color.b, 255};
    const Rgba faces[3] = {scaled(base, a), scaled(toward(base, kNavy, 0.3f), a),
                           scaled(toward(base, kWhite, 0.35f), a)};
    const float x = c.x, y = c.y;
    const ImVec2 quads[3][4] = {
        {{x - size, y - size / 2}, {x, y}, {x, y + size}, {x - size, y + size / 2}},
        {{x, y}, {x + size, y - size / 2}, {x + size, y + size / 2}, {x, y + size}},
        {{x, y - size}, {x + size, y - size / 2}, {x, y}, {x - size, y - size / 2}},
    };
    const Rgba outline = scaled(kNavy, a);
    for (int i = 0; i < 3; ++i) {
        p.convex(quads[i], faces[i]);
        p.polyline(quads[i], true, std::max(0.12f * size, 1.0f), outline);
    }
}

void ember_drift(const Painter& p, const Rect& r, double time, float s, float opacity) {
    opacity = std::clamp(opacity, 0.0f, 1.0f);
    if (opacity <= 0.0f) return;
    uint32_t h = 0;
    const double H = r.height() + 80.0 * s;
    for (int i = 0; i < 16; ++i) {
        const double x = r.x0 + (h % 1000) / 1000.0 * r.width() + 10.0 * s * std::sin(i + 0.6 * time);
        const double rise = double((h >> 16) % uint32_t(std::max(H, 1.0))) + ((h >> 10) % 12 + 7) * time * s;
        const double y = (r.y1 + 40.0 * s) - std::fmod(rise, std::max(H, 1.0));
        const float size = float((h >> 4) % 10 + 5) * s;
        voxel_cube(p, {float(x), float(y)}, size, scaled(kEmbers[size_t(i % 7)], opacity));
        h += 2654435761u;
    }
}

void title_background(const Painter& p, const Rect& r, Texture picture, double time, float s, float dim) {
    const double f = 0.04 * time;
    cover_fit_image(p, picture, r, 0.0f, float(1.06 + 0.025 * std::sin(f)),
                    float(0.5 + 0.03 * std::cos(0.7 * f)), float(0.5 + 0.015 * std::sin(0.9 * f)), kWhite);
    gradient_rect(p, r, scaled(kNavy, std::clamp(0.5f * dim + 0.15f, 0.0f, 1.0f)),
                  scaled(kNavy, std::clamp(0.35f * dim + 0.55f, 0.0f, 1.0f)));
    ember_drift(p, r, time, s, 0.55f);
}

std::array<float, 4> cover_fit_uv(float w, float h, const Rect& r, float zoom, float fx, float fy) {
    if (w <= 0 || h <= 0) return {0, 0, 1, 1};
    const float k = std::max(r.width() / w, r.height() / h) * std::max(zoom, 1.0f);
    const float ux = std::min(r.width() / (k * w) / 2, 0.5f);
    const float uy = std::min(r.height() / (k * h) / 2, 0.5f);
    const float cx = std::clamp(fx, ux, 1 - ux), cy = std::clamp(fy, uy, 1 - uy);
    return {cx - ux, cy - uy, cx + ux, cy + uy};
}

void cover_fit_image(const Painter& p, Texture picture, const Rect& r, float radius, float zoom, float fx,
                     float fy, Rgba tint) {
    if (!picture) return;
    const auto uv = cover_fit_uv(float(picture.width), float(picture.height), r, zoom, fx, fy);
    p.image(picture, r, Radii::all(radius), {uv[0], uv[1]}, {uv[2], uv[3]}, tint);
}

void paint_image_rect(const Painter& p, Texture picture, const Rect& r, float radius, Rgba tint) {
    p.image(picture, r, Radii::all(radius), {0, 0}, {1, 1}, tint);
}

}  // namespace mf::ui
