#pragma once
// The menus' shared painters and text helpers: panels, raised buttons, key caps, badges,
// outlined, fitted and truncated text, gradients, the rainbow band, the voxel-cube ember drift and
// cover-fitted pictures. None keeps state between frames.
#include <algorithm>
#include <array>
#include <string_view>

#include "ui/toolkit/painter.h"

namespace mf::ui {

// The menus' three families at k·s points, never below 8.
inline Font display(float k, float s) {
    return {Family::TovalinDisplay, std::max(k * s, 8.0f)};
}
inline Font strong(float k, float s) {
    return {Family::TovalinStrong, std::max(k * s, 8.0f)};
}
inline Font body(float k, float s) {
    return {Family::TovalinBody, std::max(k * s, 8.0f)};
}

struct WorldEntryView;
struct UiState;

// Seven ember colours, in order.
extern const std::array<Rgba, 7> kEmbers;

void menu_panel(const Painter& p, const Rect& r, float s);
// Returns the face rectangle.
Rect raised_button_body(const Painter& p, const Rect& r, Rgba fill, Rgba edge, float t, bool pressed,
                        float s);
// The cap's right edge at anchor.x, centred on anchor.y; returns its width.
float key_cap(const Painter& p, ImVec2 anchor, std::string_view key, float s);
Rect badge(const Painter& p, ImVec2 anchor, Align align, std::string_view text, Rgba body, Rgba ink, float s);

Font fit_font_to_width(const UiContext& ctx, std::string_view text, Font font, float max_width);
bool text_fits_width(const UiContext& ctx, std::string_view text, Font font, float width);
Rect anchored_text(const Painter& p, ImVec2 anchor, Align align, std::string_view text, Font font, Rgba color,
                   float max_width);
Rect outlined_text(const Painter& p, ImVec2 anchor, Align align, std::string_view text, Font font, Rgba color,
                   float s);
float fit_text_in_box(const Painter& p, ImVec2 pos, std::string_view text, Font font, Rgba color, float wrap,
                      float max_height);
float wrapped_text(const Painter& p, ImVec2 pos, std::string_view text, Font font, Rgba color, float wrap);

void gradient_rect(const Painter& p, const Rect& r, Rgba top, Rgba bottom);
void rainbow_band(const Painter& p, const Rect& r);
void voxel_cube(const Painter& p, ImVec2 centre, float size, Rgba color);
void ember_drift(const Painter& p, const Rect& r, double time, float s, float opacity);
void title_background(const Painter& p, const Rect& r, Texture picture, double time, float s, float dim);

// UV rectangle (u0, v0, u1, v1) that covers `r` with the picture.
std::array<float, 4> cover_fit_uv(float image_w, float image_h, const Rect& r, float zoom, float fx,
                                  float fy);
void cover_fit_image(const Painter& p, Texture picture, const Rect& r, float radius, float zoom, float fx,
                     float fy, Rgba tint);
void paint_image_rect(const Painter& p, Texture picture, const Rect& r, float radius, Rgba tint);

}  // namespace mf::ui
