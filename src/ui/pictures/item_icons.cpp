#include "ui/pictures/item_icons.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/documents.h"
#include "base/json.h"
#include "embedded/model_icons.h"
#include "ui/pictures/icons.h"
#include "ui/toolkit/fonts.h"

namespace mf::ui {
namespace {

constexpr float kColumns = 6.0f;
constexpr float kLargeRows = 124.0f;
constexpr float kSmallRows = 62.0f;  // rows 124–185 of the whole atlas
constexpr uint16_t kWorkbenchItem = 119;
constexpr uint16_t kFurnaceItem = 105;

float pixels_per_point() {
    const float k = ImGui::GetCurrentContext() ? ImGui::GetIO().DisplayFramebufferScale.x : 1.0f;
    return k > 0.0f ? k : 1.0f;
}

void paint_icon_square(const Painter& p, const ItemIconAtlas& atlas, ImVec2 centre, float side,
                       uint16_t index, uint8_t alpha) {
    IconCell cell = item_icon_cell(index, side, pixels_per_point());
    const Rect r = Rect::centered(centre, side, side);
    Texture texture = cell.small ? atlas.small : atlas.large;
    if (!cell.small && atlas.bands) {
        // The cell's band, and its rows within the band.
        const uint32_t band = std::min<uint32_t>(uint32_t(index / 6) / kIconBandCellRows, kIconBandCount - 1);
        texture = large_icon_band(p.ctx(), *atlas.bands, band, p.ctx().time);
        const float first = float(band * kIconBandCellRows) / kLargeRows,
                    scale = kLargeRows / kIconBandCellRows;
        cell.uv0.y = (cell.uv0.y - first) * scale;
        cell.uv1.y = (cell.uv1.y - first) * scale;
    }
    p.image(texture, r, {}, cell.uv0, cell.uv1, {alpha, alpha, alpha, alpha});
}

ImVec2 text_extent(const UiContext& ctx, Font font, std::string_view text) {
    return text_size(ctx, font, text);
}

}  // namespace

IconCell item_icon_cell(uint16_t index, float side, float pixels_per_point) {
    IconCell c;
    if (side * pixels_per_point < 64.0f) {
        c.small = true;
        const float col = 0.5f * float(index % 12), row = 0.5f * float(index / 12);
        c.uv0 = {col / kColumns, row / kSmallRows};
        c.uv1 = {(col + 0.5f) / kColumns, (row + 0.5f) / kSmallRows};
    } else {
        const float col = float(index % 6), row = float(index / 6);
        c.uv0 = {col / kColumns, row / kLargeRows};
        c.uv1 = {(col + 1.0f) / kColumns, (row + 1.0f) / kLargeRows};
    }
    return c;
}

void paint_item_icon(const Painter& p, const ItemIconAtlas& atlas, ImVec2 centre, float scale, uint16_t index,
                     float opacity) {
    const float a = std::clamp(std::floor(opacity * 255.0f + 0.5f), 0.0f, 255.0f);
    paint_icon_square(p, atlas, centre, 36.0f * scale, index, uint8_t(std::isnan(a) ? 0.0f : a));
}

void paint_station_icon(const Painter& p, const ItemIconAtlas& atlas, ImVec2 c, float size, uint8_t station,
                        Rgba color) {
    if (station != 0) {
        paint_icon_square(p, atlas, c, size, station == 1 ? kWorkbenchItem : kFurnaceItem, 255);
        return;
    }
    const float u = size / 16.0f;
    struct Piece {
        float l, t, r, b, radius;
    };
    const Piece pieces[] = {
        {-4, -1, 4, 6, 2},            // palm
        {-3.8f, -4, -2.2f, 1, 0.8f},  // fingers
        {-1.8f, -5.5f, -0.2f, 1, 0.8f},
        {0.2f, -5, 1.8f, 1, 0.8f},
        {2.2f, -3.5f, 3.8f, 1, 0.8f},
        {-6, -0.25f, -4, 4.25f, 0.9f},  // thumb
    };
    for (const Piece& k : pieces)
        p.fill_rect({c.x + k.l * u, c.y + k.t * u, c.x + k.r * u, c.y + k.b * u}, Radii::all(k.radius * u),
                    color);
}

float fitted_text_size(const UiContext& ctx, std::string_view text, Font font, float max_width) {
    while (text_extent(ctx, font, text).x > max_width && font.size > 8.5f)
        font.size = std::max(font.size * 0.92f, 8.5f);
    return font.size;
}

Rect paint_fitted_text(const Painter& p, ImVec2 anchor, TextAlign align, std::string_view text, Font font,
                       float max_width, Rgba color) {
    font.size = fitted_text_size(p.ctx(), text, font, max_width);
    const ImVec2 size = text_extent(p.ctx(), font, text);
    const uint8_t h = align & 0xFF;
    const float x = h == 0 ? anchor.x : h == 1 ? anchor.x - size.x / 2 : anchor.x - size.x;
    const float y = (align >> 8) != 0 ? anchor.y - size.y / 2 : anchor.y;
    p.text({x, y}, font, color, text);
    return Rect::from_size(x, y, size.x, size.y);
}

std::string format_duration_short(float t) {
    if (t >= 60.0f) {
        const auto whole = [](float v) {
            return v >= 4294967295.0f ? uint32_t(4294967295u) : v > 0.0f ? uint32_t(v) : 0u;
        };
        return fmt::format("{}:{:02}", whole(t / 60.0f), whole(std::fmod(t, 60.0f)));
    }
    if (!std::isnan(t) && t == std::trunc(t)) return fmt::format("{:.0f} s", t);
    return fmt::format("{:.1f} s", t);
}

std::vector<std::string> read_model_icon_manifest(std::string_view text) {
    std::vector<std::string> names;
    auto doc = base::json::parse(text);
    if (!doc) return names;
    const auto* object = std::get_if<base::json::Value::Object>(&doc->data);
    if (!object) return names;
    const auto icons = object->find("icons");
    if (icons == object->end()) return names;
    const auto* list = std::get_if<base::json::Value::Array>(&icons->second.data);
    if (!list) return names;
    for (const base::json::Value& v : *list) {
        const std::string* name = v.as_string();
        if (!name) return {};
        names.push_back(*name);
    }
    return names;
}

const std::vector<std::string>& model_icon_index() {
    static const std::vector<std::string> names =
        read_model_icon_manifest(base::document_text(embedded::model_icons()));
    return names;
}

std::optional<uint16_t> model_icon(std::string_view name) {
    const auto& names = model_icon_index();
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) return std::nullopt;
    return uint16_t(kFirstModelIcon + (it - names.begin()));
}

}  // namespace mf::ui
