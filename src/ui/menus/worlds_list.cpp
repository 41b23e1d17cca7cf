// The worlds list: saved worlds as cards on the left, the selected one in a detail panel on the
// right, with play, rename, re-create and delete.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "imgui_internal.h"
#include "ui/menus/brand.h"
#include "ui/menus/menus.h"
#include "ui/menus/pieces.h"
#include "ui/pictures/menu_art.h"
#include "ui/toolkit/text.h"

namespace mf::ui {
namespace {

constexpr Rgba kListRed = opaque(255, 79, 90);

Font font(Family f, float k, float s) {
    return {f, std::max(k * s, 8.0f)};
}

std::string list_mode_label(std::string_view mode) {
    return translate(mode == "dreamer" ? "menu.mode.dreamer" : "menu.mode.survival");
}

bool list_enter_pressed() {
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false);
}

std::string failure_text(const Error& e) {
    return e.chain();
}

void play(UiState& ui, const std::string& key) {
    ui.ui_sounds.push_back("ui_close");
    ui.pending_world = OpenWorld{key};
}

}  // namespace

std::string size_text(uint64_t bytes) {
    if (bytes < (uint64_t(1) << 20)) return std::to_string((bytes + 1023) / 1024) + " KB";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f MB", double(bytes) / double(uint64_t(1) << 20));
    return buf;
}

std::optional<std::string> delete_world_files(UiState& ui, UiContext& ctx, const std::string& key) {
    std::optional<std::string> failure;
    if (ui.saves_dir) {
        if (ui.world_files.remove) {
            if (auto done = ui.world_files.remove(*ui.saves_dir, key); !done)
                failure = failure_text(done.error());
        }
        ui.deleted_worlds.push_back(key);
    }
    if (failure) ui.world_status = failure;
    if (auto it = ui.world_thumbnails.find(key); it != ui.world_thumbnails.end()) {
        ctx.release(it->second.second);
        ui.world_thumbnails.erase(it);
    }
    ui.confirm_delete = false;
    ui.selected_world.reset();
    ui.reload_worlds = true;
    ui.ui_sounds.push_back("ui_close");
    return failure;
}

