#include "launcher/look/widgets.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <png.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstring>

#include "launcher/service/messages.h"
#include "ui/pictures/brand_mark.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/text.h"

namespace mf::launcher {
namespace {

constexpr uint64_t kMaxDecodedBytes = uint64_t{64} << 20;

uint8_t channel_toward(uint8_t c, uint8_t target, float t) {
    return uint8_t(std::clamp(std::lround(float(c) + (float(target) - float(c)) * t), 0l, 255l));
}

ui::Rgba toward(ui::Rgba c, ui::Rgba target, float t) {
    return {channel_toward(c.r, target.r, t), channel_toward(c.g, target.g, t),
            channel_toward(c.b, target.b, t), 255};
}

// Opaque colour times a / 255 (premultiplied).
ui::Rgba times_alpha(ui::Rgba c, uint8_t a) {
    return ui::scaled({c.r, c.g, c.b, 255}, float(a) / 255.0f);
}

int32_t saturating_i32(float v) {
    if (!(v == v)) return 0;
    if (v >= float(INT32_MAX)) return INT32_MAX;
    if (v <= float(INT32_MIN)) return INT32_MIN;
    return int32_t(v);
}

struct PngRead {
    std::span<const std::byte> bytes;
    size_t at = 0;
};

void read_png_bytes(png_structp png, png_bytep out, png_size_t n) {
    auto* src = static_cast<PngRead*>(png_get_io_ptr(png));
    if (src->bytes.size() - src->at < n) png_error(png, "truncated");
    std::memcpy(out, src->bytes.data() + src->at, n);
    src->at += n;
}

void png_quiet_warning(png_structp, png_const_charp) {}

struct PngRows {
    uint32_t width = 0;
    uint32_t height = 0;
    int type = 0;
    std::vector<uint8_t> bytes;
    std::vector<png_bytep> rows;
};

// The decoder's error jumps back here: this frame holds nothing that needs destroying, and what
// it fills lives in the caller's.
bool read_png_rows(png_structp png, png_infop info, PngRead* src, PngRows* out) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, src, read_png_bytes);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_read_update_info(png, info);
    out->width = png_get_image_width(png, info);
    out->height = png_get_image_height(png, info);
    out->type = png_get_color_type(png, info);
    const uint64_t row_bytes = png_get_rowbytes(png, info);
    if (out->width == 0 || out->height == 0 || row_bytes * out->height > kMaxDecodedBytes ||
        uint64_t(out->width) * out->height * 4 > kMaxDecodedBytes)
        return false;
    out->bytes.assign(size_t(row_bytes) * out->height, 0);
    out->rows.resize(out->height);
    for (uint32_t y = 0; y < out->height; ++y)
        out->rows[y] = out->bytes.data() + size_t(y) * row_bytes;
    png_read_image(png, out->rows.data());
    return true;
}

}  // namespace

ButtonColors button_colors(ButtonStyle style, bool highlighted, bool enabled) {
    ButtonColors c;
    switch (style) {
        case ButtonStyle::Orange:
            c = {highlighted ? kGold : kOrange, ui::opaque(212, 57, 2), kCream};
            break;
        case ButtonStyle::Blue:
            c = {highlighted ? ui::opaque(84, 204, 254) : ui::opaque(41, 191, 254), ui::opaque(25, 110, 158),
                 kNavy};
            break;
        case ButtonStyle::Dark:
            c = {highlighted ? kIndigo : kInk, kNavy, kCream};
            break;
        case ButtonStyle::Red:
            c = {highlighted ? ui::opaque(255, 105, 115) : ui::opaque(255, 79, 90), ui::opaque(143, 48, 68),
                 kCream};
            break;
    }
    if (!enabled) {
        c.face = toward(c.face, kInk, 0.6f);
        c.shade = toward(c.shade, kInk, 0.6f);
        c.text = ui::scaled(c.text, 127.0f / 255.0f);
    }
    return c;
}

float button_label_points(float height, std::string_view label, float s) {
    float points = std::clamp(0.46f * height, 13 * s, 34 * s);
    if (label.size() > 14) points *= 0.8f;
    return std::max(points, 8.0f);
}

