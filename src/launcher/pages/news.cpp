// The news carousel of the home tab (one item at a time, turning every 8 s, with dots and
// arrows), and the what's-new dialog of the running version with its notes box.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "base/files.h"
#include "base/log.h"
#include "base/text.h"
#include "launcher/look/paint.h"
#include "launcher/look/widgets.h"
#include "launcher/pages/home.h"
#include "launcher/service/messages.h"
#include "launcher/service/session.h"
#include "launcher/update/update_check.h"
#include "launcher/update/version.h"
#include "ui/menus/brand.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/text.h"

namespace mf::launcher {
namespace {

ui::Radii news_round(float r) {
    return ui::Radii::all(std::clamp(std::round(r), 0.0f, 255.0f));
}

// A dot with a lighter spot up and left, as a small shaded ball.
void shaded_dot(const ui::Painter& p, ImVec2 c, float size, ui::Rgba color) {
    p.circle(c, size, color);
    p.circle({c.x - 0.3f * size, c.y - 0.3f * size}, 0.4f * size, ui::mix(color, ui::kWhite, 0.55f));
}

}  // namespace

void turn_news(LauncherState& state, double now) {
    const size_t n = state.link.account.news.size();
    if (n == 0) return;
    if (now - state.news_switched_at > kNewsTurnSeconds) {
        state.news_switched_at = now;
        state.news_index = (state.news_index + 1) % n;
    }
}

void step_news(LauncherState& state, int delta, double now) {
    const int64_t n = int64_t(state.link.account.news.size());
    if (n == 0) return;
    const int64_t i = int64_t(state.news_index % uint64_t(n));
    state.news_index = uint64_t(((i + delta) % n + n) % n);
    state.news_switched_at = now;
}

float picture_alpha(LauncherState& state, const std::string& key, double now) {
    const double t0 = state.image_first_seen.try_emplace(key, now).first->second;
    return float(std::clamp((now - t0) / kPictureFadeSeconds, 0.0, 1.0));
}

void news_card(LauncherState& state, ui::UiContext& ctx, const ui::Rect& card, float s, double now) {
    const ui::Painter p = ui::Painter::root(ctx);
    const auto& news = state.link.account.news;
    if (news.empty()) {
        paint_card(p, card, kRainbow[4], kRainbow[5], s);
        centered_text(
            p, card.center(), display_font(26 * s), kNavy,
            ui::translate(state.link.account.offline ? "launcher.news_offline" : "launcher.news_loading"));
        return;
    }
    turn_news(state, now);
    const size_t n = news.size();
    const size_t i = size_t(state.news_index % n);
    const News& item = news[i];
    const float w = card.width(), h = card.height();
    paint_card(p, card, kRainbow[(3 * i + 4) % 7], kRainbow[(3 * i + 6) % 7], s);

    const bool picture = item.image && !item.image->empty();
    ui::Rgba title_color = kNavy, small_color{4, 7, 30, 191};
    if (!picture) {
        const float xs[3] = {0.86f, 0.76f, 0.93f}, ys[3] = {0.30f, 0.62f, 0.74f}, rs[3] = {46, 30, 22};
        for (int k = 0; k < 3; ++k) {
            const float bob = 5 * s * float(std::sin(1.3 * now + k));
            paint_block_icon(p, card.x0 + xs[k] * w, card.y0 + ys[k] * h + bob, rs[k] * s,
                             kRainbow[(i + 2 * size_t(k)) % 7]);
        }
    } else {
        const std::string key = news_image_key(item.id, *item.image);
        const ui::Rect inner = card.shrunk(3 * s);
        if (auto tex = icon_texture(state.icons, key, *item.image)) {
            const float alpha = picture_alpha(state, key, now);
            const UvWindow uv = cover_uv(float(tex->width), float(tex->height), inner, 1, 0.62f, 0.5f);
            p.image(*tex, inner, news_round(13 * s), uv.uv0, uv.uv1, ui::scaled(ui::kWhite, alpha));
        }
        fade_rect(p, ui::Rect::from_size(inner.x0, inner.y0, 0.78f * inner.width(), inner.height()),
                  ui::Rgba{5, 9, 34, 219});
        fade_rect(p, ui::Rect::from_size(inner.x0, inner.y0, 0.30f * inner.width(), inner.height()),
                  ui::Rgba{2, 6, 11, 76});
        vertical_fade(p, ui::Rect{inner.x0, inner.y1 - 0.32f * inner.height(), inner.x1, inner.y1}, {},
                      ui::Rgba{3, 5, 22, 140});
        p.stroke_rect(card, news_round(16 * s), 3 * s, kNavy, ui::StrokeSide::Middle);
        title_color = kCream;
        small_color = {228, 217, 189, 229};
    }

    const float x = card.x0 + 30 * s;
    const ui::Font small_strong = strong_font(13 * s);
    const std::string label = ui::translate("launcher.news");
    p.text({x, card.y0 + 26 * s}, small_strong, small_color, label);
    p.text({x + ui::text_size(ctx, small_strong, label).x + 10 * s, card.y0 + 26 * s}, body_font(13 * s),
           small_color, news_date_text(item.date));
    const ui::Font title_font = display_font(38 * s);
    const std::string title = base::ascii_upper(item.titre);
    const float title_wrap = 0.66f * w;
    const float title_h = ui::text_size(ctx, title_font, title, title_wrap).y;
    const ui::Font body = strong_font(16 * s);
    const float body_y = card.y0 + 60 * s + title_h;
    if (picture) {
        shadowed_text(p, x, card.y0 + 50 * s, {title, title_font, title_wrap},
                      {title, title_font, title_wrap}, s);
        shadowed_text(p, x, body_y, {item.texte, body, 0.62f * w}, {item.texte, body, 0.62f * w}, s);
    } else {
        p.text({x, card.y0 + 50 * s}, title_font, title_color, title, title_wrap);
        p.text({x, body_y}, body, title_color, item.texte, 0.62f * w);
    }
    if (item.lien) {
        const ui::Rect more = ui::Rect::from_size(x, card.y1 - 70 * s, 170 * s, 46 * s);
        if (launcher_button(ctx, more, ui::translate("launcher.read_more"), ButtonStyle::Dark, true, s)
                .clicked) {
            if (auto opened = open_in_browser(*item.lien); !opened) base::log("Tovalin: {}", opened.error());
        }
    }
    for (size_t k = 0; k < n; ++k) {
        const ImVec2 c{card.x1 - 30 * s - 18 * s * float(n - 1 - k), card.y1 - 26 * s};
        const bool featured = k == i;
        p.circle(c, (featured ? 6 : 4) * s,
                 featured ? title_color : ui::scaled(title_color, 114.0f / 255.0f));
        const ui::Response r =
            ui::hot_response(ctx, ui::Rect::centered(c, 16 * s, 16 * s),
                             ui::id_with(ui::make_id("tovalin.news.dot"), int64_t(k)), true)
                .response;
        if (r.clicked) {
            state.news_index = k;
            state.news_switched_at = now;
        }
    }
    for (int d : {-1, 1}) {
        const float cx = d < 0 ? card.x0 - 2 * s : card.x1 + 2 * s;
        const ui::Rect arrow = ui::Rect::centered({cx, card.center().y}, 34 * s, 54 * s);
        const ui::Response r =
            ui::hot_response(ctx, arrow, ui::id_with(ui::make_id("tovalin.news.arrow"), int64_t(d)), true)
                .response;
        p.fill_rect(arrow, news_round(10 * s),
                    r.hovered ? ui::Rgba{10, 17, 61, 242} : ui::Rgba{8, 13, 45, 178});
        centered_text(p, arrow.center(), display_font(34 * s), kCream,
                      d < 0 ? "\xE2\x80\xB9" : "\xE2\x80\xBA");
        if (r.clicked) step_news(state, d, now);
    }
}

float draw_notes(const ui::Painter& p, const Notes& notes, float x, float y, float width, float bottom,
                 float s) {
    if (!notes.description.empty()) {
        const ui::Font font = body_font(15 * s);
        p.text({x, y}, font, kCream, notes.description, width);
        y += ui::text_size(p.ctx(), font, notes.description, width).y + 12 * s;
    }
    const ui::Font line_font = body_font(14 * s);
    const float wrap = std::max(width - 26 * s, 10.0f);
    for (size_t i = 0; i < notes.nouveautes.size(); ++i) {
        const std::string& line = notes.nouveautes[i];
        const float h = ui::text_size(p.ctx(), line_font, line, wrap).y;
        if (y + h > bottom) {
            p.text({x, y}, strong_font(14 * s), kMist, "\xE2\x80\xA6");
            return y;
        }
        shaded_dot(p, {x + 7 * s, y + 9 * s}, 6 * s, kRainbow[i % 7]);
        p.text({x + 24 * s, y}, line_font, kMist, line, wrap);
        y += h + 8 * s;
    }
    return y;
}

void acknowledge_notes(LauncherState& state) {
    // Through the safe writer: the data folder is made when missing, and a link planted at the
    // file's name is replaced, not written through.
    if (auto path = seen_notes_path())
        if (auto w = base::write_file_atomic(*path, base::raw_bytes(kReleaseVersion), false); !w)
            base::log("Tovalin: the seen notes were not kept: {}", w.error().chain());
    state.link.update.current_notes.reset();
}

void whats_new_dialog(LauncherState& state, ui::UiContext& ctx, const ui::Rect& screen, float s) {
    if (!state.link.update.current_notes) return;
    const Manifest& m = *state.link.update.current_notes;
    const ui::Painter p = ui::Painter::root(ctx);
    p.fill_rect(screen, {}, ui::Rgba{4, 6, 24, 153});
    // The veil: the page under it was drawn without the pointer, so nothing there reacts.
    const ui::Rect panel = ui::Rect::centered(screen.center(), 600 * s, 440 * s);
    paint_panel(p, panel, s);
    p.text({panel.x0 + 30 * s, panel.y0 + 24 * s}, display_font(28 * s), kCream,
           ui::tr_args("launcher.update.whats_new", {{"version", m.version}}));
    draw_notes(p, m.notes, panel.x0 + 30 * s, panel.y0 + 74 * s, panel.width() - 60 * s, panel.y1 - 80 * s,
               s);
    const ui::Rect got = ui::Rect::from_size(panel.center().x - 110 * s, panel.y1 - 66 * s, 220 * s, 48 * s);
    if (launcher_button(ctx, got, ui::translate("launcher.update.got_it"), ButtonStyle::Orange, true, s)
            .clicked)
        acknowledge_notes(state);
}

}  // namespace mf::launcher