void worlds_list_menu(UiState& ui, UiContext& ctx, const Rect& P, float s, double now, bool just_changed) {
    const Painter p = Painter::root(ctx);
    outlined_text(p, {P.x0 + 28 * s, P.y0 + 22 * s}, {0, 0}, translate("menu.worlds.title"),
                  font(Family::TovalinDisplay, 40, s), kCream, s);
    const Rect back{P.x1 - 198 * s, P.y0 + 24 * s, P.x1 - 28 * s, P.y0 + 70 * s};
    if (brand_button(ctx, back, "worlds.back", "‹  " + translate("menu.back"), BrandStyle::Muted, s)
            .clicked &&
        !just_changed) {
        go_back(ui);
        return;
    }
    const Rect create{P.x1 - 448 * s, P.y0 + 24 * s, P.x1 - 212 * s, P.y0 + 70 * s};
    if (brand_button(ctx, create, "worlds.create", "+  " + translate("menu.solo.create"), BrandStyle::Info, s)
            .clicked &&
        !just_changed) {
        ui.ui_sounds.push_back("ui_open");
        open_creation(ui, nullptr, MenuPage::Worlds, now);
        return;
    }

    const Rect inner{P.x0 + 28 * s, P.y0 + 92 * s, P.x1 - 28 * s, P.y1 - 22 * s};
    const float D = std::max(0.38f * inner.width(), 300 * s);
    const Rect list{inner.x0, inner.y0, inner.x1 - D - 20 * s, inner.y1};
    const Rect detail{list.x1 + 20 * s, inner.y0, inner.x1, inner.y1};
    for (const Rect& r : {list, detail}) {
        p.fill_rect(r, Radii::all(std::round(12 * s)), {3, 5, 22, 140});
        p.stroke_rect(r, Radii::all(std::round(12 * s)), 1.5f * s, {16, 26, 30, 30}, StrokeSide::Inside);
    }

    // The list.
    const Rect view = list.shrunk(10 * s);
    const float pitch = 102 * s, row_h = 86 * s;
    const float content = float(ui.worlds.size()) * pitch;
    if (list.contains(ImGui::GetIO().MousePos)) ui.worlds_scroll -= ctx.scroll_y;
    ui.worlds_scroll = std::clamp(ui.worlds_scroll, 0.0f, std::max(content - view.height(), 0.0f));
    const Painter lp = p.with_clip(view);
    std::optional<std::string> double_clicked;
    if (ui.worlds.empty())
        wrapped_text(lp, {view.x0 + 20 * s, view.y0 + 40 * s}, translate("menu.worlds.empty"),
                     font(Family::TovalinStrong, 17, s), kMist, view.width() - 40 * s);
    ImGui::PushClipRect(view.min(), view.max(), true);
    for (size_t i = 0; i < ui.worlds.size(); ++i) {
        const WorldEntry& w = ui.worlds[i];
        const float top = view.y0 + float(i) * pitch - ui.worlds_scroll;
        const Rect R{view.x0, top, view.x1 - 10 * s, top + row_h};
        if (R.y1 < view.y0 || R.y0 > view.y1) continue;
        const bool selected = ui.selected_world == w.key;
        const HotResponse h =
            hot_response(ctx, R.intersect(view), id_with(make_id("tovalin.world"), w.key), true);
        if (h.response.clicked && !just_changed && !selected) {
            ui.selected_world = w.key;
            ui.rename_target.reset();
            ui.confirm_delete = false;
            ui.ui_sounds.push_back("ui_click");
        }
        if (h.response.double_clicked && !just_changed) double_clicked = w.key;
        const Rgba face = selected ? opaque(40, 54, 136)
                                   : mix(kIndigo, opaque(40, 54, 136), std::clamp(0.6f * h.hot, 0.0f, 1.0f));
        const Rect F =
            raised_button_body(lp, R, face, selected ? opaque(212, 57, 2) : kNavy, h.hot, false, s);
        if (selected) lp.stroke_rect(F, Radii::all(std::round(14 * s)), 3 * s, kOrange, StrokeSide::Outside);
        const float th = F.height() - 16 * s;
        const Rect thumb = Rect::from_size(F.x0 + 8 * s, F.y0 + 8 * s, th * 16 / 9, th);
        world_thumbnail(ui, ctx, lp, w, thumb, s);
        const float x = thumb.x1 + 14 * s;
        anchored_text(lp, {x, F.y0 + 9 * s}, {0, 0}, w.meta.name, font(Family::TovalinDisplay, 21, s), kCream,
                      F.x1 - x - 10 * s);
        anchored_text(
            lp, {x, F.y0 + 38 * s}, {0, 0},
            list_mode_label(w.meta.mode) + "  ·  " +
                tr_args("menu.worlds.last_played", {{"date", format_last_played(w.meta.last_played)}}),
            font(Family::TovalinStrong, 12.5f, s), kSky, F.x1 - x - 10 * s);
        anchored_text(lp, {x, F.y0 + 58 * s}, {0, 0}, world_summary(w.meta.options),
                      font(Family::TovalinBody, 11.5f, s), kMist, F.x1 - x - 10 * s);
    }
    ImGui::PopClipRect();
    if (content > view.height()) {
        const Rect track{view.x1 - 4 * s, view.y0, view.x1 + 1 * s, view.y1};
        p.fill_rect(track, Radii::all(std::round(3 * s)), {14, 22, 25, 25});
        const float thumb_h = view.height() * track.height() / content;
        const float ttop =
            track.y0 + (ui.worlds_scroll / (content - view.height())) * (track.height() - thumb_h);
        p.fill_rect({track.x0, ttop, track.x1, ttop + thumb_h}, Radii::all(std::round(3 * s)), kOrange);
    }

    // The detail panel.
    const Rect I = detail.shrunk(14 * s);
    const auto it = std::find_if(ui.worlds.begin(), ui.worlds.end(),
                                 [&](const WorldEntry& w) { return ui.selected_world == w.key; });
    if (it == ui.worlds.end()) {
        wrapped_text(p, {I.x0, I.y0 + 20 * s}, translate("menu.worlds.pick"),
                     font(Family::TovalinStrong, 15, s), kMist, I.width());
        return;
    }
    const WorldEntry w = *it;
    const float th = std::min(I.width() * 9 / 16, 0.42f * I.height());
    const Rect thumb{I.x0, I.y0, I.x1, I.y0 + th};
    world_thumbnail(ui, ctx, p, w, thumb, s);
    const Rect name = anchored_text(p, {I.x0, thumb.y1 + 10 * s}, {0, 0}, w.meta.name,
                                    font(Family::TovalinDisplay, 24, s), kCream, I.width());
    const std::string lines[] = {
        list_mode_label(w.meta.mode) + "  ·  " + size_text(w.bytes),
        tr_args("menu.worlds.last_played", {{"date", format_last_played(w.meta.last_played)}}),
        tr_args("menu.worlds.created", {{"date", format_last_played(w.meta.created)}}),
        tr_args("menu.worlds.seed", {{"seed", std::to_string(w.seed)}}),
    };
    for (int i = 0; i < 4; ++i)
        p.text({I.x0, name.y0 + 32 * s + float(i) * 19 * s}, font(Family::TovalinStrong, 12.5f, s), kSky,
               lines[i]);
    if (ui.world_status)
        anchored_text(p, {I.x0, I.y1 - 122 * s}, {0, 2}, *ui.world_status, font(Family::TovalinStrong, 12, s),
                      kListRed, I.width());
    else if (!ui.world_notices.empty())
        anchored_text(p, {I.x0, I.y1 - 122 * s}, {0, 2}, ui.world_notices.back(),
                      font(Family::TovalinStrong, 12, s), kListRed, I.width());
    const Rect upper{I.x0, I.y1 - 106 * s, I.x1, I.y1 - 60 * s};
    const Rect lower{I.x0, I.y1 - 46 * s, I.x1, I.y1};
    const float half = (I.width() - 10 * s) / 2;
    const Rect left_half{lower.x0, lower.y0, lower.x0 + half, lower.y1};
    const Rect right_half{left_half.x1 + 10 * s, lower.y0, lower.x1, lower.y1};

    if (ui.rename_target == w.key) {
        const Rect box{I.x0, I.y1 - 104 * s, I.x1, I.y1 - 58 * s};
        p.fill_rect(box.moved(0, 3 * s), Radii::all(std::round(10 * s)), kNavy);
        p.fill_rect(box, Radii::all(std::round(10 * s)), opaque(9, 14, 52));
        p.stroke_rect(box, Radii::all(std::round(10 * s)), 2.5f * s, kOrange, StrokeSide::Inside);
        const bool focused = text_field(ctx, box.shrunk(12 * s), "tovalin.worlds.rename", ui.rename_text, 48,
                                        w.meta.name, font(Family::TovalinBody, 16, s), false);
        if (!focused) ImGui::SetKeyboardFocusHere(-1);
        const bool enter = list_enter_pressed();
        if (brand_button(ctx, left_half, "rename.save", translate("menu.worlds.save_name"),
                         BrandStyle::Confirm, s)
                .clicked ||
            enter) {
            if (ui.saves_dir && ui.world_files.rename)
                if (auto done = ui.world_files.rename(*ui.saves_dir, w.key, ui.rename_text); !done)
                    ui.world_status = failure_text(done.error());
            ui.rename_target.reset();
            ui.reload_worlds = true;
            ui.ui_sounds.push_back("ui_click");
        } else if (brand_button(ctx, right_half, "rename.cancel", translate("menu.cancel"), BrandStyle::Muted,
                                s)
                       .clicked) {
            ui.rename_target.reset();
            ui.ui_sounds.push_back("ui_close");
        }
        return;
    }
    if (ui.confirm_delete) {
        wrapped_text(p, {I.x0, I.y1 - 142 * s},
                     tr_args("menu.worlds.delete_confirm", {{"name", w.meta.name}}),
                     font(Family::TovalinStrong, 14, s), kCream, I.width());
        if (brand_button(ctx, left_half, "delete.yes", translate("menu.worlds.delete"), BrandStyle::Danger, s)
                .clicked) {
            delete_world_files(ui, ctx, w.key);
        } else if (brand_button(ctx, right_half, "delete.no", translate("menu.cancel"), BrandStyle::Muted, s)
                       .clicked) {
            ui.confirm_delete = false;
            ui.ui_sounds.push_back("ui_close");
        }
        return;
    }
    const bool play_clicked =
        brand_button(ctx, upper, "worlds.play", translate("menu.worlds.play"), BrandStyle::Primary, s)
            .clicked;
    if (((play_clicked || (list_enter_pressed() && !ImGui::GetIO().WantTextInput)) && !just_changed) ||
        double_clicked == w.key)
        play(ui, w.key);
    const float bw = (I.width() - 20 * s) / 3;
    const char* names[] = {"rename", "recreate", "delete"};
    for (int i = 0; i < 3; ++i) {
        const Rect r = Rect::from_size(I.x0 + float(i) * (bw + 10 * s), lower.y0, bw, lower.height());
        const std::string a = names[i];
        const Response resp =
            brand_button_pair(ctx, r, "worlds", a, translate("menu.worlds." + a), BrandStyle::Panel, s);
        hover_text(resp, translate("menu.worlds." + a + "_hint"));
        if (!resp.clicked || just_changed) continue;
        if (a == "rename") {
            ui.rename_target = w.key;
            ui.rename_text = w.meta.name;
            ui.ui_sounds.push_back("ui_click");
        } else if (a == "recreate") {
            ui.ui_sounds.push_back("ui_open");
            open_creation(ui, &w, MenuPage::Worlds, now);
        } else {
            ui.confirm_delete = true;
            ui.ui_sounds.push_back("ui_click");
        }
    }
}

}  // namespace mf::ui