float button_face_drop(bool pressed, bool highlighted, float s) {
    const float d = pressed ? s : highlighted ? 6 * s : 5 * s;
    return 5 * s - d;
}

bool quit_button(ui::UiContext& ctx, const ui::Rect& screen, float s) {
    return launcher_button(ctx, ui::Rect::from_size(screen.x1 - 124 * s, screen.y1 - 58 * s, 108 * s, 42 * s),
                           ui::translate("launcher.quit"), ButtonStyle::Dark, true, s)
        .clicked;
}

void paint_corner_label(const ui::Painter& p, const ui::Rect& screen, float s, const std::string& label,
                        bool right, ui::Rgba color) {
    const ui::Font small = body_font(12 * s);
    const ImVec2 size = ui::text_size(p.ctx(), small, label);
    const float x = right ? screen.x1 - 18 * s - size.x : screen.x0 + 18 * s;
    p.text({x, screen.y1 - 14 * s - size.y}, small, color, label);
}

ui::Response launcher_button(ui::UiContext& ctx, const ui::Rect& rect, std::string_view label,
                             ButtonStyle style, bool enabled, float s) {
    const ui::Id id = ui::id_with(
        ui::id_with(ui::id_with(ImGui::GetCurrentWindow()->ID, label), int64_t(saturating_i32(rect.x0))),
        int64_t(saturating_i32(rect.y0)));
    const ui::HotResponse h = ui::hot_response(ctx, rect, id, enabled);
    const bool highlighted = enabled && (h.response.hovered || h.response.focused);
    const bool pressed = enabled && h.response.held;
    const ButtonColors c = button_colors(style, highlighted, enabled);
    const ui::Painter p = ui::Painter::root(ctx);
    const ui::Rect shade = rect.moved(0, 5 * s);
    const ui::Rect face = rect.moved(0, button_face_drop(pressed, highlighted, s));
    const ui::Radii radii = ui::Radii::all(std::min(0.24f * rect.height(), 14 * s));
    p.fill_rect(shade, radii, c.shade);
    p.fill_rect(face, radii, c.face);
    p.stroke_rect(face, radii, 2.5f * s, kNavy, ui::StrokeSide::Middle);
    if (style == ButtonStyle::Dark)
        p.stroke_rect(face.shrunk(2.5f * s), radii, 1.5f * s, times_alpha(kSky, highlighted ? 153 : 76),
                      ui::StrokeSide::Middle);
    const ui::Font font{ui::Family::TovalinDisplay, button_label_points(rect.height(), label, s)};
    const ImVec2 size = ui::text_size(ctx, font, label);
    const ImVec2 at{face.center().x - size.x / 2, face.center().y - size.y / 2};
    if (style == ButtonStyle::Orange) p.text({at.x, at.y + 2 * s}, font, {4, 6, 24, 153}, label);
    p.text(at, font, c.text, label);
    return h.response;
}

ui::Response launcher_link(ui::UiContext& ctx, ImVec2 position, std::string_view label, float s) {
    const ui::Font font = strong_font(14 * s);
    const ImVec2 size = ui::text_size(ctx, font, label);
    const ui::Rect box = ui::Rect::from_size(position.x, position.y, size.x, size.y);
    const ui::HotResponse h =
        ui::hot_response(ctx, box, ui::id_with(ui::make_id("tovalin.link"), label), true);
    const ui::Painter p = ui::Painter::root(ctx);
    if (h.response.hovered) {
        p.text(position, font, kCream, label);
        p.segment({box.x0, box.y1 + 1}, {box.x1, box.y1 + 1}, 1.0f, kCream);
    } else {
        p.text(position, font, kSky, label);
    }
    return h.response;
}

void paint_panel(const ui::Painter& p, const ui::Rect& rect, float s) {
    const ui::Radii radii = ui::Radii::all(16 * s);
    p.fill_rect(rect.moved(0, 6 * s), radii, kShadow);
    p.fill_rect(rect, radii, kInk);
    p.stroke_rect(rect, radii, 2 * s, kEdge, ui::StrokeSide::Middle);
}

