#include "launcher/controller.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "base/env.h"
#include "base/log.h"
#include "cosmetics/worn.h"
#include "launcher/look/paint.h"
#include "launcher/look/widgets.h"
#include "launcher/pages/home.h"
#include "launcher/pages/update_screen.h"
#include "launcher/service/messages.h"
#include "launcher/service/session.h"
#include "launcher/update/version.h"
#include "ui/pictures/brand_mark.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/painter.h"
#include "ui/toolkit/text.h"

namespace mf::launcher {
namespace {

constexpr ui::Rgba kToastRed = kRainbow[0];

ui::Rgba alpha_of(ui::Rgba c, float a) {
    c.a = uint8_t(std::lround(std::clamp(a, 0.0f, 1.0f) * float(c.a)));
    return c;
}

// Rising cubes over a sky gradient, the same on every page.
void paint_backdrop(const ui::Painter& p, const ui::Rect& screen, float s, double now) {
    p.gradient(screen, ui::kSky, ui::opaque(78, 150, 245));
    const double H = double(screen.height()) + 80.0 * s;
    for (uint32_t i = 0; i < 22; ++i) {
        const uint32_t h = i * 2654435761u;
        const ui::Rgba color = alpha_of(kRainbow[i % 7], 191.0f / 255.0f);
        const float r = float(6 + (h >> 4) % 12) * s;
        const double x =
            screen.x0 + screen.width() * (double(h % 1000) / 1000.0) + 10.0 * s * std::sin(i + 0.6 * now);
        const double rise =
            std::fmod(s * now * (8.0 + std::fmod(double(h >> 10), 14.0)) + std::fmod(double(h >> 16), H), H);
        const double y = screen.y1 + 40.0 * s - rise;
        paint_block_icon(p, float(x), float(y), r, color);
    }
}

void splash(LauncherState& state, ui::UiContext& ctx, const ui::Rect& screen, float s, double elapsed,
            bool preparing, float progress) {
    const ui::Painter p = ui::Painter::root(ctx);
    const ImVec2 c = screen.center();
    float h = std::min(0.46f * screen.height(), 380 * s) * (1 + 0.015f * float(std::sin(2.2 * elapsed)));
    if (auto logo = brand_texture(ctx, "tovalin-logo", ui::brand_png("tovalin-logo"));
        logo && logo->height > 0) {
        float w = h * float(logo->width) / float(logo->height);
        // However narrow the screen, the logo never overflows it.
        if (w > 0.9f * screen.width()) {
            h *= 0.9f * screen.width() / w;
            w = 0.9f * screen.width();
        }
        const double q = std::min(elapsed / 0.9, 1.0) - 1.0;
        const double e = 1 + 2.70158 * q * q * q + 1.70158 * q * q;
        const float cy = c.y - 40 * s - float(1 - e) * 260 * s;
        const float a = float(std::min(elapsed / 0.35, 1.0));
        const ui::Painter faded = p.with_opacity(a);
        // The soft shadow under the logo: a flat ellipse of stacked circles would be heavier.
        const float bottom = cy + h / 2 + 6 * s;
        const float rx = 0.36f * w, ry = 12 * s;
        std::vector<ImVec2> ellipse;
        for (int k = 0; k < 32; ++k) {
            const float t = float(k) * 2 * std::numbers::pi_v<float> / 32;
            ellipse.push_back({c.x + rx * std::cos(t), bottom + ry * std::sin(t)});
        }
        faded.convex(ellipse, alpha_of(kNavy, 0.25f));
        brand_logo(faded, ui::Rect::from_size(c.x - w / 2, cy - h / 2, w, h), ui::kWhite);
    }
    const float b = c.y + h / 2;
    for (int k = 0; k < 7; ++k) {
        const float lift = 14 * s * std::max(0.0f, float(std::sin(4 * elapsed - 0.45 * k)));
        paint_block_icon(p, c.x + float(k - 3) * 34 * s, b + 40 * s - lift, 11 * s, kRainbow[size_t(k)]);
    }
    const float f = preparing ? std::clamp(progress, 0.0f, 1.0f) : 1.0f;
    const ui::Rect bar = ui::Rect::from_size(c.x - 160 * s, b + 88 * s - 6 * s, 320 * s, 12 * s);
    const ui::Radii round6 = ui::Radii::all(6 * s);
    p.fill_rect(bar, round6, alpha_of(kInk, 140.0f / 255.0f));
    p.fill_rect(ui::Rect::from_size(bar.x0, bar.y0, bar.width() * std::max(f, 0.03f), bar.height()), round6,
                kOrange);
    p.stroke_rect(bar, round6, 2 * s, kInk, ui::StrokeSide::Middle);
    std::string status;
    if (f < 1) {
        status =
            ui::tr_args("launcher.splash.building", {{"pct", std::to_string(int(std::lround(f * 100)))}});
    } else if (std::holds_alternative<account::Checking>(state.account)) {
        status = ui::tr_args("launcher.splash.connecting", {{"host", site_name()}});
    } else {
        status = ui::translate("launcher.splash.ready");
    }
    const ui::Font strong = strong_font(16 * s);
    const ImVec2 status_size = ui::text_size(ctx, strong, status);
    p.text({c.x - status_size.x / 2, bar.y1 + 22 * s - status_size.y / 2}, strong, kInk, status);
    static constexpr const char* kTips[] = {"launcher.tip.gems", "launcher.tip.cosmetics", "launcher.tip.f3",
                                            "launcher.tip.nickname"};
    const std::string tip = ui::tr_args(kTips[int64_t(std::floor(elapsed / 4)) % 4], {{"host", site_name()}});
    centered_text(p, {c.x, screen.y1 - 34 * s}, body_font(14 * s), alpha_of(kInk, 204.0f / 255.0f), tip);
    paint_corner_label(p, screen, s, "v" + std::string(kReleaseVersion), true,
                       alpha_of(kInk, 153.0f / 255.0f));

    if (splash_over(elapsed, std::holds_alternative<account::Checking>(state.account), preparing, progress))
        state.phase = state.link.account.token ? Phase::Home : Phase::SignIn;
}

void paint_toast(const LauncherState& state, ui::UiContext& ctx, const ui::Rect& screen, float s,
                 double now) {
    if (!state.toast) return;
    const Toast& t = *state.toast;
    const float a = float(std::clamp((t.expires_at - now) / 0.4, 0.0, 1.0));
    const ui::Painter p = ui::Painter::root(ctx);
    const ui::Font font = strong_font(15 * s);
    const ImVec2 size = ui::text_size(ctx, font, t.text, 560 * s);
    const ui::Rect box =
        ui::Rect::from_size(screen.center().x - (size.x + 36 * s) / 2,
                            screen.y1 - 54 * s - (size.y + 20 * s) / 2, size.x + 36 * s, size.y + 20 * s);
    const ui::Radii radii = ui::Radii::all(14 * s);
    p.fill_rect(box.moved(0, 4 * s), radii, alpha_of(kNavy, 0.6f * a));
    p.fill_rect(box, radii, alpha_of(t.is_error ? kToastRed : kIndigo, 0.96f * a));
    p.text({box.x0 + 18 * s, box.y0 + 10 * s}, font, alpha_of(kCream, a), t.text, 560 * s);
}

void adopt_session_profile(LauncherState& state, std::optional<Profile> profile) {
    if (profile) adopt_profile(state.link, std::move(*profile));
}

}  // namespace

void show_toast(LauncherState& state, std::string text, bool is_error, double now) {
    state.toast = Toast{std::move(text), now + kToastSeconds, is_error};
}

float launcher_scale(const ui::Rect& screen) {
    return std::clamp(std::min(screen.width() / 1280.0f, screen.height() / 720.0f), 0.5f, 1.6f);
}

bool splash_over(double elapsed, bool checking, bool preparing, float progress) {
    const bool holding = elapsed <= 2.6 || checking;
    if (preparing) return (!holding && progress >= 1.0f) || elapsed > 14.0;
    return !holding || elapsed > 14.0;
}

Phase return_phase(const LauncherState& state) {
    return state.link.account.token || std::holds_alternative<account::Offline>(state.account)
               ? Phase::Home
               : Phase::SignIn;
}

LauncherState start_launcher(const std::string& language, bool skip) {
    LauncherState state;
    if (skip) {
        state.phase = Phase::Done;
        auto channel = base::unbounded<ServiceMessage>();
        state.link.rx = std::move(channel.rx);
        state.link.link = ServiceLink(std::move(channel.tx));
        return state;
    }
    state.link = start_account(language);
    state.news_language = language;
    if (state.link.account.token) state.account = account::Checking{};
    if (const auto& exposed = state.link.account.exposed_session)
        state.account = account::SignedOut{ui::tr_args("launcher.signin.exposed", {{"file", exposed->file}})};
    start_update_check(state.link);
    state.link.link.catalogue(state.link.account.token);
    return state;
}

void poll_sign_in(LauncherState& state) {
    auto* w = std::get_if<account::Waiting>(&state.account);
    if (!w) return;
    auto got = w->outcomes.try_recv();
    if (!got) {
        if (got.error() == base::RecvError::Disconnected)
            state.account = account::SignedOut{std::string("Sign-in interrupted.")};
        return;
    }
    SignInOutcome outcome = std::move(*got);
    if (auto* c = std::get_if<signin::Confirmed>(&outcome)) {
        state.link.account.token = c->session.token;
        state.link.account.signed_out = false;
        state.link.account.sign_out_reason.reset();
        state.link.account.offline = false;
        if (auto saved = save_session(c->session); !saved)
            base::log("Tovalin: the session could not be kept: {}", saved.error().chain());
        adopt_session_profile(state, std::move(c->session.profile));
        state.link.link.profile(c->session.token);
        state.link.link.catalogue(c->session.token);
        state.tab = 0;
        state.phase = Phase::Home;
        state.account = account::SignedIn{};
    } else if (std::holds_alternative<signin::Cancelled>(outcome)) {
        state.account = account::SignedOut{};
    } else if (std::holds_alternative<signin::Expired>(outcome)) {
        state.account = account::SignedOut{ui::translate("launcher.signin.expired")};
    } else if (auto* u = std::get_if<signin::Unreachable>(&outcome)) {
        base::log("Tovalin sign-in: {}", u->text);
        state.link.account.offline = true;
        state.account =
            account::SignedOut{ui::tr_args("launcher.signin.unreachable", {{"host", site_name()}})};
    } else if (auto* f = std::get_if<signin::Failed>(&outcome)) {
        state.account = account::SignedOut{f->text};
    }
}

void take_launcher_messages(LauncherState& state, double now) {
    for (;;) {
        auto message = state.link.rx.try_recv();
        if (!message) break;
        const bool profile = std::holds_alternative<ProfileReply>(*message);
        // A news picture starts downloading as soon as its item arrives.
        if (auto* n = std::get_if<NewsReply>(&*message); n && n->result) {
            for (const News& item : *n->result)
                if (item.image && !item.image->empty())
                    (void)request_icon(state.icons, news_image_key(item.id, *item.image), *item.image);
        }
        if (auto* e = std::get_if<EquipReply>(&*message); e && !e->result)
            show_toast(state, describe_service_error(e->result.error()), true, now);
        if (auto* c = std::get_if<CrashReportSent>(&*message)) {
            state.crash_sent = c->sent;
            show_toast(state, ui::translate(c->sent ? "launcher.crash.sent" : "launcher.crash.send_failed"),
                       !c->sent, now);
        }
        apply_service_message(state.link, std::move(*message));
        if (profile && std::holds_alternative<account::Checking>(state.account))
            state.account = account::SignedIn{};
    }
    // An expired session (or a sign-out) takes the player back to the sign-in page with the reason.
    if (state.link.account.show_sign_in) {
        state.link.account.show_sign_in = false;
        if (!std::holds_alternative<account::Waiting>(state.account))
            state.account = account::SignedOut{state.link.account.sign_out_reason};
        if (state.phase == Phase::Home) state.phase = Phase::SignIn;
    }
    send_worn_changes(state.link);
    poll_sign_in(state);
}

bool launcher_frame(LauncherState& state, ui::UiContext& ctx, bool preparing, float progress, double now,
                    std::string_view language) {
    take_launcher_messages(state, now);
    if (state.toast && now > state.toast->expires_at) state.toast.reset();
    pump_icons(state.icons, ctx);
    const ui::Rect screen = ui::screen_rect(ctx);
    if (screen.width() < 2 || screen.height() < 2) return state.phase != Phase::Done;
    if (state.phase == Phase::Done) return false;
    if (language != state.news_language) {
        state.news_language = std::string(language);
        state.link.link.news(state.news_language);
    }
    if (!state.started_at) {
        state.started_at = now;
        // The news carousel's first turn comes 8 s after the launcher shows, not at once.
        state.news_switched_at = now;
    }
    const double elapsed = now - *state.started_at;
    const float s = launcher_scale(screen);
    paint_backdrop(ui::Painter::root(ctx), screen, s, now);
    UpdateState& update = state.link.update;
    if ((state.phase == Phase::SignIn || state.phase == Phase::Home) && update.update_job &&
        !update.update_declined)
        state.phase = Phase::Update;
    // While the crash dialog is up the page under it sees no pointer: nothing under the veil
    // takes a click.
    const bool veiled =
        (state.phase == Phase::SignIn || state.phase == Phase::Home) && state.link.pending_crash;
    ImGuiIO& io = ImGui::GetIO();
    const ImVec2 pointer = io.MousePos;
    if (veiled) io.MousePos = {-FLT_MAX, -FLT_MAX};
    switch (state.phase) {
        case Phase::Splash:
            splash(state, ctx, screen, s, elapsed, preparing, progress);
            break;
        case Phase::SignIn:
            sign_in_screen(state, ctx, screen, s, now);
            break;
        case Phase::Home:
            launcher_screen(state, ctx, screen, s, now);
            break;
        case Phase::Update:
            if (!update.update_job) {
                state.phase = Phase::SignIn;
                break;
            }
            {
                const UpdateScreenResult chosen = update_screen(update, ctx, screen, s, now);
                if (chosen.quit_requested) state.quit_requested = true;
                if (chosen.play_requested) {
                    state.play_requested = true;
                    state.phase = Phase::Done;
                    state.menu_open = false;
                }
            }
            break;
        case Phase::Done:
            break;
    }
    io.MousePos = pointer;
    if ((state.phase == Phase::SignIn || state.phase == Phase::Home) && state.link.pending_crash)
        crash_dialog(state, ctx, screen, s);
    paint_toast(state, ctx, screen, s, now);
    return true;
}

}  // namespace mf::launcher
