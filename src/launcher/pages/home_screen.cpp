// The home page's frame: the header (logo, PLAY, the three tabs, the account chip or SIGN IN, the
// menu button), the offline or update banner, the selected tab, the what's-new dialog and the
// account menu on top, then Enter and Escape.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/log.h"
#include "launcher/look/widgets.h"
#include "launcher/pages/home.h"
#include "launcher/service/messages.h"
#include "launcher/update/version.h"
#include "ui/menus/brand.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/text.h"

namespace mf::launcher {
namespace {

ui::Radii home_round(float r) {
    return ui::Radii::all(std::clamp(std::round(r), 0.0f, 255.0f));
}

void open_ignoring(std::string_view address) {
    if (auto opened = open_in_browser(address); !opened) base::log("Tovalin: {}", opened.error());
}

ImVec2 home_text_size(const ui::UiContext& ctx, ui::Font font, std::string_view text, float wrap = 0) {
    return ui::text_size(ctx, font, text, wrap);
}

void header(LauncherState& state, ui::UiContext& ctx, const ui::Rect& screen, float s) {
    const ui::Painter p = ui::Painter::root(ctx);
    const ui::Rect band = ui::Rect::from_size(screen.x0, screen.y0, screen.width(), 76 * s);
    p.fill_rect(band, {}, kInk);
    p.fill_rect(ui::Rect{band.x0, band.y1 - 4 * s, band.x1, band.y1}, {}, kNavy);
    const float seg = screen.width() / 7 + 1;
    for (size_t k = 0; k < 7; ++k)
        p.fill_rect(ui::Rect::from_size(screen.x0 + float(k) * (seg - 1), band.y1, seg, 3 * s), {},
                    kRainbow[k]);

    float x = screen.x0 + 18 * s;
    if (auto logo = brand_logo(p, ui::Rect::from_size(x, screen.y0 + 6 * s, 140 * s, 62 * s), ui::kWhite))
        x = logo->x1 + 18 * s;
    const ui::Rect play = ui::Rect{x, screen.y0 + 12 * s, x + 176 * s, screen.y0 + 60 * s};
    if (launcher_button(ctx, play, ui::translate("launcher.play"), ButtonStyle::Orange, true, s).clicked) {
        state.play_requested = true;
        state.phase = Phase::Done;
        state.menu_open = false;
    }
    x = play.x1 + 28 * s;
    static constexpr const char* kTabs[] = {"launcher.tab.home", "launcher.tab.shop", "launcher.tab.profile"};
    const ui::Font tab_font = display_font(22 * s);
    for (uint8_t t = 0; t < 3; ++t) {
        const std::string label = ui::translate(kTabs[t]);
        const ImVec2 size = home_text_size(ctx, tab_font, label);
        const ui::Rect area = ui::Rect{x, band.y0, x + size.x + 20 * s, band.y1};
        const ui::Response r =
            ui::hot_response(ctx, area, ui::id_with(ui::make_id("tovalin.tab"), t), true).response;
        const bool selected = state.tab == t;
        p.text({area.center().x - size.x / 2, area.center().y - size.y / 2}, tab_font,
               selected    ? kCream
               : r.hovered ? kSky
                           : kMist,
               label);
        if (selected)
            p.fill_rect(ui::Rect::centered({area.center().x, band.y1 - 12 * s}, size.x, 4 * s),
                        home_round(2 * s), kOrange);
        if (r.clicked) {
            state.tab = t;
            state.menu_open = false;
        }
        x = area.x1 + 6 * s;
    }

    const float mid = band.center().y;
    const ui::Rect menu = ui::Rect::centered({screen.x1 - 16 * s - 22 * s, mid}, 44 * s, 44 * s);
    const ui::Response m = ui::hot_response(ctx, menu, ui::make_id("tovalin.menu"), true).response;
    p.fill_rect(menu, home_round(10 * s), m.hovered || state.menu_open ? kIndigo : ui::Rgba{14, 24, 52, 127});
    for (int k = -1; k <= 1; ++k)
        p.fill_rect(ui::Rect::centered({menu.center().x, mid + float(k) * 8 * s}, 20 * s, 3 * s),
                    home_round(1.5f * s), kCream);
    if (m.clicked) state.menu_open = !state.menu_open;

    const float right = menu.x0 - 14 * s;
    const Account& a = state.link.account;
    if (a.profile && a.token) {
        const std::string name = pseudo_text(a.profile);
        const ui::Font name_font = strong_font(16 * s);
        const float w = std::max(home_text_size(ctx, name_font, name).x, 80 * s) + 60 * s;
        const ui::Rect chip = ui::Rect::centered({right - w / 2, mid}, w, 52 * s);
        const ui::Response c = ui::hot_response(ctx, chip, ui::make_id("tovalin.me"), true).response;
        if (c.hovered) p.fill_rect(chip, home_round(14 * s), ui::Rgba{17, 23, 62, 153});
        paint_avatar(p, ctx, chip.x0 + 24 * s, mid, 20 * s, a.profile->pseudo.value_or(""));
        const ImVec2 ns = home_text_size(ctx, name_font, name);
        p.text({chip.x0 + 52 * s, mid - 9 * s - ns.y / 2}, name_font, kCream, name);
        const std::string level = ui::tr_args("launcher.level", {{"n", std::to_string(a.profile->niveau)}});
        const ui::Font level_font = body_font(13 * s);
        const ImVec2 ls = home_text_size(ctx, level_font, level);
        p.text({chip.x0 + 52 * s, mid + 11 * s - ls.y / 2}, level_font, kGold, level);
        if (c.clicked) state.tab = 2;
    } else if (!signed_in(state)) {
        const ui::Rect b = ui::Rect::centered({right - 75 * s, mid}, 150 * s, 42 * s);
        if (launcher_button(ctx, b, ui::translate("launcher.sign_in"), ButtonStyle::Blue, true, s).clicked)
            request_sign_in(state);
    }
}

// The banner, when one shows; true when it did.
bool banner(LauncherState& state, ui::UiContext& ctx, const ui::Rect& content, float s) {
    const ui::Painter p = ui::Painter::root(ctx);
    const ui::Rect box = ui::Rect::from_size(content.x0, content.y0, content.width(), 44 * s);
    const bool offline =
        state.link.account.offline || std::holds_alternative<account::Offline>(state.account);
    if (offline) {
        p.fill_rect(box, home_round(10 * s), ui::Rgba{242, 210, 3, 242});
        p.stroke_rect(box, home_round(10 * s), 2 * s, kInk, ui::StrokeSide::Outside);
        const ui::Font title_font = display_font(20 * s);
        const std::string title = ui::translate("launcher.offline");
        const ImVec2 ts = home_text_size(ctx, title_font, title);
        p.text({box.x0 + 16 * s, box.center().y - ts.y / 2}, title_font, kInk, title);
        const ui::Font text_font = strong_font(14 * s);
        const std::string text = ui::tr_args("launcher.offline_banner", {{"host", site_name()}});
        const float tx = box.x0 + 16 * s + ts.x + 14 * s;
        const float wrap = std::max(box.x1 - 116 * s - tx, 10.0f);
        const ImVec2 xs = home_text_size(ctx, text_font, text, wrap);
        p.text({tx, box.center().y - xs.y / 2}, text_font, kInk, text, wrap);
        const ui::Rect retry = ui::Rect::from_size(box.x1 - 104 * s, box.y0 + 5 * s, 96 * s, 34 * s);
        if (launcher_button(ctx, retry, ui::translate("launcher.retry"), ButtonStyle::Dark, true, s).clicked)
            retry_service(state);
        return true;
    }
    const auto& update = state.link.update.update_banner;
    if (!update) return false;
    p.fill_rect(box, home_round(10 * s), ui::Rgba{129, 230, 3, 242});
    p.stroke_rect(box, home_round(10 * s), 2 * s, kInk, ui::StrokeSide::Outside);
    const ui::Font font = strong_font(15 * s);
    const std::string text =
        ui::tr_args("launcher.update_banner", {{"version", update->version}, {"current", kReleaseVersion}});
    const float wrap = std::max(box.width() - 182 * s, 10.0f);
    const ImVec2 size = home_text_size(ctx, font, text, wrap);
    p.text({box.x0 + 16 * s, box.center().y - size.y / 2}, font, kInk, text, wrap);
    const ui::Rect download = ui::Rect::from_size(box.x1 - 150 * s, box.y0 + 5 * s, 142 * s, 34 * s);
    if (launcher_button(ctx, download, ui::translate("launcher.download"), ButtonStyle::Dark, true, s)
            .clicked)
        open_ignoring(update->telechargement.empty() ? site_base() + "/download" : update->telechargement);
    return true;
}

void tab_content(LauncherState& state, ui::UiContext& ctx, const ui::Rect& content, float s, double now) {
    if (nickname_missing(state)) {
        nickname_card(state, ctx, content, s);
        return;
    }
    switch (state.tab) {
        case 1:
            shop_tab(state, ctx, content, s);
            return;
        case 2:
            profile_tab(state, ctx, content, s);
            return;
        default:
            break;
    }
    const float news_w = 0.62f * (content.width() - 24 * s);
    const float news_h = std::min(std::max(0.62f * content.height(), 240 * s), content.height());
    const ui::Rect news = ui::Rect::from_size(content.x0, content.y0, news_w, news_h);
    news_card(state, ctx, news, s, now);
    if (content.y1 - (news.y1 + 24 * s) > 80 * s)
        welcome_card(state, ctx, ui::Rect{content.x0, news.y1 + 24 * s, news.x1, content.y1}, s);
    featured_card(state, ctx, ui::Rect{news.x1 + 24 * s, content.y0, content.x1, content.y1}, s);
}

void account_menu(LauncherState& state, ui::UiContext& ctx, const ui::Rect& screen, float s) {
    const std::vector<MenuEntry> entries = menu_entries(state);
    const float top = screen.y0 + 76 * s + 6 * s;
    const ui::Rect panel =
        ui::Rect::from_size(screen.x1 - 252 * s, top, 236 * s, float(entries.size()) * 46 * s + 12 * s);
    const ui::Painter p = ui::Painter::root(ctx);
    p.fill_rect(panel.moved(0, 5 * s), home_round(12 * s), ui::Rgba{3, 5, 20, 127});
    p.fill_rect(panel, home_round(12 * s), kInk);
    p.stroke_rect(panel, home_round(12 * s), 2 * s, kIndigo, ui::StrokeSide::Inside);
    const ui::Font font = strong_font(15 * s);
    std::optional<MenuAction> chosen;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ui::Rect row = ui::Rect::from_size(panel.x0 + 6 * s, panel.y0 + 6 * s + float(i) * 46 * s,
                                                 panel.width() - 12 * s, 46 * s);
        const ui::Response r =
            ui::hot_response(ctx, row, ui::id_with(ui::make_id("tovalin.menu.item"), int64_t(i)), true)
                .response;
        if (r.hovered) p.fill_rect(row, home_round(8 * s), kIndigo);
        const std::string label = ui::tr_args(entries[i].key, {{"host", site_name()}});
        const ImVec2 size = home_text_size(ctx, font, label);
        p.text({panel.x0 + 20 * s, row.center().y - size.y / 2}, font,
               entries[i].action == MenuAction::Quit ? kRainbow[0] : kCream, label);
        if (r.clicked) chosen = entries[i].action;
    }
    if (chosen) {
        state.menu_open = false;
        run_menu_action(state, *chosen);
        return;
    }
    // A click below the header and outside the panel closes the menu; the header is the menu
    // button's.
    if (ImGui::IsMouseClicked(0)) {
        const ImVec2 at = ImGui::GetIO().MousePos;
        if (!ImGui::IsMousePosValid(&at) || (at.y >= panel.y0 && !panel.contains(at)))
            state.menu_open = false;
    }
}

}  // namespace

