#pragma once
// The launcher pages' shared look: the palette and rainbow, the panel, the chunky button that sits
// on a darker shade and sinks when pressed, the text link, the card, the block icon, the avatar
// disc, the XP bar, the cosmetic slot names and the brand images. Widgets keep nothing between
// frames; a brand texture lives in the UI context's memory.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/menus/brand.h"
#include "ui/toolkit/painter.h"

namespace mf::launcher {

// The brand palette is the menus' (ui/toolkit/context.h).
using ui::kCream;
using ui::kGold;
using ui::kIndigo;
using ui::kInk;
using ui::kMist;
using ui::kNavy;
using ui::kOrange;
using ui::kSky;
inline constexpr ui::Rgba kShadow = {3, 4, 18, 114};
inline constexpr ui::Rgba kEdge = {35, 54, 63, 63};
// Red, orange, yellow, green, blue, indigo, violet; pages index it modulo 7.
inline constexpr std::array<ui::Rgba, 7> kRainbow = {
    ui::opaque(255, 79, 90),  ui::opaque(255, 142, 2),   ui::opaque(255, 221, 3),  ui::opaque(136, 242, 3),
    ui::opaque(41, 191, 254), ui::opaque(114, 102, 253), ui::opaque(192, 70, 253),
};

enum class ButtonStyle : uint8_t { Orange = 0, Blue = 1, Dark = 2, Red = 3 };

struct ButtonColors {
    ui::Rgba face;
    ui::Rgba shade;
    ui::Rgba text;
    friend bool operator==(const ButtonColors&, const ButtonColors&) = default;
};
// The style's colours; a disabled button's face and shade move 60% toward Ink and its text dims.
ButtonColors button_colors(ButtonStyle style, bool highlighted, bool enabled);
// The label's points in a button `height` high: 0.46 of it within 13s..34s, 80% for a label over
// 14 bytes, never below 8.
float button_label_points(float height, std::string_view label, float s);
// How far below the rectangle's top the face sits: 4s lower when pressed, 1s higher when
// highlighted.
float button_face_drop(bool pressed, bool highlighted, float s);

// A button; a disabled one senses hovering only and never clicks.
ui::Response launcher_button(ui::UiContext& ctx, const ui::Rect& rect, std::string_view label,
                             ButtonStyle style, bool enabled, float s);
// The dark Quit button in the screen's bottom-right corner: whether it was clicked.
bool quit_button(ui::UiContext& ctx, const ui::Rect& screen, float s);
// A small label in a bottom corner of the screen (the right one when `right`), 18s in from the side
// and 14s up from the bottom.
void paint_corner_label(const ui::Painter& p, const ui::Rect& screen, float s, const std::string& label,
                        bool right, ui::Rgba color);
// A Sky text link, Cream and underlined while hovered.
ui::Response launcher_link(ui::UiContext& ctx, ImVec2 position, std::string_view label, float s);

// Shadow 6s below, Ink, a 2s Edge stroke, corners 16s.
void paint_panel(const ui::Painter& p, const ui::Rect& rect, float s);
// Shadow, fill, an accent glow toward the bottom right, a 3s Night stroke.
void paint_card(const ui::Painter& p, const ui::Rect& rect, ui::Rgba fill, ui::Rgba accent, float s);

// The faces of an isometric cube: left in the colour, right darker, top lighter, all scaled by the
// colour's alpha, and the outline.
struct BlockShades {
    ui::Rgba left;
    ui::Rgba right;
    ui::Rgba top;
    ui::Rgba outline;
    friend bool operator==(const BlockShades&, const BlockShades&) = default;
};
BlockShades block_shades(ui::Rgba color);
void paint_block_icon(const ui::Painter& p, float cx, float cy, float r, ui::Rgba color);

// The rainbow colour of a name: 0 for an empty name, else h = 7, h = 31·h + byte (wrapping).
size_t avatar_color_index(std::string_view name);
void paint_avatar(const ui::Painter& p, ui::UiContext& ctx, float cx, float cy, float r,
                  std::string_view name);

// xp / max(next, 1), at most 1.
float xp_fraction(uint64_t xp, uint64_t next);
void xp_bar(const ui::Painter& p, const ui::Rect& rect, uint64_t xp, uint64_t next, float s);

// The shown name of a cosmetic slot key ("launcher.slot." + key), or the key itself.
std::string slot_label(std::string_view key);

// A PNG as 8-bit RGBA, straight alpha: palettes and low bit depths expanded, 16-bit samples cut to
// 8, at most 64 MiB decoded. None on any decoder error.
struct DecodedImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};
std::optional<DecodedImage> decode_png_rgba(std::span<const std::byte> png);

// The texture of an embedded brand image, decoded once per UI context (a failure too).
std::optional<ui::Texture> brand_texture(ui::UiContext& ctx, std::string_view name,
                                         std::span<const std::byte> png);
// The logo fitted into `rect` from its top-left corner; the rectangle covered, none without logo.
std::optional<ui::Rect> brand_logo(const ui::Painter& p, const ui::Rect& rect, ui::Rgba tint);

}  // namespace mf::launcher
