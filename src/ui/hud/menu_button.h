#pragma once
// The chamfered button of the in-game screens (the death screen's choices, the map screens'
// tabs): five looks, a smooth light-up under the pointer or the keyboard focus, and a key tag.
#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/menus/brand.h"

namespace mf::ui {

enum class MenuButtonLook : uint8_t { Gold = 0, Framed = 1, Bare = 2, Red = 3, Ink = 4 };

Response menu_button(UiContext& ctx, const Rect& rect, std::string_view label, MenuButtonLook look, float s,
                     float opacity, std::optional<std::string_view> tag);
// A tag whose right edge is at x, centred on y.
void paint_button_badge(const Painter& p, float x, float y, std::string_view text, float s, Rgba fill,
                        Rgba outline, Rgba color);

}  // namespace mf::ui
