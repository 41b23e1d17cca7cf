#include "ui/menus/menus.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "base/num.h"
#include "base/version.h"
#include "imgui_internal.h"
#include "save/settings.h"
#include "ui/menus/brand.h"
#include "ui/menus/cards.h"
#include "ui/menus/pieces.h"
#include "ui/menus/settings.h"
#include "ui/pictures/brand_mark.h"
#include "ui/pictures/menu_art.h"
#include "ui/toolkit/text.h"

namespace mf::ui {

Texture world_thumbnail_texture(UiState& ui, UiContext& ctx, const WorldEntry& w) {
    if (!w.thumbnail) return {};
    auto it = ui.world_thumbnails.find(w.key);
    if (it != ui.world_thumbnails.end() && it->second.first == w.thumbnail->modified)
        return it->second.second;
    const std::optional<RgbaImage> image = read_world_thumbnail(w.thumbnail->path);
    if (it != ui.world_thumbnails.end()) {
        ctx.release(it->second.second);
        ui.world_thumbnails.erase(it);
    }
    if (!image) return {};
    const Texture t = ctx.upload("world-thumb-" + w.key, image->width, image->height, image->pixels);
    ui.world_thumbnails[w.key] = {w.thumbnail->modified, t};
    return t;
}

void world_thumbnail(UiState& ui, UiContext& ctx, const Painter& p, const WorldEntry& w, const Rect& r,
                     float s) {
    const Texture t = world_thumbnail_texture(ui, ctx, w);
    if (t)
        cover_fit_image(p, t, r, 10 * s, 1.0f, 0.5f, 0.5f, kWhite);
    else
        cover_fit_image(p, menu_art(ctx)->bg_play, r, 10 * s, 1.2f, 0.5f, 0.55f, kWhite);
    p.stroke_rect(r, Radii::all(10 * s), 3 * s, kNavy, StrokeSide::Outside);
}

namespace {

float ease(float x) {
    return 1.0f - std::pow(1.0f - x, 3.0f);
}
float back_ease(float x) {
    return 1.0f + 2.70158f * std::pow(x - 1.0f, 3.0f) + 1.70158f * std::pow(x - 1.0f, 2.0f);
}

void change_page(UiState& ui, MenuPage page) {
    ui.page = page;
    ui.page_changed_at = ui.now;
}

bool enter_pressed() {
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) && !ImGui::GetIO().WantTextInput;
}

std::string mode_label(std::string_view mode) {
    return translate(mode == "dreamer" ? "menu.mode.dreamer" : "menu.mode.survival");
}

// The top bar's back and gear buttons; true when back was clicked.
bool title_bar(UiState& ui, UiContext& ctx, const Rect& screen, std::string_view label, float s,
               bool just_changed) {
    const Painter p = Painter::root(ctx);
    const Rect back = Rect::from_size(screen.x0 + 22 * s, screen.y0 + 20 * s, 200 * s, 48 * s);
    const HotResponse b = hot_response(
        ctx, back,
        id_with(id_with(make_id("tovalin.button"), "title.back"), int64_t(ui.page == MenuPage::Play)), true);
    const Rect face = raised_button_body(
        p, back,
        Rgba{uint8_t((1 - b.hot) * 11 + b.hot * 28 + 0.5f), uint8_t((1 - b.hot) * 18 + b.hot * 38 + 0.5f),
             uint8_t((1 - b.hot) * 64 + b.hot * 104 + 0.5f), 255},
        kNavy, b.hot, b.held, s);
    const std::string text = "‹  " + std::string(label);
    const Font f = fit_font_to_width(
        ctx, text,
        {Family::TovalinDisplay, std::max(std::clamp(0.44f * back.height(), 13 * s, 32 * s), 8.0f)},
        back.width() - 24 * s);
    p.text(align_rect(face.center(), {1, 1}, text_size(ctx, f, text)).min(), f, kCream, text);

    const Rect gear = Rect::centered({screen.x1 - 48 * s, screen.y0 + 44 * s}, 50 * s, 50 * s);
    const HotResponse g = hot_response(ctx, gear, id_with(make_id("tovalin.gear"), "title.gear"), true);
    const Rgba fill = mix(kIndigo, opaque(40, 54, 136), g.hot);
    const Rect gf = raised_button_body(p, gear, fill, kNavy, g.hot, g.held, s);
    const ImVec2 c = gf.center();
    for (int i = 0; i < 8; ++i) {
        const float a = float(i) * base::kQuarterPi + g.hot * 0.6f * float(ui.now);
        p.segment({c.x + 8 * s * std::cos(a), c.y + 8 * s * std::sin(a)},
                  {c.x + 15 * s * std::cos(a), c.y + 15 * s * std::sin(a)}, 6 * s, kCream);
    }
    p.circle(c, 11 * s, kCream);
    p.circle(c, 5 * s, fill);
    hover_text(g.response, translate("settings.title"));
    if (g.response.clicked && !just_changed) {
        ui.settings_return_page = ui.page;
        ui.settings_from_launcher = false;
        ui.ui_sounds.push_back("ui_open");
        change_page(ui, MenuPage::SettingsPage);
    }
    return b.response.clicked && !just_changed;
}

// The title's question before quitting: Quit (or Enter) quits, Cancel (or Escape) stays.
void quit_question(UiState& ui, UiContext& ctx, const Rect& screen, float s) {
    const Painter p = Painter::root(ctx);
    p.fill_rect(screen, {}, scaled(kNavy, 0.55f));
    const Rect panel = Rect::centered(screen.center(), std::min(screen.width() - 40 * s, 460 * s), 190 * s);
    menu_panel(p, panel, s);
    outlined_text(p, {panel.center().x, panel.y0 + 52 * s}, {1, 1}, translate("menu.quit.confirm"),
                  display(30, s), kCream, s);
    const float half = (panel.width() - 70 * s) / 2;
    const Rect yes = Rect::from_size(panel.x0 + 28 * s, panel.y1 - 76 * s, half, 50 * s);
    const Rect no = Rect::from_size(yes.x1 + 14 * s, yes.y0, half, 50 * s);
    const bool quit =
        brand_button(ctx, yes, "quit.yes", translate("menu.quit.yes"), BrandStyle::Danger, s).clicked;
    key_cap(p, {yes.x1 - 12 * s, yes.center().y}, "Enter", s);
    const bool stay =
        brand_button(ctx, no, "quit.no", translate("menu.cancel"), BrandStyle::Muted, s).clicked;
    key_cap(p, {no.x1 - 12 * s, no.center().y}, "Esc", s);
    if (quit || enter_pressed()) {
        ui.confirm_quit = false;
        ui.quit_requested = true;
        ui.ui_sounds.push_back("ui_close");
    } else if (stay) {
        ui.confirm_quit = false;
        ui.ui_sounds.push_back("ui_close");
    }
}

void play_page(UiState& ui, UiContext& ctx, const Rect& screen, float s, float p_anim, bool just_changed) {
    const Painter p = Painter::root(ctx);
    // Under the quit question the page is drawn but takes no clicks or keys.
    const bool asking = ui.confirm_quit;
    just_changed = just_changed || asking;
    // Until the launcher exists the title's top button quits.
    if (title_bar(ui, ctx, screen, translate("launcher.menu.quit"), s, just_changed)) {
        ui.ui_sounds.push_back("ui_close");
        ui.quit_requested = true;
    }
    const float L = std::min(0.15f * screen.height(), 110 * s);
    if (const auto logo = paint_brand_mark(ctx, "tovalin-logo", brand_png("tovalin-logo"))) {
        const float w = L * float(logo->width) / float(logo->height);
        const float cy = screen.y0 + 22 * s + L / 2 + 3 * s * std::sin(1.5f * float(ui.now));
        p.image(*logo, Rect::centered({screen.center().x, cy}, w, L), {}, {0, 0}, {1, 1}, kWhite);
    }
    const float yh = screen.y0 + L + 40 * s;
    outlined_text(p, {screen.center().x, yh}, {1, 1}, translate("menu.play.title"), display(36, s), kCream,
                  s);
    const float h = std::min(470 * s, screen.y1 - yh - 80 * s);
    const float w = std::min(0.72f * h, (screen.width() - 120 * s) / 2);
    const float gap = 46 * s;
    const float left = screen.center().x - (2 * w + gap) / 2;
    const float top = yh + 34 * s;
    const auto art = menu_art(ctx);
    const float x1 = std::clamp(1.2f * p_anim, 0.0f, 1.0f),
                x2 = std::clamp(1.2f * p_anim - 0.15f, 0.0f, 1.0f);
    const Rect solo = Rect::from_size(left, top + (1 - back_ease(x1)) * 60 * s, w, h);
    const Rect multi = Rect::from_size(left + w + gap, top + (1 - back_ease(x2)) * 60 * s, w, h);
    const Response r = menu_card(ctx, solo, "card.solo", art->card_solo, translate("menu.play.solo"),
                                 translate("menu.play.solo_line"), std::nullopt, s);
    const std::string soon = translate("menu.play.soon");
    const Response m = menu_card(ctx, multi, "card.multi", art->card_multi, translate("menu.play.multi"),
                                 translate("menu.play.multi_line"), soon, s);
    hover_text(m, translate("menu.play.soon_hint"));
    if ((r.clicked || enter_pressed()) && !just_changed) {
        ui.ui_sounds.push_back("ui_open");
        ui.reload_worlds = true;
        change_page(ui, MenuPage::Solo);
    }
    if (asking) quit_question(ui, ctx, screen, s);
}

void solo_page(UiState& ui, UiContext& ctx, const Rect& screen, float s, float p_anim, bool just_changed) {
    if (ui.reload_worlds) reload_worlds_list(ui);
    const Painter p = Painter::root(ctx);
    if (title_bar(ui, ctx, screen, translate("menu.solo.back"), s, just_changed)) {
        go_back(ui);
        return;
    }
    outlined_text(p, {screen.center().x, screen.y0 + 44 * s}, {1, 1}, translate("menu.play.solo"),
                  display(48, s), kCream, s);
    const float cw = std::min(screen.width() - 80 * s, 1080 * s);
    const float cx0 = screen.center().x - cw / 2;
    const float ctop = screen.y0 + 90 * s + (1 - p_anim) * 30 * s;
    const float ch = std::min(screen.height() - 144 * s, 500 * s);
    const Rect left{cx0, ctop, cx0 + 0.58f * cw, ctop + ch};
    const float rx0 = left.x1 + 26 * s;
    const float wh = (ch - 22 * s) / 2;
    const Rect worlds_card{rx0, ctop, cx0 + cw, ctop + wh};
    const Rect create_card{rx0, ctop + wh + 22 * s, cx0 + cw, ctop + ch};
    const auto art = menu_art(ctx);

    menu_panel(p, left, s);
    const Rect inner = left.shrunk(18 * s);
    const Rect picture{inner.x0, inner.y0, inner.x1, inner.y1 - 136 * s};
    const Rect button{inner.x0, inner.y1 - 60 * s, inner.x1, inner.y1};
    if (ui.worlds.empty()) {
        cover_fit_image(p, art->header_create, picture, 10 * s, 1.0f, 0.5f, 0.45f, kWhite);
        p.stroke_rect(picture, Radii::all(10 * s), 3 * s, kNavy, StrokeSide::Outside);
        p.text({picture.x0, picture.y1 + 10 * s}, display(26, s), kCream, translate("menu.solo.first_title"));
        wrapped_text(p, {picture.x0, picture.y1 + 44 * s}, translate("menu.solo.first_line"), body(13, s),
                     kMist, picture.width());
        if (brand_button(ctx, button, "solo.first", translate("menu.solo.create"), BrandStyle::Info, s)
                .clicked &&
            !just_changed) {
            ui.ui_sounds.push_back("ui_open");
            open_creation(ui, nullptr, MenuPage::Solo, ui.now);
        }
    } else {
        const WorldEntry& w = ui.worlds.front();
        world_thumbnail(ui, ctx, p, w, picture, s);
        badge(p, {picture.x0 + 12 * s, picture.y0 + 12 * s}, {0, 0}, translate("menu.solo.continue_badge"),
              kYellow, kNavy, s);
        anchored_text(p, {picture.x0, picture.y1 + 10 * s}, {0, 0}, w.meta.name, display(28, s), kCream,
                      picture.width());
        const std::string detail =
            mode_label(w.meta.mode) + "  ·  " +
            tr_args("menu.worlds.last_played", {{"date", format_last_played(w.meta.last_played)}});
        anchored_text(p, {picture.x0, picture.y1 + 46 * s}, {0, 0}, detail, strong(13, s), kSky,
                      picture.width());
        if (!ui.world_notices.empty())
            wrapped_text(p, {picture.x0, picture.y1 + 66 * s}, ui.world_notices.back(), strong(11, s),
                         opaque(255, 150, 140), picture.width());
        const bool go = brand_button(ctx, button, "solo.continue", translate("menu.solo.continue"),
                                     BrandStyle::Primary, s)
                            .clicked ||
                        enter_pressed();
        if (go && !just_changed) {
            ui.ui_sounds.push_back("ui_close");
            ui.pending_world = OpenWorld{w.key};
        }
    }
    Texture worlds_picture =
        ui.worlds.empty() ? Texture{} : world_thumbnail_texture(ui, ctx, ui.worlds.front());
    if (!worlds_picture) worlds_picture = art->card_solo;
    const std::string count = ui.worlds.empty() ? translate("menu.solo.worlds_none")
                                                : tr_count("menu.solo.worlds_count", ui.worlds.size());
    if (wide_card(ctx, worlds_card, "solo.worlds", worlds_picture, translate("menu.solo.worlds"), count,
                  opaque(41, 191, 254), s)
            .clicked &&
        !just_changed) {
        ui.ui_sounds.push_back("ui_open");
        open_worlds_list(ui, ui.now);
    }
    if (wide_card(ctx, create_card, "solo.create", art->header_create, translate("menu.solo.create"),
                  translate("menu.solo.create_line"), kOrange, s)
            .clicked &&
        !just_changed) {
        ui.ui_sounds.push_back("ui_open");
        open_creation(ui, nullptr, MenuPage::Solo, ui.now);
    }
}

void pause_page(UiState& ui, UiContext& ctx, const Rect& screen, float s, float q,
                std::vector<UiAction>& actions) {
    const Painter p = Painter::root(ctx);
    const Painter faded = p.with_opacity(q);
    const Rect panel =
        Rect::centered({screen.center().x, screen.center().y + (1 - q) * 20 * s}, 430 * s, 450 * s);
    menu_panel(faded, panel, s);
    rainbow_band(faded, {panel.x0 + 18 * s, panel.y0, panel.x1 - 18 * s, panel.y0 + 5 * s});
    if (const auto mark = paint_brand_mark(ctx, "tovalin-mark", brand_png("tovalin-mark"))) {
        const float cy = panel.y0 - 6 * s + 3 * s * std::sin(1.8f * float(ui.now));
        faded.image(*mark, Rect::centered({panel.center().x, cy}, 96 * s, 96 * s), {}, {0, 0}, {1, 1},
                    kWhite);
    }
    outlined_text(faded, {panel.center().x, panel.y0 + 90 * s}, {1, 1}, translate("menu.pause.title"),
                  display(44, s), kCream, s);
    struct Row {
        const char* key;
        BrandStyle style;
    };
    const Row rows[] = {{"resume", BrandStyle::Primary},
                        {"settings", BrandStyle::Info},
                        {"save_quit", BrandStyle::Panel},
                        {"launcher", BrandStyle::Muted}};
    float y = panel.y0 + 140 * s;
    for (int i = 0; i < 4; ++i) {
        const float h = i == 0 ? 62 * s : 56 * s;
        const Rect r{panel.x0 + 30 * s, y, panel.x1 - 30 * s, y + h};
        const std::string key = rows[i].key;
        const std::string label = translate("menu.pause." + key);
        const Response resp = brand_button_pair(ctx, r, "pause", key, label, rows[i].style, s);
        if (i == 0) key_cap(p, {r.x1 - 14 * s, r.center().y - 3 * s}, "Esc", s);
        y += h + 14 * s;
        if (!resp.clicked) continue;
        if (key == "resume") {
            ui.ui_sounds.push_back("ui_close");
            resume(ui);
            actions.push_back(action::Resume{});
        } else if (key == "settings") {
            ui.settings_return_page = ui.page;
            ui.settings_from_launcher = false;
            ui.ui_sounds.push_back("ui_open");
            change_page(ui, MenuPage::SettingsPage);
        } else {
            // Both leave the world, which saves it: to the solo page with its worlds read afresh, or
            // back to the launcher.
            ui.ui_sounds.push_back("ui_close");
            ui.mode = UiMode::Menus;
            ui.menus_opened_at.reset();
            if (key == "launcher") {
                ui.back_to_launcher = true;
                change_page(ui, MenuPage::Play);
            } else {
                ui.reload_worlds = true;
                change_page(ui, MenuPage::Solo);
            }
            actions.push_back(action::LeaveWorld{});
        }
    }
    outlined_text(faded, {panel.center().x, panel.y1 + 22 * s}, {1, 1}, translate("menu.pause.hint"),
                  strong(12.5f, s), kCream, s);
}

void bottom_bar(UiState& ui, UiContext& ctx, const Rect& screen, float s, bool loading, float progress) {
    const Painter p = Painter::root(ctx);
    const float y = screen.y1 - 18 * s;
    if (ui.page == MenuPage::Play || ui.page == MenuPage::Solo) {
        const std::pair<const char*, const char*> hints[] = {{"Enter", "menu.key.select"},
                                                             {"Esc", "menu.key.back"}};
        float right = screen.x0 + 82 * s;
        for (const auto& [cap, key] : hints) {
            key_cap(p, {right, y}, cap, s);
            const Rect lr =
                anchored_text(p, {right + 8 * s, y}, {0, 1}, translate(key), strong(12, s), kCream, 400 * s);
            right = lr.x1 + 18 * s + text_size(ctx, strong(11, s), "Esc").x + 12 * s;
        }
    }
    outlined_text(p, {screen.x1 - 18 * s, y}, {2, 1}, "Tovalin " + std::string(base::kProgramVersion),
                  strong(12, s), kCream, s);
    // The account's line sits above the version where the page leaves the corner free: the title
    // and solo pages; the creation and list pages keep their buttons there.
    if (ui.account_line && (ui.page == MenuPage::Play || ui.page == MenuPage::Solo))
        outlined_text(p, {screen.x1 - 18 * s, y - 20 * s}, {2, 1}, *ui.account_line, strong(12, s), kCream,
                      s);
    if (loading && progress < 1.0f) {
        const Rect bar = Rect::centered({screen.center().x, screen.y1 - 22 * s}, 300 * s, 12 * s);
        p.fill_rect(bar, Radii::all(6 * s), {5, 8, 32, 204});
        const float f = std::clamp(progress, 0.03f, 1.0f);
        p.fill_rect({bar.x0, bar.y0, bar.x0 + f * bar.width(), bar.y1}, Radii::all(6 * s), kOrange);
        p.stroke_rect(bar, Radii::all(6 * s), 2 * s, kNavy, StrokeSide::Outside);
        outlined_text(p, {bar.center().x, bar.y0 - 4 * s}, {1, 2},
                      tr_args("menu.loading", {{"pct", std::to_string(int(progress * 100))}}), strong(12, s),
                      kCream, s);
    }
}

}  // namespace

