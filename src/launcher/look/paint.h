#pragma once
// Small painting helpers of the launcher's screens: a colour fading out to the right, text over a
// soft two-step shadow, and the image cache's key of a news picture.
#include <string>
#include <string_view>

#include "ui/toolkit/painter.h"

namespace mf::launcher {

// One mesh over `rect`: `color` along the left edge, nothing along the right, linear between.
void fade_rect(const ui::Painter& p, const ui::Rect& rect, ui::Rgba color);

// One mesh over `rect`: `top` along the top edge, `bottom` along the bottom edge.
void vertical_fade(const ui::Painter& p, const ui::Rect& rect, ui::Rgba top, ui::Rgba bottom);

// The texture window that makes a picture cover `target` cropped, never leaving the texture:
// zoomed by max(zoom, 1), centred at (cx, cy) as far as the crop allows.
struct UvWindow {
    ImVec2 uv0;
    ImVec2 uv1;
};
UvWindow cover_uv(float image_w, float image_h, const ui::Rect& target, float zoom, float cx, float cy);

// A text ready to paint: what, in which font, wrapped at `wrap` when above 0.
struct TextLayout {
    std::string text;
    ui::Font font;
    float wrap = 0.0f;
};
// The shadow layout twice in dark navy (3s below, then 1.5s right and below), then the main one in
// white; an empty layout paints nothing.
void shadowed_text(const ui::Painter& p, float x, float y, const TextLayout& main, const TextLayout& shadow,
                   float s);

// `text` centred on `centre`, wrapped at `wrap` when above 0.
void centered_text(const ui::Painter& p, ImVec2 centre, ui::Font font, ui::Rgba color,
                   const std::string& text, float wrap = 0.0f);

// "news_" + the first 40 of the id's ASCII letters, digits, "_" and "-" + "_" + the 32-bit FNV-1a
// of the image address as 8 lower-case hex digits.
std::string news_image_key(std::string_view id, std::string_view address);

}  // namespace mf::launcher