bool signed_in(const LauncherState& state) {
    return state.link.account.token && (std::holds_alternative<account::Checking>(state.account) ||
                                        std::holds_alternative<account::SignedIn>(state.account));
}

void request_sign_in(LauncherState& state) {
    state.account = account::SignedOut{};
    state.phase = Phase::SignIn;
    state.menu_open = false;
}

bool nickname_missing(const LauncherState& state) {
    const auto& profile = state.link.account.profile;
    return signed_in(state) && profile && (!profile->pseudo || profile->pseudo->empty());
}

void retry_service(LauncherState& state) {
    Account& a = state.link.account;
    a.offline = false;
    state.link.link.news(state.news_language);
    state.link.link.version();
    state.link.link.catalogue(a.token);
    if (!a.token) {
        if (std::holds_alternative<account::Offline>(state.account)) request_sign_in(state);
    } else {
        state.link.link.profile(*a.token);
    }
}

std::vector<MenuEntry> menu_entries(const LauncherState& state) {
    std::vector<MenuEntry> out = {
        {"launcher.menu.settings", MenuAction::Settings},
        {"launcher.menu.site", MenuAction::Site},
        {"launcher.menu.account", MenuAction::Account},
        {state.link.diagnostics.show_console ? "launcher.menu.console_on" : "launcher.menu.console_off",
         MenuAction::Console},
        {"launcher.menu.logs", MenuAction::Logs},
    };
    if (state.link.account.token) out.push_back({"launcher.menu.sign_out", MenuAction::SignOut});
    out.push_back({"launcher.menu.quit", MenuAction::Quit});
    return out;
}

