#pragma once
// The menus' picture cards: the tall card of the play page and the wide cards of the solo page.
#include <optional>
#include <string_view>
#include <vector>

#include "ui/menus/brand.h"

namespace mf::ui {

// A badge makes the disabled look (padlock, no clicks).
Response menu_card(UiContext& ctx, const Rect& rect, std::string_view id, Texture picture,
                   std::string_view title, std::string_view line, std::optional<std::string_view> badge_text,
                   float s);
Response wide_card(UiContext& ctx, const Rect& rect, std::string_view id, Texture picture,
                   std::string_view chip, std::string_view text, Rgba accent, float s);
// The padlock's shackle points.
std::vector<ImVec2> arch_points(int first, int last, ImVec2 centre, float s);

}  // namespace mf::ui
