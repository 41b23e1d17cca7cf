#include "ui/root.h"

#include <algorithm>
#include <cmath>

#include "cosmetics/worn.h"
#include "ui/hud/death_screen.h"
#include "ui/inventory/inventory_screen.h"
#include "ui/map/map_markers.h"
#include "ui/menus/menus.h"
#include "ui/pictures/item_icons.h"
#include "ui/toolkit/painter.h"

namespace mf::ui {
namespace {

void set_page(UiState& ui, MenuPage page) {
    ui.page = page;
    ui.page_changed_at = ui.now;
}

void advance_trail(BarTrail& bar, float v, double now, float dt, double hold, float least) {
    if (!bar.initialised) {
        bar.trail = v;
        bar.last_rise = -std::numeric_limits<double>::infinity();
        bar.initialised = true;
        bar.live = v;
    }
    const float previous = bar.live;
    if (v < previous - 0.0005f)
        bar.hold_until = now + hold;
    else if (v > previous + 0.004f)
        bar.last_rise = now;
    if (v >= bar.trail) {
        bar.trail = v;
    } else if (now >= bar.hold_until) {
        bar.trail -= std::max(3.2f * (bar.trail - v), least) * dt;
        bar.trail = std::max(bar.trail, v);
    }
    bar.live = v;
}

float clamp01(float v) {
    return v == v ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

bool ui_action_eq(const UiAction& a, const UiAction& b) {
    return a == b;
}

void resume(UiState& ui) {
    ui.inventory_open = false;
    ui.map_open = false;
    ui.map.marker_dialog.reset();
    ui.chat_open = false;
    ui.mode = UiMode::Playing;
    ui.page = MenuPage::Play;
    ui.menus_opened_at.reset();
    // Play goes on in the world: a way back to the launcher asked for on leaving it is dropped (the
    // app resumes play when the world it was leaving could not be saved).
    ui.back_to_launcher = false;
}

void pause_on_focus_loss(UiState& ui) {
    if (ui.mode != UiMode::Playing) return;
    // Closed without a sound: the player did not ask for it.
    ui.chat_open = false;
    ui.chat_input = ChatInput{};
    ui.inventory_open = false;
    ui.map.marker_dialog.reset();
    ui.map_open = false;
    ui.mode = UiMode::Paused;
}

void go_back(UiState& ui) {
    // The settings' back step waits out the page's click guard.
    if (ui.page == MenuPage::SettingsPage && ui.now - ui.page_changed_at < 0.05) return;
    ui.ui_sounds.push_back("ui_close");
    switch (ui.page) {
        case MenuPage::Play:
            if (ui.mode == UiMode::Menus) {
                // No launcher to go back to yet: the title asks whether to quit.
                ui.ui_sounds.back() = "ui_open";
                ui.confirm_quit = true;
            } else if (ui.mode == UiMode::Playing) {
                ui.ui_sounds.back() = "ui_open";
                ui.mode = UiMode::Paused;
            } else {
                resume(ui);
            }
            break;
        case MenuPage::Solo:
            set_page(ui, MenuPage::Play);
            break;
        case MenuPage::SettingsPage:
            if (ui.settings_from_launcher) {
                ui.back_to_launcher = true;
                ui.settings_from_launcher = false;
                set_page(ui, MenuPage::Play);
            } else if (ui.mode != UiMode::Menus) {
                set_page(ui, MenuPage::Play);
            } else {
                set_page(ui, ui.settings_return_page);
                if (ui.settings_return_page == MenuPage::Solo) ui.reload_worlds = true;
            }
            break;
        case MenuPage::Worlds:
            ui.reload_worlds = true;
            set_page(ui, MenuPage::Solo);
            break;
        case MenuPage::Create:
            if (ui.creation_opened_from == MenuPage::Worlds) {
                open_worlds_list(ui, ui.now);
            } else {
                ui.reload_worlds = true;
                set_page(ui, MenuPage::Solo);
            }
            break;
    }
}

void open_settings_from_launcher(UiState& ui) {
    ui.settings_return_page = MenuPage::Play;
    ui.settings_from_launcher = true;
    set_page(ui, MenuPage::SettingsPage);
}

void escape(UiState& ui) {
    // A failed save is answered only by the dialog's buttons.
    if (ui.quit_failure) return;
    if (ui.confirm_quit) {
        ui.confirm_quit = false;
    } else if (ui.inventory_open) {
        ui.inventory_open = false;
    } else if (ui.chat_open) {
        ui.chat_open = false;
        ui.chat_input = ChatInput{};
    } else if (ui.map.marker_dialog) {
        ui.map.marker_dialog.reset();
    } else if (ui.map_open) {
        ui.map_open = false;
    } else {
        go_back(ui);
        return;
    }
    ui.ui_sounds.push_back("ui_close");
}

void update_bar_trails(BarTrails& t, float first, float second, double now) {
    const float dt = std::clamp(float(now - t.last_update), 0.0f, 0.1f);
    t.last_update = now;
    first = clamp01(first);
    second = clamp01(second);
    advance_trail(t.first, first, now, dt, 0.45, 0.35f);
    advance_trail(t.second, second, now, dt, 0.2, 0.6f);
    if (!t.low && second < 0.03f) {
        t.low = true;
        t.low_since = now;
    } else if (t.low && second > 0.35f) {
        t.low = false;
    }
}

std::vector<UiAction> draw_ui(UiState& ui, UiContext& ctx, const FrameSnapshot& snapshot,
                              save::Settings* settings, cosmetics::Equipped* worn) {
    std::vector<UiAction> actions;
    release_idle_icon_bands(ctx, ui.item_icon_bands, ctx.time);
    const Rect screen = screen_rect(ctx);
    if (screen.width() < 2.0f || screen.height() < 2.0f) return actions;
    if (ui.quit_failure) {
        if (const auto choice = quit_failure_dialog(ctx, *ui.quit_failure)) {
            actions.push_back(action::Click{});
            actions.push_back(action::AnswerQuitFailure{*choice});
        }
        return actions;
    }
    ui.dead = snapshot.dead;
    ui.craft_prompt = false;
    if (ui.dead) {
        ui.inventory_open = false;
        ui.chat_open = false;
    }
    if (ui.inventory_open && ui.mode == UiMode::Playing) {
        inventory_screen(ui.inventory, ctx, screen, snapshot.inventory,
                         {ui.item_icons_large, ui.item_icons_small, &ui.item_icon_bands}, actions);
        return actions;
    }
    if (ui.map_open && ui.mode == UiMode::Playing && !ui.dead) return actions;
    if (ui.mode != UiMode::Playing) {
        main_menus(ui, ctx, snapshot.menu_loading, snapshot.loading_progress, actions, settings);
        return actions;
    }
    const float s = hud_scale(screen);
    if (ui.dead) {
        const std::optional<UiAction> chosen =
            death_screen(ctx, screen, s, snapshot.since_death.value_or(3.5f), snapshot.death_cause);
        if (chosen) {
            if (ui_action_eq(*chosen, action::LeaveWorld{})) {
                ui.mode = UiMode::Menus;
                ui.page = MenuPage::Solo;
                ui.menus_opened_at.reset();
            }
            actions.push_back(*chosen);
        }
        return actions;
    }
    // Playing: the finisher's letterbox, then the HUD and the chat line.
    const Painter p = Painter::root(ctx);
    const float t = animate_bool(ctx, make_id("morrowfen.finish"), snapshot.finisher, 0.13f);
    if (t > 0.0f) {
        const float h = 0.1f * screen.height() * t;
        p.fill_rect({screen.x0, screen.y0, screen.x1, screen.y0 + h}, {}, opaque(8, 12, 13));
        p.fill_rect({screen.x0, screen.y1 - h, screen.x1, screen.y1}, {}, opaque(8, 12, 13));
    }
    if (snapshot.finisher) return actions;
    update_bar_trails(ui.bar_trails, snapshot.health, snapshot.stamina, ctx.time);
    HudPictures pictures = snapshot.pictures;
    if (!pictures.item_icon) {
        pictures.item_icon =
            [atlas = ItemIconAtlas{ui.item_icons_large, ui.item_icons_small, &ui.item_icon_bands}](
                const Painter& ip, ImVec2 c, float size, uint16_t item, float opacity) {
                if (item < 500) paint_item_icon(ip, atlas, c, size, item, opacity);
            };
    }
    if (!pictures.heart) {
        if (const auto heart = heart_icon_texture(ui.map.icons)) pictures.heart = *heart;
    }
    draw_hud(p, screen, s, snapshot.hud, ui.chat_open, pictures, ui.bar_trails, ctx.time);
    cosmetics::Equipped stand_in;
    if (auto request = chat_box(ui, ctx, screen, s, snapshot.dreamer, worn ? *worn : stand_in))
        actions.push_back(action::Chat{*request});
    if (snapshot.hatchet_objective && !snapshot.axe_help)
        draw_hatchet_objective(ctx, screen, s, *snapshot.hatchet_objective);
    if (snapshot.axe_help && !ui.chat_open) {
        ui.craft_prompt = snapshot.axe_help->can_craft;
        const AxeHelpChoice choice =
            axe_help(ctx, screen, s, *snapshot.axe_help,
                     {ui.item_icons_large, ui.item_icons_small, &ui.item_icon_bands});
        if (choice != AxeHelpChoice::None) actions.push_back(action::Click{});
        if (choice == AxeHelpChoice::Dismiss) actions.push_back(action::DismissAxeHelp{});
        if (choice == AxeHelpChoice::Craft) actions.push_back(action::CraftHatchet{});
    }
    return actions;
}

}  // namespace mf::ui
