#pragma once
// The HUD's small painters and its two palettes: key caps, boxed labels, pixel-art icons, the
// framed status bar, four-colour rectangles, arcs, haloed segments and cut-corner plates, and the
// HUD scale. None keeps state between frames.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/toolkit/painter.h"

namespace mf::ui {

// The HUD overlay's palette.
inline constexpr Rgba kHudWhite = opaque(242, 246, 244);
inline constexpr Rgba kHudMuted = opaque(177, 195, 198);
inline constexpr Rgba kHudAmber = opaque(240, 185, 112);
inline constexpr Rgba kHudCyan = opaque(89, 224, 234);
inline constexpr Rgba kHudRed = opaque(246, 127, 106);
inline constexpr Rgba kHudEdgeColor = opaque(62, 85, 90);
inline constexpr float kHudEdgeWidth = 1.0f;
// (10, 20, 24) at 208 and (9, 16, 20) at 210, premultiplied.
inline constexpr Rgba kHudPanel = {8, 16, 20, 208};
inline constexpr Rgba kHudBox = {7, 13, 16, 210};

// The HUD panels' palette.
inline constexpr Rgba kHudText = opaque(250, 241, 219);
inline constexpr Rgba kHudLabel = opaque(232, 194, 124);
inline constexpr Rgba kHudGood = opaque(132, 214, 118);
inline constexpr Rgba kHudTrack = opaque(30, 34, 40);

// clamp(min(width / 1080, height / 650), 0.44, 1.36); the width ratio when the minimum is NaN.
float hud_scale(const Rect& screen);
// A font size k·s with its floor.
inline Font hud_font(Family family, float k, float s, float floor = 9.0f) {
    return {family, std::max(k * s, floor)};
}

// The toolkit's physical pixels per point, and a value snapped to them.
float pixels_per_point();
float snap(float v, float ppp);

struct Stroke {
    float width = 0.0f;
    Rgba color;
    bool empty() const { return !(width > 0.0f) || color == Rgba{}; }
};

// An open arc of 2 to 64 segments, about one per 3 points of its length.
size_t arc_segments(float start, float end, float radius);
void paint_arc(const Painter& p, ImVec2 centre, float radius, float start, float end, Stroke stroke);
// A segment over a black halo 2 points wider.
void paint_haloed_segment(const Painter& p, ImVec2 a, ImVec2 b, float width, Rgba color);
// The rectangle with its top-left and bottom-right corners cut by `cut`: six points in order.
std::array<ImVec2, 6> chamfered_points(const Rect& r, float cut);
void paint_chamfered_rect(const Painter& p, const Rect& r, float cut, Rgba fill, Stroke stroke);

// n + 1 points on the arc from `start` to `end`.
std::vector<ImVec2> collect_arc_points(float start, float end, size_t n, ImVec2 centre, float radius);

// The cap's right edge at right_x, centred on centre_y; answers its width.
float hud_key_cap(const Painter& p, float right_x, float centre_y, std::string_view key, float s);
// The text on a dark box; `align` says which point of the text's box lies at (x, y). Answers the
// box's rectangle.
Rect boxed_label(const Painter& p, float x, float y, Align align, std::string_view text, Font font,
                 Rgba color, float s);

// Pixel icons: rows of '.' and 'X'.
using IconRows = std::span<const std::string_view>;
extern const std::array<std::string_view, 6> kHeartIcon;
extern const std::array<std::string_view, 9> kBoltIcon;
extern const std::array<std::string_view, 6> kBubbleIcon;
// The cell size of an icon: at least one physical pixel.
float pixel_icon_cell(float size, size_t rows, size_t cols, float ppp);
void pixel_icon(const Painter& p, ImVec2 centre, float size, IconRows rows, Rgba body, Rgba highlight,
                float ppp);

struct BarPalette {
    Rgba fill, highlight, shadow, trail;
};
extern const BarPalette kHealthBar;
extern const BarPalette kStaminaBar;
extern const BarPalette kBreathBar;

struct StatBar {
    float value = 0.0f;
    float trail = 0.0f;
    BarPalette palette = kHealthBar;
    std::optional<Rgba> pulse;
    std::optional<float> exhausted_tint;  // the tint's blend, when tinted
    bool rise_flash = false;
    int segments = 10;
    std::optional<std::string> label;
};
// The fill's and the trail's right edges inside the well (xv, xg), and the well itself.
struct StatBarGeometry {
    float unit = 1.0f;  // the bar's pixel unit
    Rect well;
    float fill_right = 0.0f;
    float trail_right = 0.0f;
    std::vector<float> marks;
};
StatBarGeometry stat_bar_geometry(const Rect& r, float s, const StatBar& bar, float ppp);
void stat_bar(const Painter& p, const Rect& r, float s, const StatBar& bar);

// One mesh of four corners: top-left, top-right, bottom-right, bottom-left.
void corner_gradient_rect(const Painter& p, const Rect& r, const std::array<Rgba, 4>& colors);

}  // namespace mf::ui
