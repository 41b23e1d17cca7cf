#include "ui/hud/death_screen.h"

#include <algorithm>
#include <cmath>

#include "ui/hud/hud_paint.h"
#include "ui/hud/menu_button.h"
#include "ui/toolkit/text.h"

namespace mf::ui {

DeathScreenTiming death_screen_timing(float t) {
    DeathScreenTiming out;
    const float f = std::clamp(2 * t, 0.0f, 1.0f);
    out.tint_alpha = std::clamp((3 - 2 * f) * f * f * 0.16f * 255.0f, 0.0f, 255.0f);
    if (!(t >= 1.6f)) return out;
    const float p = std::clamp((t - 1.6f) / 0.35f, 0.0f, 1.0f);
    out.panel = true;
    out.ease = 1 - (1 - p) * (1 - p) * (1 - p);
    out.buttons = out.ease > 0.05f;
    return out;
}

Rect death_panel_rect(const Rect& screen, float s, float ease) {
    const ImVec2 c = screen.center();
    return Rect::centered({c.x, c.y + 40 * s + 10 * s * (1 - ease)}, 320 * s, 170 * s);
}

std::optional<UiAction> death_screen(UiContext& ctx, const Rect& screen, float s, float t,
                                     const std::optional<std::string>& cause) {
    const Painter root = Painter::root(ctx);
    const DeathScreenTiming timing = death_screen_timing(t);
    root.fill_rect(screen, {}, at_alpha(120, 8, 20, uint8_t(timing.tint_alpha)));
    if (!timing.panel) return std::nullopt;
    const float e = timing.ease;
    const Painter p = root.with_opacity(std::clamp(e, 0.0f, 1.0f));
    const Rect panel = death_panel_rect(screen, s, e);
    p.fill_rect(panel, Radii::all(std::round(6 * s)), {8, 13, 15, 214});
    p.stroke_rect(panel, Radii::all(std::round(6 * s)), 1.0f, opaque(110, 36, 40), StrokeSide::Inside);
    const std::string text = cause ? *cause : translate("menu.death.default_cause");
    const Font f = hud_font(Family::Proportional, 13, s);
    const ImVec2 size = text_size(ctx, f, text);
    p.text({screen.center().x - size.x / 2, panel.y0 + 22 * s - size.y / 2}, f, {188, 181, 164, 191}, text);
    if (!timing.buttons) return std::nullopt;
    const Rect respawn = Rect::centered({screen.center().x, panel.y0 + 72 * s}, 260 * s, 46 * s);
    const Rect menu{respawn.x0, respawn.y1 + 30 * s - 19 * s, respawn.x1, respawn.y1 + 30 * s + 19 * s};
    const Response r =
        menu_button(ctx, respawn, translate("menu.death.respawn"), MenuButtonLook::Red, s, e, "Enter");
    const Response m =
        menu_button(ctx, menu, translate("menu.death.main_menu"), MenuButtonLook::Ink, s, e, std::nullopt);
    if (m.clicked) return action::LeaveWorld{};
    if (r.clicked) return action::Respawn{};
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) && !m.focused)
        return action::Respawn{};
    return std::nullopt;
}

}  // namespace mf::ui
