// The sign-in page: the pitch and the sign-in button, or while a request runs the pairing code,
// the time left, and the buttons to open the page again or cancel.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/log.h"
#include "fmt/format.h"
#include "launcher/controller.h"
#include "launcher/look/widgets.h"
#include "launcher/service/messages.h"
#include "launcher/update/version.h"
#include "ui/pictures/brand_mark.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/painter.h"
#include "ui/toolkit/text.h"

namespace mf::launcher {
namespace {

ui::Rgba toward_night(ui::Rgba c) {
    auto mix = [](uint8_t a, uint8_t n) { return uint8_t(std::lround(a + (n - a) * 0.45)); };
    return ui::opaque(mix(c.r, kNavy.r), mix(c.g, kNavy.g), mix(c.b, kNavy.b));
}

double steady_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void code_row(const ui::Painter& p, const std::string& code, float centre_x, float top, float s) {
    float x = centre_x - 412 * s / 2;
    const ui::Font big = display_font(30 * s);
    const ui::Radii radii = ui::Radii::all(std::clamp(std::round(8 * s), 0.0f, 255.0f));
    size_t i = 0;
    for (char ch : code) {
        if (ch == '-') {
            const ImVec2 size = ui::text_size(p.ctx(), big, "\xE2\x80\x93");
            p.text({x + 6 * s - size.x / 2, top + 22 * s - size.y / 2}, big, kMist, "\xE2\x80\x93");
            x += 18 * s;
            continue;
        }
        const ui::Rgba c = kRainbow[i % 7];
        const ui::Rect box = ui::Rect::from_size(x, top, 44 * s, 44 * s);
        p.fill_rect(box.moved(0, 4 * s), radii, toward_night(c));
        p.fill_rect(box, radii, c);
        p.stroke_rect(box, radii, 2.5f * s, kNavy, ui::StrokeSide::Middle);
        const std::string letter(1, ch);
        const ImVec2 size = ui::text_size(p.ctx(), big, letter);
        p.text({box.center().x - size.x / 2, box.center().y - size.y / 2}, big, kNavy, letter);
        x += 50 * s;
        ++i;
    }
}

}  // namespace

std::string waiting_line(double started, double now) {
    const int dots = int(std::fmod(std::floor(2 * now), 3.0)) + 1;
    return ui::translate("launcher.signin.waiting") + std::string(size_t(std::max(dots, 1)), '.') + "   (" +
           ui::tr_args("launcher.time_left", {{"time", sign_in_time_left(started, now)}}) + ")";
}

void sign_in_screen(LauncherState& state, ui::UiContext& ctx, const ui::Rect& screen, float s, double now) {
    const ui::Painter p = ui::Painter::root(ctx);
    const float cx = screen.center().x;
    const float h = std::min(0.3f * screen.height(), 250 * s);
    if (auto logo = brand_texture(ctx, "tovalin-logo", ui::brand_png("tovalin-logo"));
        logo && logo->height > 0) {
        const float w = h * float(logo->width) / float(logo->height);
        brand_logo(
            p, ui::Rect::from_size(cx - w / 2, screen.y0 + 24 * s + 3 * s * float(std::sin(1.6 * now)), w, h),
            ui::kWhite);
    }
    auto* waiting = std::get_if<account::Waiting>(&state.account);
    const auto* out = std::get_if<account::SignedOut>(&state.account);
    const bool tall = waiting || (out && out->message);
    const ui::Rect panel =
        ui::Rect::from_size(cx - 250 * s, screen.y0 + h + 44 * s, 500 * s, tall ? 330 * s : 290 * s);
    paint_panel(p, panel, s);
    const float x = panel.x0 + 34 * s;
    const float wrap = 432 * s;
    const ui::Font body = body_font(15 * s);
    const ui::Font strong = strong_font(14 * s);
    p.text({x, panel.y0 + 30 * s}, display_font(28 * s), kCream,
           ui::tr_args(waiting ? "launcher.signin.confirm_title" : "launcher.signin.title",
                       {{"host", site_name()}}));
    if (waiting) {
        // Without a browser the player is given the address to open.
        const std::string text = waiting->browser_error
                                     ? ui::tr_args("launcher.signin.browser_failed",
                                                   {{"host", site_name()}, {"url", waiting->url}})
                                     : ui::tr_args("launcher.signin.confirm_text", {{"host", site_name()}});
        p.text({x, panel.y0 + 70 * s}, body, kMist, text, wrap);
        const float row = panel.y0 + 70 * s + ui::text_size(ctx, body, text, wrap).y + 18 * s;
        code_row(p, waiting->code, panel.center().x, row, s);
        const float line = row + 68 * s;
        p.text({x, line}, strong, kSky, waiting_line(waiting->started, steady_now()));
        const float buttons = line + 34 * s;
        if (launcher_button(ctx, ui::Rect::from_size(x, buttons, 210 * s, 48 * s),
                            ui::translate("launcher.signin.reopen"), ButtonStyle::Blue, true, s)
                .clicked) {
            if (auto opened = open_in_browser(waiting->url); !opened) {
                base::log("Tovalin sign-in: {}", opened.error());
                waiting->browser_error = opened.error();
            } else {
                waiting->browser_error.reset();
            }
        }
        if (launcher_button(ctx, ui::Rect::from_size(x + 222 * s, buttons, 210 * s, 48 * s),
                            ui::translate("launcher.cancel"), ButtonStyle::Dark, true, s)
                .clicked) {
            waiting->cancel->store(true, std::memory_order_relaxed);
            state.account = account::SignedOut{};
        }
    } else {
        const std::string text = ui::tr_args("launcher.signin.text", {{"host", site_name()}});
        p.text({x, panel.y0 + 72 * s}, body, kMist, text, wrap);
        const float button = panel.y0 + 72 * s + ui::text_size(ctx, body, text, wrap).y + 20 * s;
        if (launcher_button(ctx, ui::Rect::from_size(x, button, 432 * s, 60 * s),
                            ui::translate("launcher.signin.button"), ButtonStyle::Orange, true, s)
                .clicked) {
            auto started = start_browser_sign_in(steady_now());
            if (auto* w = std::get_if<account::Waiting>(&started))
                state.account = std::move(*w);
            else
                state.account = account::SignedOut{std::get<std::string>(started)};
        }
        const float link_top = button + 74 * s;
        if (launcher_link(ctx, {x, link_top},
                          ui::tr_args("launcher.signin.no_account", {{"host", site_name()}}), s)
                .clicked)
            (void)open_in_browser(site_base() + "/signup");
        if (const auto* now_out = std::get_if<account::SignedOut>(&state.account);
            now_out && now_out->message)
            p.text({x, link_top + 30 * s}, strong, kRainbow[0], *now_out->message, wrap);
        if (state.link.account.offline && !std::holds_alternative<account::Waiting>(state.account)) {
            const ui::Rect box = ui::Rect::from_size(panel.x0, panel.y1 + 16 * s, panel.width(), 52 * s);
            p.fill_rect(box, ui::Radii::all(std::round(12 * s)), ui::at_alpha(9, 15, 54, 216));
            const std::string unreachable =
                ui::tr_args("launcher.signin.unreachable", {{"host", site_name()}});
            const ImVec2 size = ui::text_size(ctx, strong, unreachable);
            p.text({panel.x0 + 18 * s, box.center().y - size.y / 2}, strong, kRainbow[2], unreachable);
            if (launcher_button(ctx, ui::Rect::from_size(panel.x1 - 190 * s, box.y0 + 7 * s, 178 * s, 38 * s),
                                ui::translate("launcher.play_offline"), ButtonStyle::Blue, true, s)
                    .clicked) {
                state.account = account::Offline{};
                state.tab = 0;
                state.phase = Phase::Home;
            }
        }
    }
    if (quit_button(ctx, screen, s)) state.quit_requested = true;
    paint_corner_label(p, screen, s, "Tovalin v" + std::string(kReleaseVersion), false,
                       ui::at_alpha(8, 13, 45, 178));
}

}  // namespace mf::launcher
