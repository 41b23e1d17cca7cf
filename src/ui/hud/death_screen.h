#pragma once
// The overlay drawn instead of the HUD while the player is dead: a red tint, then a panel with the
// cause of death that eases in, with Respawn (also Enter) and Main menu.
#include <optional>
#include <string>

#include "ui/root.h"

namespace mf::ui {

// The tint's alpha and the panel's ease at `t` seconds after death (the panel shows from 1.6 s).
struct DeathScreenTiming {
    float tint_alpha = 0.0f;
    bool panel = false;
    float ease = 0.0f;
    bool buttons = false;
};
DeathScreenTiming death_screen_timing(float t);
// The panel's rectangle at ease e.
Rect death_panel_rect(const Rect& screen, float s, float ease);

std::optional<UiAction> death_screen(UiContext& ctx, const Rect& screen, float s, float t,
                                     const std::optional<std::string>& cause);

}  // namespace mf::ui