void paint_card(const ui::Painter& p, const ui::Rect& rect, ui::Rgba fill, ui::Rgba accent, float s) {
    const ui::Radii radii = ui::Radii::all(16 * s);
    p.fill_rect(rect.moved(0, 6 * s), radii, kShadow);
    p.fill_rect(rect, radii, fill);
    const ui::Rect q = rect.shrunk(3 * s);
    ImDrawList* list = p.list();
    const ImVec2 uv = list->_Data->TexUvWhitePixel;
    const ImU32 corner[4] = {0, p.color(times_alpha(accent, 216)), p.color(accent),
                             p.color(times_alpha(fill, 51))};
    const ImVec2 at[4] = {{q.x0, q.y0}, {q.x1, q.y0}, {q.x1, q.y1}, {q.x0, q.y1}};
    list->PushClipRect(p.clip().min(), p.clip().max(), true);
    list->PrimReserve(6, 4);
    const ImDrawIdx base = ImDrawIdx(list->_VtxCurrentIdx);
    for (int i = 0; i < 4; ++i)
        list->PrimWriteVtx(at[i], uv, corner[i]);
    for (int i : {0, 1, 2, 0, 2, 3})
        list->PrimWriteIdx(ImDrawIdx(base + i));
    list->PopClipRect();
    p.stroke_rect(rect, radii, 3 * s, kNavy, ui::StrokeSide::Middle);
}

BlockShades block_shades(ui::Rgba color) {
    const ui::Rgba base{color.r, color.g, color.b, 255};
    const ui::Rgba lighter = toward(base, ui::opaque(255, 255, 255), 0.35f);
    const ui::Rgba darker = toward(base, kNavy, 0.30f);
    return {times_alpha(base, color.a), times_alpha(darker, color.a), times_alpha(lighter, color.a),
            times_alpha(kNavy, color.a)};
}

void paint_block_icon(const ui::Painter& p, float cx, float cy, float r, ui::Rgba color) {
    const BlockShades shades = block_shades(color);
    const float outline = shades.outline.a == 0 ? 0.0f : std::max(0.12f * r, 1.0f);
    const std::array<ImVec2, 4> left = {{{cx - r, cy - r / 2}, {cx, cy}, {cx, cy + r}, {cx - r, cy + r / 2}}};
    const std::array<ImVec2, 4> right = {
        {{cx, cy}, {cx + r, cy - r / 2}, {cx + r, cy + r / 2}, {cx, cy + r}}};
    const std::array<ImVec2, 4> top = {{{cx, cy - r}, {cx + r, cy - r / 2}, {cx, cy}, {cx - r, cy - r / 2}}};
    for (const auto& [face, fill] :
         {std::pair{&left, shades.left}, std::pair{&right, shades.right}, std::pair{&top, shades.top}}) {
        p.convex(*face, fill);
        if (outline > 0) p.polyline(*face, true, outline, shades.outline);
    }
}

size_t avatar_color_index(std::string_view name) {
    if (name.empty()) return 0;
    uint64_t h = 7;
    for (char c : name)
        h = h * 31 + uint8_t(c);
    return size_t(h % 7);
}

void paint_avatar(const ui::Painter& p, ui::UiContext& ctx, float cx, float cy, float r,
                  std::string_view name) {
    p.circle({cx, cy}, r, kRainbow[avatar_color_index(name)]);
    if (auto mark = brand_texture(ctx, "tovalin-mark", ui::brand_png("tovalin-mark"))) {
        const float half = 0.8f * r;
        p.image(*mark, ui::Rect::centered({cx, cy + 0.08f * r}, 2 * half, 2 * half), {}, {0, 0}, {1, 1},
                ui::kWhite);
    }
    p.circle_stroke({cx, cy}, r, std::max(0.09f * r, 2.0f), kNavy);
}

float xp_fraction(uint64_t xp, uint64_t next) {
    return std::min(float(xp) / float(std::max<uint64_t>(next, 1)), 1.0f);
}

