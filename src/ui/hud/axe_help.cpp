#include "ui/hud/axe_help.h"

#include <SDL_scancode.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "game/records/catalogues/weapon_text.h"
#include "game/records/items/item_names.h"
#include "game/records/items/slot.h"
#include "ui/hud/hud.h"
#include "ui/hud/hud_paint.h"
#include "ui/hud/hud_panels.h"
#include "ui/pictures/item_icons.h"
#include "ui/toolkit/painter.h"
#include "ui/toolkit/text.h"

namespace mf::ui {
namespace {

constexpr Rgba kPanelFill{11, 22, 26, 232};
constexpr Rgba kCraftHot{38, 105, 113, 240};
constexpr Rgba kCraftCold{22, 67, 74, 230};
constexpr int kFitTries = 4;

// A need reads as the recipe lists its ingredient: "3 × Fieldstone".
std::string need_line(uint16_t item, uint16_t count) {
    const std::pair<game::Slot, uint32_t> one[] = {{item, count}};
    return game::ingredient_lines(one).front();
}

// The hint's own translation, else the English hint as stored.
std::string axe_hint_text(const std::string& hint) {
    const std::string key = "hud.axe." + text_slug(hint);
    std::string text = translate(key);
    return text == key ? hint : text;
}

struct Placer {
    const UiContext& ctx;
    float t;
    AxeHelpLayout& out;

