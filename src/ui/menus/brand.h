#pragma once
// The brand style's widgets: raised button, settings switch, selectable tile and chip, their
// shared hover response and the palette of the six style numbers.
#include <cstdint>
#include <string_view>

#include "ui/toolkit/painter.h"

namespace mf::ui {

enum class BrandStyle : uint8_t { Primary = 0, Info = 1, Panel = 2, Muted = 3, Danger = 4, Confirm = 5 };

struct StyleColors {
    Rgba face;
    Rgba edge;
    Rgba text;
    friend bool operator==(const StyleColors&, const StyleColors&) = default;
};
StyleColors style_color_mix(uint8_t style, float t);

// What the toolkit reports of a widget this frame.
struct Response {
    Rect rect;
    bool hovered = false;
    bool clicked = false;
    bool double_clicked = false;
    bool held = false;
    bool focused = false;
};

struct HotResponse {
    Response response;
    float hot = 0.0f;
    bool held = false;
};
HotResponse hot_response(UiContext& ctx, const Rect& rect, Id id, bool enabled);
// The hover tooltip of the widget just answered.
void hover_text(const Response& r, std::string_view text);

Response brand_button(UiContext& ctx, const Rect& rect, std::string_view key, std::string_view label,
                      BrandStyle style, float s);
Response brand_button_pair(UiContext& ctx, const Rect& rect, std::string_view key_a, std::string_view key_b,
                           std::string_view label, BrandStyle style, float s);
Response brand_switch(UiContext& ctx, const Painter& p, const Rect& rect, std::string_view key,
                      std::string_view title, std::string_view description, bool& value, bool enabled,
                      float s);
Response brand_tile(UiContext& ctx, const Rect& rect, Id key, Texture icon, std::string_view title,
                    std::string_view description, bool selected, float s);
Response brand_chip(UiContext& ctx, const Rect& rect, Id key, std::string_view label, bool selected, float s);

// Ids of the keys the widgets take ("tovalin.tile" + key and so on).
Id key_id(std::string_view text, int64_t index);

}  // namespace mf::ui
