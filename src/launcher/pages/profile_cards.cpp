// The account's cards: the welcome card of the home tab, the profile tab (identity, level,
// statistics and the nine slots with what is worn), the card without a profile, and the nickname
// card that stands in for every tab while the account has no nickname.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "base/text.h"
#include "launcher/look/paint.h"
#include "launcher/look/widgets.h"
#include "launcher/pages/home.h"
#include "launcher/service/messages.h"
#include "ui/menus/brand.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/text.h"

namespace mf::launcher {
namespace {

ui::Radii card_round(float r) {
    return ui::Radii::all(std::clamp(std::round(r), 0.0f, 255.0f));
}

const std::string kDash = "\xE2\x80\x93";

void open_account_page() {
    if (auto opened = open_in_browser(site_base() + "/account"); !opened)
        base::log("Tovalin: {}", opened.error());
}

void no_profile_card(LauncherState& state, ui::UiContext& ctx, const ui::Rect& content, float s) {
    const ui::Painter p = ui::Painter::root(ctx);
    const ui::Rect card = ui::Rect::centered(content.center(), 480 * s, 220 * s);
    paint_panel(p, card, s);
    centered_text(p, {card.center().x, card.center().y - 40 * s}, display_font(30 * s), kCream,
                  ui::translate("launcher.no_profile"));
    const ui::Rect b =
        ui::Rect::centered({card.center().x, card.center().y + 34 * s + 26 * s}, 240 * s, 52 * s);
    if (launcher_button(ctx, b, ui::translate("launcher.sign_in"), ButtonStyle::Orange, true, s).clicked)
        request_sign_in(state);
}

void slot_tile(LauncherState& state, ui::UiContext& ctx, const ui::Rect& tile, std::string_view key,
               float s) {
    const ui::Painter p = ui::Painter::root(ctx);
    const ui::Response r =
        ui::hot_response(ctx, tile, ui::id_with(ui::make_id("tovalin.slot"), key), true).response;
    p.fill_rect(tile, card_round(10 * s), r.hovered ? kIndigo : kNavy);
    p.text({tile.x0 + 12 * s, tile.y0 + 12 * s}, strong_font(12 * s), kMist,
           base::ascii_upper(slot_label(key)));
    const auto& profile = state.link.account.profile;
    const CatalogueItem* item = nullptr;
    if (profile) {
        if (auto it = profile->cosmetiques.equipes.find(std::string(key));
            it != profile->cosmetiques.equipes.end())
            item = find_item(state.link.account.catalogue, it->second);
    }
    const float side = std::max(std::min(tile.height() - 56 * s, tile.width() - 24 * s), 10 * s);
    const ui::Rect icon = ui::Rect::centered({tile.center().x, tile.center().y - 4 * s}, side, side);
    const ui::Font name_font = strong_font(13 * s);
    if (item) {
        if (auto tex = icon_texture(state.icons, "item_" + item->id, item->icone))
            p.image(*tex, icon, {}, {0, 0}, {1, 1}, ui::kWhite);
        else
            paint_block_icon(p, icon.center().x, icon.center().y, side / 4,
                             rarity_colour(state.link.account.catalogue, item->rarete));
        const std::string name = ui::truncate_text(ctx, name_font, item_name(*item, state.news_language),
                                                   tile.width() - 16 * s, 2);
        const ImVec2 size = ui::text_size(ctx, name_font, name, tile.width() - 16 * s);
        p.text({tile.center().x - size.x / 2, icon.y1 + 4 * s}, name_font, kCream, name,
               tile.width() - 16 * s);
    } else {
        const ui::Rect outline = ui::Rect::centered(icon.center(), 0.6f * side, 0.6f * side);
        p.stroke_rect(outline, card_round(6 * s), 2 * s, ui::Rgba{61, 65, 80, 89}, ui::StrokeSide::Middle);
        centered_text(p, {tile.center().x, icon.y1 + 12 * s}, body_font(13 * s), ui::Rgba{123, 130, 161, 178},
                      ui::translate("launcher.empty"));
    }
    if (r.clicked) {
        state.tab = 1;
        state.slot_filter = std::string(key);
    }
}

}  // namespace

std::string pseudo_text(const std::optional<Profile>& profile) {
    if (!profile || !profile->pseudo || profile->pseudo->empty()) return "\xE2\x80\xA6";
    return *profile->pseudo;
}

std::string win_rate_text(const Profile& profile) {
    if (profile.parties == 0) return kDash;
    const double rate = double(profile.victoires) * 100.0 / double(profile.parties);
    return std::to_string(int64_t(std::nearbyint(rate))) + "%";
}

std::string since_text(const Profile& profile) {
    if (!profile.cree_le) return kDash;
    const std::string& t = *profile.cree_le;
    // The date part of an ISO time: ten bytes, unless they would cut a character.
    if (t.size() > 10 && (uint8_t(t[10]) & 0xC0) != 0x80) return t.substr(0, 10);
    return t;
}

void welcome_card(LauncherState& state, ui::UiContext& ctx, const ui::Rect& card, float s) {
    const ui::Painter p = ui::Painter::root(ctx);
    paint_panel(p, card, s);
    const Account& a = state.link.account;
    const float mid = card.center().y;
    if (a.profile && a.token) {
        paint_avatar(p, ctx, card.x0 + 60 * s, mid, 34 * s, a.profile->pseudo.value_or(""));
        const float x = card.x0 + 112 * s;
        const ui::Font title = display_font(26 * s);
        const std::string hello = ui::tr_args("launcher.welcome", {{"name", pseudo_text(a.profile)}});
        p.text({x, mid - 30 * s - ui::row_height(ctx, title) / 2}, title, kCream, hello);
        const float bar_w = std::max(card.x1 - 30 * s - x, 60 * s);
        xp_bar(p, ui::Rect::from_size(x, mid - 6 * s, bar_w, 16 * s), a.profile->xp_niveau,
               a.profile->xp_suivant, s);
        const ui::Font line = strong_font(14 * s);
        const std::string you =
            ui::tr_args("launcher.you_line", {{"level", std::to_string(a.profile->niveau)},
                                              {"games", std::to_string(a.profile->parties)},
                                              {"wins", std::to_string(a.profile->victoires)}});
        p.text({x, mid + 26 * s - ui::row_height(ctx, line) / 2}, line, kMist, you);
        return;
    }
    const ui::Font font = display_font(22 * s);
    const std::string text =
        ui::translate(std::holds_alternative<account::Offline>(state.account) ? "launcher.offline_progress"
                                                                              : "launcher.sign_in_pitch");
    p.text({card.x0 + 26 * s, mid - ui::row_height(ctx, font) / 2}, font, kCream, text,
           std::max(card.width() - 52 * s, 10.0f));
}

void profile_tab(LauncherState& state, ui::UiContext& ctx, const ui::Rect& content, float s) {
    const Account& a = state.link.account;
    if (!a.profile || !a.token) {
        no_profile_card(state, ctx, content, s);
        return;
    }
    const Profile& profile = *a.profile;
    const ui::Painter p = ui::Painter::root(ctx);
    const ui::Rect left =
        ui::Rect::from_size(content.x0, content.y0, 0.42f * (content.width() - 24 * s), content.height());
    paint_panel(p, left, s);
    const float cx = left.center().x;
    const float avatar_y = left.y0 + 90 * s;
    paint_avatar(p, ctx, cx, avatar_y, 62 * s, profile.pseudo.value_or(""));
    const ui::Rect badge = ui::Rect::centered({cx, avatar_y + 64 * s}, 86 * s, 30 * s);
    p.fill_rect(badge, card_round(15 * s), kOrange);
    p.stroke_rect(badge, card_round(15 * s), 2.5f * s, kNavy, ui::StrokeSide::Middle);
    centered_text(p, badge.center(), display_font(19 * s), kCream,
                  ui::tr_args("launcher.lvl", {{"n", std::to_string(profile.niveau)}}));
    const ui::Font name_font = display_font(38 * s);
    const std::string name = pseudo_text(a.profile);
    const float name_wrap = std::max(left.width() - 40 * s, 10.0f);
    const ImVec2 name_size = ui::text_size(ctx, name_font, name, name_wrap);
    const float name_top = badge.y1 + 22 * s;
    p.text({cx - name_size.x / 2, name_top}, name_font, kCream, name, name_wrap);
    const float bar_top = name_top + name_size.y + 26 * s;
    xp_bar(p, ui::Rect{left.x0 + 30 * s, bar_top, left.x1 - 30 * s, bar_top + 16 * s}, profile.xp_niveau,
           profile.xp_suivant, s);
    const struct {
        const char* key;
        std::string value;
    } stats[] = {{"launcher.stat.games", std::to_string(profile.parties)},
                 {"launcher.stat.wins", std::to_string(profile.victoires)},
                 {"launcher.stat.rate", win_rate_text(profile)},
                 {"launcher.stat.gems", std::to_string(profile.gemmes)},
                 {"launcher.stat.since", since_text(profile)}};
    const float col_w = (left.width() - 60 * s) / 3;
    const float stats_top = bar_top + 36 * s;
    for (size_t k = 0; k < 5; ++k) {
        const float x = left.x0 + 30 * s + col_w * float(k % 3);
        const float y = stats_top + 62 * s * float(k / 3);
        p.text({x, y}, strong_font(12 * s), kMist, ui::translate(stats[k].key));
        p.text({x, y + 18 * s}, display_font(24 * s), kCream, stats[k].value);
    }
    const float bw = (left.width() - 72 * s) / 2;
    const ui::Rect manage = ui::Rect::from_size(left.x0 + 30 * s, left.y1 - 74 * s, bw, 50 * s);
    if (launcher_button(ctx, manage, ui::translate("launcher.manage_account"), ButtonStyle::Blue, true, s)
            .clicked)
        open_account_page();
    const ui::Rect out = manage.moved(bw + 12 * s, 0);
    if (launcher_button(ctx, out, ui::translate("launcher.sign_out"), ButtonStyle::Dark, true, s).clicked) {
        start_sign_out(state.link, std::nullopt);
        return;
    }

    const ui::Rect right{left.x1 + 24 * s, content.y0, content.x1, content.y1};
    paint_panel(p, right, s);
    p.text({right.x0 + 24 * s, right.y0 + 20 * s}, display_font(26 * s), kCream,
           ui::translate("launcher.equipped"));
    const std::string owned =
        ui::tr_args("launcher.items_owned", {{"n", std::to_string(profile.cosmetiques.possedes.size())}});
    const ui::Font owned_font = strong_font(14 * s);
    p.text({right.x1 - 24 * s - ui::text_size(ctx, owned_font, owned).x, right.y0 + 28 * s}, owned_font,
           kMist, owned);
    const ui::Rect grid{right.x0 + 24 * s, right.y0 + 68 * s, right.x1 - 24 * s, right.y1 - 24 * s};
    const float tw = (grid.width() - 24 * s) / 3, th = (grid.height() - 24 * s) / 3;
    for (size_t k = 0; k < 9; ++k) {
        const ui::Rect tile = ui::Rect::from_size(grid.x0 + float(k % 3) * (tw + 12 * s),
                                                  grid.y0 + float(k / 3) * (th + 12 * s), tw, th);
        slot_tile(state, ctx, tile, kShopSlots[k], s);
    }
}

void nickname_card(LauncherState& state, ui::UiContext& ctx, const ui::Rect& content, float s) {
    const ui::Painter p = ui::Painter::root(ctx);
    const ui::Rect card = ui::Rect::centered(content.center(), 540 * s, 300 * s);
    paint_panel(p, card, s);
    p.text({card.x0 + 34 * s, card.y0 + 30 * s}, display_font(30 * s), kCream,
           ui::translate("launcher.nickname.title"));
    p.text({card.x0 + 34 * s, card.y0 + 80 * s}, body_font(15 * s), kMist,
           ui::tr_args("launcher.nickname.text", {{"host", site_name()}}), card.width() - 68 * s);
    const float bw = (card.width() - 80 * s) / 2;
    const ui::Rect open = ui::Rect::from_size(card.x0 + 34 * s, card.y1 - 90 * s, bw, 54 * s);
    if (launcher_button(ctx, open,
                        ui::tr_args("launcher.nickname.open", {{"host", base::ascii_upper(site_name())}}),
                        ButtonStyle::Orange, true, s)
            .clicked)
        open_account_page();
    const ui::Rect done = open.moved(bw + 12 * s, 0);
    if (launcher_button(ctx, done, ui::translate("launcher.nickname.done"), ButtonStyle::Blue, true, s)
            .clicked &&
        state.link.account.token)
        state.link.link.profile(*state.link.account.token);
}

}  // namespace mf::launcher