float menu_scale(float width, float height) {
    float m = std::min(width / 1280.0f, height / 720.0f);
    if (m != m) m = width / 1280.0f;
    return std::clamp(m, 0.5f, 1.6f);
}

void reload_worlds_list(UiState& ui) {
    ui.reload_worlds = false;
    ui.worlds =
        ui.saves_dir && ui.world_files.list ? ui.world_files.list(*ui.saves_dir) : std::vector<WorldEntry>{};
    for (const WorldEntry& w : ui.worlds)
        if (w.notice) ui.world_notices.push_back(*w.notice);
    const bool kept =
        ui.selected_world && std::any_of(ui.worlds.begin(), ui.worlds.end(),
                                         [&](const WorldEntry& w) { return w.key == *ui.selected_world; });
    if (!kept)
        ui.selected_world =
            ui.worlds.empty() ? std::nullopt : std::optional<std::string>(ui.worlds.front().key);
}

void open_worlds_list(UiState& ui, double now) {
    ui.reload_worlds = true;
    ui.rename_target.reset();
    ui.world_status.reset();
    ui.confirm_delete = false;
    ui.page = MenuPage::Worlds;
    ui.page_changed_at = now;
}

std::string format_last_played(uint64_t stamp) {
    if (stamp == 0) return translate("menu.never");
    const std::time_t t = std::time_t(stamp);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[128];
    const size_t n = std::strftime(buf, sizeof buf, "%c", &local);
    return std::string(buf, n);
}