void run_menu_action(LauncherState& state, MenuAction action) {
    switch (action) {
        case MenuAction::Settings:
            state.settings_requested = true;
            state.phase = Phase::Done;
            break;
        case MenuAction::Site:
            open_ignoring(site_base());
            break;
        case MenuAction::Account:
            open_ignoring(site_base() + "/account");
            break;
        case MenuAction::Console:
            state.link.diagnostics.show_console = !state.link.diagnostics.show_console;
            if (auto written = diag::write_diagnostics_settings(state.link.diagnostics); !written)
                base::log("Tovalin: {}", written.error().chain());
            break;
        case MenuAction::Logs:
            open_logs_folder();
            break;
        case MenuAction::SignOut:
            start_sign_out(state.link, std::nullopt);
            break;
        case MenuAction::Quit:
            state.quit_requested = true;
            break;
    }
}

void launcher_screen(LauncherState& state, ui::UiContext& ctx, const ui::Rect& screen, float s, double now) {
    // What lies under the what's-new veil, or under the open menu's panel, sees no pointer.
    ImGuiIO& io = ImGui::GetIO();
    const ImVec2 pointer = io.MousePos;
    const size_t menu_rows = menu_entries(state).size();
    const ui::Rect menu_panel = ui::Rect::from_size(screen.x1 - 252 * s, screen.y0 + 82 * s, 236 * s,
                                                    float(menu_rows) * 46 * s + 12 * s);
    if (state.link.update.current_notes || (state.menu_open && menu_panel.contains(pointer)))
        io.MousePos = {-FLT_MAX, -FLT_MAX};
    header(state, ctx, screen, s);
    ui::Rect content{screen.x0 + 32 * s, screen.y0 + 76 * s + 20 * s, screen.x1 - 32 * s, screen.y1 - 20 * s};
    if (banner(state, ctx, content, s)) content.y0 += 56 * s;
    if (state.phase == Phase::Home) tab_content(state, ctx, content, s, now);
    io.MousePos = pointer;
    if (state.link.update.current_notes) whats_new_dialog(state, ctx, screen, s);
    if (state.menu_open && !state.link.update.current_notes) account_menu(state, ctx, screen, s);
    if (state.phase != Phase::Home) return;
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) && !nickname_missing(state) &&
        !state.link.pending_crash) {
        state.play_requested = true;
        state.phase = Phase::Done;
        state.menu_open = false;
    }
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) state.menu_open = false;
}

}  // namespace mf::launcher