void xp_bar(const ui::Painter& p, const ui::Rect& rect, uint64_t xp, uint64_t next, float s) {
    const float w = rect.width(), h = rect.height();
    const ui::Radii radii = ui::Radii::all(0.5f * h);
    p.fill_rect(rect, radii, kNavy);
    p.fill_rect(ui::Rect::from_size(rect.x0, rect.y0, std::max(w * xp_fraction(xp, next), h), h), radii,
                kOrange);
    p.stroke_rect(rect, radii, 2 * s, times_alpha(kCream, 76), ui::StrokeSide::Middle);
    const std::string xp_text = std::to_string(xp), next_text = std::to_string(next);
    const std::string label = ui::tr_args("launcher.xp", {{"xp", xp_text}, {"next", next_text}});
    const ui::Font font = strong_font(12 * s);
    const ImVec2 size = ui::text_size(p.ctx(), font, label);
    p.text({rect.x1 - size.x, rect.y0 - 4 * s - size.y}, font, kMist, label);
}

std::string slot_label(std::string_view key) {
    const std::string k = "launcher.slot." + std::string(key);
    std::string t = ui::translate(k);
    return t == k ? std::string(key) : t;
}

std::optional<DecodedImage> decode_png_rgba(std::span<const std::byte> bytes) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, png_quiet_warning);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    PngRead src{bytes};
    PngRows raw;
    const bool read = info && read_png_rows(png, info, &src, &raw);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!read) return std::nullopt;

    DecodedImage out;
    out.width = raw.width;
    out.height = raw.height;
    out.rgba.resize(size_t(raw.width) * raw.height * 4);
    const uint8_t* in = raw.bytes.data();
    for (size_t i = 0, n = size_t(raw.width) * raw.height; i < n; ++i) {
        uint8_t* d = out.rgba.data() + i * 4;
        switch (raw.type) {
            case PNG_COLOR_TYPE_GRAY:
                d[0] = d[1] = d[2] = in[i];
                d[3] = 255;
                break;
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                d[0] = d[1] = d[2] = in[i * 2];
                d[3] = in[i * 2 + 1];
                break;
            case PNG_COLOR_TYPE_RGB:
                std::memcpy(d, in + i * 3, 3);
                d[3] = 255;
                break;
            case PNG_COLOR_TYPE_RGB_ALPHA:
                std::memcpy(d, in + i * 4, 4);
                break;
            default:  // an indexed image left unexpanded
                return std::nullopt;
        }
    }
    return out;
}

std::optional<ui::Texture> brand_texture(ui::UiContext& ctx, std::string_view name,
                                         std::span<const std::byte> png) {
    const ui::Id id = ui::id_with(ui::make_id("tovalin.brand"), name);
    if (auto kept = ui::temp_get<std::optional<ui::Texture>>(ctx, id)) return *kept;
    std::optional<ui::Texture> texture;
    if (auto image = decode_png_rgba(png)) {
        // The context takes premultiplied pixels.
        for (size_t i = 0; i < image->rgba.size(); i += 4) {
            const unsigned a = image->rgba[i + 3];
            for (size_t k = 0; k < 3; ++k)
                image->rgba[i + k] = uint8_t((image->rgba[i + k] * a + 127) / 255);
        }
        if (const ui::Texture t = ctx.upload(name, image->width, image->height, image->rgba)) texture = t;
    }
    ui::temp_set(ctx, id, std::make_shared<std::optional<ui::Texture>>(texture));
    return texture;
}

std::optional<ui::Rect> brand_logo(const ui::Painter& p, const ui::Rect& rect, ui::Rgba tint) {
    const auto logo = brand_texture(p.ctx(), "tovalin-logo", ui::brand_png("tovalin-logo"));
    if (!logo || logo->width == 0 || logo->height == 0) return std::nullopt;
    float k = std::min(rect.width() / float(logo->width), rect.height() / float(logo->height));
    if (!(k == k)) k = rect.width() / float(logo->width);
    const ui::Rect covered =
        ui::Rect::from_size(rect.x0, rect.y0, float(logo->width) * k, float(logo->height) * k);
    p.image(*logo, covered, {}, {0, 0}, {1, 1}, tint);
    return covered;
}

}  // namespace mf::launcher