void main_menus(UiState& ui, UiContext& ctx, bool loading, float progress, std::vector<UiAction>& actions,
                save::Settings* settings) {
    const Rect screen = screen_rect(ctx);
    const float s = menu_scale(screen.width(), screen.height());
    ui.now = ctx.time;
    if (!ui.menus_opened_at) ui.menus_opened_at = ui.now;
    const float p_anim = ease(std::clamp(float((ui.now - ui.page_changed_at) / 0.28), 0.0f, 1.0f));
    const float q = ease(std::clamp(float((ui.now - *ui.menus_opened_at) / 0.25), 0.0f, 1.0f));
    const bool just_changed = ui.now - ui.page_changed_at < 0.05;
    const Painter p = Painter::root(ctx);
    const bool paused = ui.mode == UiMode::Paused;
    if (!paused) {
        title_background(p, screen, menu_art(ctx)->bg_play, ui.now, s,
                         ui.page == MenuPage::Play ? 0.0f : 0.45f);
    } else {
        p.fill_rect(screen, {}, scaled(kNavy, 0.62f * q));
        ember_drift(p, screen, ui.now, s, 0.35f * q);
    }
    if (ui.page == MenuPage::SettingsPage) {
        static save::Settings stand_in;
        settings_menu(ui, ctx, screen, s, p_anim, ui.now, settings ? *settings : stand_in, actions);
    } else if (paused) {
        pause_page(ui, ctx, screen, s, q, actions);
    } else if (ui.page == MenuPage::Play) {
        play_page(ui, ctx, screen, s, p_anim, just_changed);
    } else if (ui.page == MenuPage::Solo) {
        solo_page(ui, ctx, screen, s, p_anim, just_changed);
    } else {
        const bool create = ui.page == MenuPage::Create;
        const float pw = (create ? 1200 : 1120) * s, ph = (create ? 700 : 640) * s;
        const Rect panel =
            Rect::centered({screen.center().x, screen.center().y + (1 - p_anim) * 24 * s},
                           std::min(screen.width() - 40 * s, pw), std::min(screen.height() - 36 * s, ph));
        menu_panel(p, panel, s);
        if (create) {
            create_world_menu(ui, ctx, panel, s, just_changed);
        } else {
            if (ui.reload_worlds) reload_worlds_list(ui);
            worlds_list_menu(ui, ctx, panel, s, ui.now, just_changed);
        }
    }
    if (ui.mode == UiMode::Menus) bottom_bar(ui, ctx, screen, s, loading, progress);
}

}  // namespace mf::ui
