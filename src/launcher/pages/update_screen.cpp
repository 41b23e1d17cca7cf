#include "launcher/pages/update_screen.h"

#include <algorithm>
#include <cmath>

#include "launcher/look/widgets.h"
#include "launcher/pages/home.h"
#include "launcher/service/messages.h"
#include "launcher/update/version.h"
#include "ui/pictures/brand_mark.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/painter.h"
#include "ui/toolkit/text.h"

namespace mf::launcher {
namespace {

constexpr ui::Rgba kRed = kRainbow[0];
constexpr ui::Rgba kYellow = kRainbow[2];

}  // namespace

bool update_screen_wanted(const UpdateState& state) {
    return state.update_job.has_value() && !state.update_declined;
}

float update_bar_fill(const ProgressView& view) {
    float f = 1.0f;
    if (std::holds_alternative<Downloading>(view.stage) || std::holds_alternative<Failed>(view.stage))
        f = float(double(view.downloaded) / double(std::max<uint64_t>(view.total, 1)));
    return std::clamp(f, 0.02f, 1.0f);
}

UpdateScreenResult update_screen(UpdateState& state, ui::UiContext& ctx, const ui::Rect& screen, float s,
                                 double now, const ProcessStarter& start) {
    UpdateScreenResult result;
    if (!state.update_job) return result;
    const ProgressView view = read_progress(*state.update_job->progress);
    const Manifest& m = state.update_job->manifest;
    const ui::Painter p = ui::Painter::root(ctx);
    const float cx = screen.center().x;
    // The page lies over the launcher's backdrop, which the controller has painted.

    // Logo, then the card below it.
    const float logo_h = std::min(0.22f * screen.height(), 180 * s);
    float logo_bottom = screen.y0 + 18 * s + logo_h;
    if (auto logo = brand_texture(ctx, "tovalin-logo", ui::brand_png("tovalin-logo"));
        logo && logo->height > 0) {
        const float logo_w = logo_h * float(logo->width) / float(logo->height);
        if (auto covered = brand_logo(
                p, ui::Rect::from_size(cx - logo_w / 2, screen.y0 + 18 * s, logo_w, logo_h), ui::kWhite))
            logo_bottom = covered->y1;
    }
    const ui::Rect card{cx - 320 * s, logo_bottom + 18 * s, cx + 320 * s, screen.y1 - 90 * s};
    paint_panel(p, card, s);
    const float left = card.x0 + 34 * s;
    const float width = 640 * s - 68 * s;

    const bool failed = std::holds_alternative<Failed>(view.stage);
    const char* title = std::holds_alternative<Ready>(view.stage) ? "launcher.update.ready"
                        : failed                                  ? "launcher.update.paused"
                                                                  : "launcher.update.title";
    float y = card.y0 + 26 * s;
    p.text({left, y}, display_font(30 * s), kCream, ui::translate(title));
    y += 42 * s;
    p.text({left, y}, body_font(14 * s), kMist,
           ui::tr_args("launcher.update.version", {{"version", m.version}, {"current", kReleaseVersion}}));
    y += 30 * s;

    const ui::Rect bar = ui::Rect::from_size(left, y, width, 18 * s);
    const ui::Radii round9 = ui::Radii::all(9 * s);
    p.fill_rect(bar, round9, ui::at_alpha(6, 10, 40, 204));
    const float k = std::clamp(0.15f * float(std::sin(3.0 * now)) + 0.15f, 0.0f, 1.0f);
    const ui::Rgba ember =
        ui::opaque(254, uint8_t(std::lround(117 + 46 * k)), uint8_t(std::lround(27 + 27 * k)));
    p.fill_rect(ui::Rect::from_size(bar.x0, bar.y0, width * update_bar_fill(view), bar.height()), round9,
                failed ? kRed : ember);
    p.stroke_rect(bar, round9, 2 * s, kNavy, ui::StrokeSide::Middle);

    const StatusLine status = update_status_line(view, m, state.restart_error);
    const ui::Font strong = strong_font(14 * s);
    y = bar.y0 + 28 * s;
    p.text({left, y}, strong, status.failed ? kRed : kSky, status.text, width);
    y += ui::text_size(ctx, strong, status.text, width).y + 18 * s;

    p.text({left, y}, display_font(20 * s), kYellow,
           ui::tr_args("launcher.update.notes", {{"version", m.version}}));
    draw_notes(p, m.notes, left, y + 30 * s, width, card.y1 - 80 * s, s);

    const float button_w = (width - 12 * s) / 2;
    const float button_y = card.y1 - 66 * s;
    if (failed && launcher_button(ctx, ui::Rect::from_size(left, button_y, button_w, 48 * s),
                                  ui::translate("launcher.retry"), ButtonStyle::Blue, true, s)
                      .clicked) {
        // A new job resumes from the partial file the failed one left.
        Manifest again = m;
        state.update_job = state.start_download ? state.start_download(std::move(again))
                                                : start_update_download(std::move(again));
        state.restart_at.reset();
    }
    if (launcher_button(ctx, ui::Rect::from_size(left + button_w + 12 * s, button_y, button_w, 48 * s),
                        ui::translate("launcher.play_offline"), ButtonStyle::Dark, true, s)
            .clicked) {
        state.update_declined = true;
        result.play_requested = true;
    }
    if (quit_button(ctx, screen, s)) result.quit_requested = true;
    paint_corner_label(p, screen, s, "Tovalin v" + std::string(kReleaseVersion), false,
                       ui::at_alpha(11, 18, 64, 178));

    if (!state.update_declined && update_restart_step(state, now, start)) result.quit_requested = true;
    return result;
}

}  // namespace mf::launcher