    // Lays out one text at (x, y) from the panel's corner; returns its height.
    float add(float x, float y, std::string text, Font font, Rgba color, float wrap) {
        LaidText laid{std::move(text), font, scaled(color, t), wrap, {}};
        laid.size = text_size(ctx, font, laid.text, wrap);
        const float h = laid.size.y;
        out.texts.push_back({{x, y}, std::move(laid)});
        return h;
    }
};

// One physical key press of this frame (the toolkit's keys are SDL scancodes).
bool pressed(SDL_Scancode code) {
    return ImGui::IsKeyPressed(int(code), false);
}

struct Clicked {
    bool clicked = false;
    bool hovered = false;
};
Clicked clickable(std::string_view name, const Rect& r) {
    const Id id = make_id(name);
    const ImRect bb(r.min(), r.max());
    ImGui::ItemSize(bb);
    Clicked out;
    if (r.width() > 0 && r.height() > 0 && ImGui::ItemAdd(bb, id)) {
        // A press held over several frames keeps the button active until its release clicks.
        ImGui::KeepAliveID(id);
        bool held = false;
        out.clicked = ImGui::ButtonBehavior(bb, id, &out.hovered, &held);
    }
    if (out.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    return out;
}

}  // namespace

AxeHelpLayout layout_axe_help(const UiContext& ctx, const Rect& screen, float u, const AxeHelpView& view,
                              float t) {
    AxeHelpLayout out;
    out.scale = u;
    Placer put{ctx, t, out};
    const float w = std::max(std::min(330 * u, screen.width() - 24 * u), 120.0f);
    const float kicker =
        put.add(18 * u, 14 * u, translate("hud.axe.kicker"), hud_font(Family::MorrowfenBody, 11, u),
                kHudMuted, std::max(w - 62 * u, 40.0f));
    const float title_top = 14 * u + kicker + 3 * u;
    const float title =
        put.add(18 * u, title_top, translate(view.can_craft ? "hud.axe.can_craft" : "hud.axe.gather"),
                Font{Family::MorrowfenDisplay, 21 * u}, kHudWhite, std::max(w - 36 * u, 40.0f));
    float rule_y = title_top + title + 10 * u;
    float y = rule_y + 8 * u;
    const float row_wrap = std::max(w - 84 * u, 40.0f);
    float h_total = 0.0f;
    if (!view.can_craft) {
        for (const AxeHelpView::Need& need : view.needs) {
            if (need.item == 0xFFFF) continue;
            const float first = put.add(66 * u, y, need_line(need.item, need.count),
                                        hud_font(Family::MorrowfenBody, 14, u), kHudWhite, row_wrap);
            const float second = put.add(66 * u, y + first + 3 * u, axe_hint_text(need.hint),
                                         hud_font(Family::Proportional, 11.5f, u), kHudMuted, row_wrap);
            const float h = std::max(first + 3 * u + second, 40 * u);
            out.icons.push_back({{40 * u, y + h / 2}, need.item});
            y += h + 12 * u;
        }
        const std::string marked = view.marked == 0
                                       ? translate("hud.axe.nothing")
                                       : tr_args("hud.axe.marked", {{"n", std::to_string(view.marked)}});
        const float line = put.add(18 * u, y, marked, hud_font(Family::Proportional, 11, u), kHudAmber,
                                   std::max(w - 36 * u, 40.0f));
        h_total = y + line + 14 * u;
    } else {
        const float name = put.add(66 * u, y, game::translated_item_name(game::item::Hatchet),
                                   hud_font(Family::MorrowfenBody, 14, u), kHudWhite, row_wrap);
        const float need = put.add(66 * u, y + name + 4 * u, translate("hud.axe.need"),
                                   hud_font(Family::Proportional, 12, u), kHudMuted, row_wrap);
        const float h = std::max(name + 4 * u + need, 40 * u);
        out.icons.push_back({{40 * u, y + h / 2}, game::item::Hatchet});
        out.craft = Rect{18 * u, y + h + 12 * u, w - 18 * u, y + h + 44 * u};
        h_total = out.craft->y1 + 14 * u;
    }

    const float x = std::clamp(screen.x1 - w - 24 * u, screen.x0 + 12 * u,
                               std::max(screen.x1 - w - 12 * u, screen.x0 + 12 * u));
    const float top = std::clamp((screen.y0 + screen.y1) / 2 - h_total / 2 - 40 * u, screen.y0 + 12 * u,
                                 std::max(screen.y1 - h_total - 12 * u, screen.y0 + 12 * u));
    for (auto& [pos, text] : out.texts)
        pos = {pos.x + x, pos.y + top};
    for (auto& [pos, item] : out.icons)
        pos = {pos.x + x, pos.y + top};
    if (out.craft) *out.craft = out.craft->moved(x, top);
    out.panel = Rect::from_size(x, top, w, h_total);
    out.rule_y = rule_y + top;
    out.close = Rect::centered({x + w - 20 * u, top + 20 * u}, 22 * u, 22 * u);
    return out;
}

AxeHelpLayout fit_axe_help(const UiContext& ctx, const Rect& screen, float s, const AxeHelpView& view,
                           float t) {
    AxeHelpLayout l = layout_axe_help(ctx, screen, s, view, t);
    // Too tall for the screen: smaller, a few times at most.
    for (int i = 0; i < kFitTries && screen.height() - 24 * l.scale < l.panel.height(); ++i) {
        const float ratio = std::clamp((screen.height() - 24 * l.scale) / l.panel.height(), 0.5f, 0.95f);
        l = layout_axe_help(ctx, screen, l.scale * ratio, view, t);
    }
    return l;
}

AxeHelpChoice axe_help(UiContext& ctx, const Rect& screen, float s, const AxeHelpView& view,
                       const ItemIconAtlas& atlas) {
    const float t = animate_bool(ctx, make_id("morrowfen.axe_help"), true, 0.18f);
    const AxeHelpLayout l = fit_axe_help(ctx, screen, s, view, t);
    const float u = l.scale;
    const float d = std::min(40 * s * (1 - t), std::max(0.0f, screen.x1 - l.panel.x1));
    const Painter p = Painter::root(ctx);

    paint_chamfered_rect(p, l.panel.moved(d, 0), 9 * u, scaled(kPanelFill, t),
                         {1.2f, scaled(view.can_craft ? kHudCyan : kHudAmber, t)});
    for (const auto& [pos, text] : l.texts)
        if (!text.text.empty()) p.text({pos.x + d, pos.y}, text.font, text.color, text.text, text.wrap);
    for (const auto& [centre, item] : l.icons)
        if (item != game::kEmptyHand) paint_item_icon(p, atlas, {centre.x + d, centre.y}, u, item, t);

    AxeHelpChoice choice = AxeHelpChoice::None;
    const Rect close = l.close.moved(d, 0);
    const Clicked x = clickable("morrowfen.axe_help.close", close);
    const Font glyph = hud_font(Family::Proportional, 18, u);
    const ImVec2 gs = text_size(ctx, glyph, "×");
    p.text(align_rect(close.center(), {1, 1}, gs).min(), glyph, scaled(x.hovered ? kHudWhite : kHudMuted, t),
           "×");
    if (x.clicked) choice = AxeHelpChoice::Dismiss;

    if (l.craft) {
        const Rect button = l.craft->moved(d, 0);
        const Clicked c = clickable("morrowfen.axe_help.craft", button);
        paint_chamfered_rect(p, button, 5 * u, scaled(c.hovered ? kCraftHot : kCraftCold, t),
                             {1.0f, scaled(kHudCyan, t)});
        const Font label_font = hud_font(Family::MorrowfenBody, 14, u);
        const std::string label = translate("hud.axe.craft") + "   [C]";
        const ImVec2 ls = text_size(ctx, label_font, label);
        p.text(align_rect(button.center(), {1, 1}, ls).min(), label_font, scaled(kHudWhite, t), label);
        if (c.clicked || pressed(SDL_SCANCODE_C)) choice = AxeHelpChoice::Craft;
    }
    p.segment({l.panel.x0 + d + 18 * u, l.rule_y}, {l.panel.x1 + d - 18 * u, l.rule_y}, 1.0f,
              scaled(kHudEdgeColor, t));
    return choice;
}

std::vector<std::string> hatchet_objective_lines(const HatchetObjectiveView& view) {
    std::vector<std::string> lines;
    if (view.can_craft) {
        lines.push_back(translate("hud.axe.craft") + "   [C]");
        return lines;
    }
    for (const AxeHelpView::Need& goal : view.goals)
        if (goal.item != 0xFFFF)
            lines.push_back(need_line(goal.item, goal.count) + " · " + axe_hint_text(goal.hint));
    return lines;
}

void draw_hatchet_objective(UiContext& ctx, const Rect& screen, float s, const HatchetObjectiveView& view) {
    const Painter p = Painter::root(ctx);
    const float w = std::min(252 * s, screen.width() - 44 * s);
    const float x0 = screen.x1 - 22 * s - w;
    const Font kicker = hud_font(Family::MorrowfenBody, 11, s);
    const Font title = hud_font(Family::MorrowfenBody, 14, s);
    const Font row = hud_font(Family::Proportional, 11.5f, s);
    const float wrap = w - 24 * s;
    const std::string head = translate("hud.axe.kicker");
    const std::string sub = translate(view.can_craft ? "hud.axe.can_craft" : "hud.axe.gather");
    const std::vector<std::string> lines = hatchet_objective_lines(view);
    float h =
        10 * s + text_size(ctx, kicker, head, wrap).y + 2 * s + text_size(ctx, title, sub, wrap).y + 6 * s;
    for (const std::string& l : lines)
        h += text_size(ctx, row, l, wrap).y + 4 * s;
    const Rect card = Rect::from_size(x0, screen.y0 + 60 * s, w, h + 6 * s);
    paint_chamfered_rect(p, card, 6 * s, kPanelFill, {1.0f, view.can_craft ? kHudCyan : kHudAmber});
    float y = card.y0 + 10 * s;
    const float x = card.x0 + 12 * s;
    p.text({x, y}, kicker, kHudMuted, head, wrap);
    y += text_size(ctx, kicker, head, wrap).y + 2 * s;
    p.text({x, y}, title, kHudWhite, sub, wrap);
    y += text_size(ctx, title, sub, wrap).y + 6 * s;
    for (const std::string& l : lines) {
        p.text({x, y}, row, view.can_craft ? kHudCyan : kHudWhite, l, wrap);
        y += text_size(ctx, row, l, wrap).y + 4 * s;
    }

    if (!view.nearest) return;
    // Pinned to the edge it keeps clear of the hotbar.
    const Rect room{screen.x0, screen.y0, screen.x1, std::max(screen.y0, screen.y1 - 90 * s)};
    const WaypointPlacement at = waypoint_placement(room, s, view.nearest->projected, view.nearest->in_front);
    const ImVec2 c = at.centre;
    const float r = 13 * s;
    p.circle_stroke(c, r, 2.0f * s, kHudAmber);
    p.circle(c, 0.3f * r, kHudAmber);
    if (at.arrow) paint_waypoint_arrow(p, c, *at.arrow, 1.9f * r, 9 * s, 6 * s, kHudAmber);
    const std::string d = distance_text(view.nearest->distance);
    const Font f = hud_font(Family::MorrowfenBody, 12, s);
    const ImVec2 ds = text_size(ctx, f, d);
    p.text({c.x - ds.x / 2, c.y + r + 3 * s}, f, kHudAmber, d);
}

}  // namespace mf::ui
