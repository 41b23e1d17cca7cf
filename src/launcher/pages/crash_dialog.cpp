// The crash report's dialog: what happened last time, what a report holds, the send and the
// player's standing choices (always send, attach the account), over the sign-in and home pages.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/log.h"
#include "diag/crash_body.h"
#include "diag/crash_record.h"
#include "diag/settings.h"
#include "launcher/controller.h"
#include "launcher/look/widgets.h"
#include "launcher/pages/home.h"
#include "launcher/service/messages.h"
#include "launcher/service/session.h"
#include "ui/menus/brand.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/painter.h"
#include "ui/toolkit/text.h"
#include "ui/toolkit/text_rows.h"

namespace mf::launcher {
namespace {

constexpr ui::Rgba kCrashRed = kRainbow[0];
constexpr ui::Rgba kCrashGreen = kRainbow[3];
constexpr size_t kSummaryChars = 420;

void close_dialog(LauncherState& state) {
    state.link.pending_crash.reset();
    diag::discard_pending_report();
}

struct OptionRow {
    const char* key;
    bool diag::Diagnostics::*flag;
};

}  // namespace

std::string crash_summary_text(std::string_view summary) {
    size_t chars = 0;
    for (size_t i = 0; i < summary.size(); ++i) {
        // Count scalar values: every byte but a continuation byte starts one.
        if ((static_cast<unsigned char>(summary[i]) & 0xC0) == 0x80) continue;
        if (chars == kSummaryChars) return std::string(summary.substr(0, i)) + "\xE2\x80\xA6";
        ++chars;
    }
    return std::string(summary);
}

bool account_attachable(const LauncherState& state) {
    return signed_in(state);
}

void submit_crash_report(LauncherState& state) {
    if (!state.link.pending_crash || state.link.crash_sending) return;
    const bool tied = state.link.diagnostics.attach_account && account_attachable(state);
    state.link.link.crash_report(diag::crash_report_body(*state.link.pending_crash, tied),
                                 tied ? state.link.account.token : std::nullopt);
    state.link.crash_sending = true;
}

void open_logs_folder() {
    auto dir = brand_data_dir();
    if (!dir) return;
    std::error_code ec;
    std::filesystem::create_directories(*dir / "logs", ec);
    if (auto opened = open_path(*dir / "logs"); !opened) base::log("Tovalin: {}", opened.error());
}

void crash_dialog(LauncherState& state, ui::UiContext& ctx, const ui::Rect& screen, float s) {
    if (!state.link.pending_crash) return;
    const diag::Record report = *state.link.pending_crash;
    const ui::Painter p = ui::Painter::root(ctx);
    p.fill_rect(screen, ui::Radii::all(0), ui::at_alpha(6, 10, 40, 153));
    const float D = std::min(screen.width() - 60 * s, 700 * s);
    const float C = D - 60 * s;
    const float left = screen.center().x - D / 2;
    const float x = left + 30 * s;

    const ui::Font title_font = display_font(28 * s);
    const std::string title = ui::translate("launcher.crash.title");
    const ui::Font kind_font = strong_font(15 * s);
    const std::string kind = crash_kind_label(report.kind);
    const ui::Font mono{ui::Family::Monospace, 12 * s};
    const std::string summary = crash_summary_text(report.summary);
    const ui::Font meta_font = body_font(12 * s);
    const std::string meta = ui::tr_args(
        "launcher.crash.meta", {{"version", report.version}, {"code", report.code_name.value_or("-")}});
    const ui::Font privacy_font = body_font(13 * s);
    const std::string privacy = ui::translate("launcher.crash.privacy");
    std::vector<OptionRow> rows = {{"launcher.crash.always", &diag::Diagnostics::auto_send}};
    if (account_attachable(state))
        rows.push_back({"launcher.crash.attach", &diag::Diagnostics::attach_account});

    const float title_h = ui::text_size(ctx, title_font, title, C - 50 * s).y;
    const float summary_h = ui::text_size(ctx, mono, summary, C - 24 * s).y + 20 * s;
    const float meta_h = ui::text_size(ctx, meta_font, meta).y;
    const float privacy_h = ui::text_size(ctx, privacy_font, privacy, C).y;
    std::vector<ui::LauncherMessageItem> labels;
    for (const OptionRow& row : rows)
        labels.push_back({row.key, state.link.diagnostics.*row.flag});
    const std::vector<ui::TextRow> label_rows = ui::launcher_message_rows(labels, s, C);
    std::vector<float> row_h;
    for (const ui::TextRow& row : label_rows)
        row_h.push_back(std::max(24 * s, ui::text_row_size(ctx, row).y));
    float total =
        26 * s + title_h + 12 * s + 30 * s + 12 * s + summary_h + 12 * s + meta_h + 12 * s + privacy_h;
    for (float h : row_h)
        total += 8 * s + h;
    total += 12 * s + 54 * s + 26 * s;
    const float height = std::min(total, screen.height() - 20 * s);
    const ui::Rect card = ui::Rect::from_size(left, screen.center().y - height / 2, D, height);
    paint_panel(p, card, s);
    const ui::Painter inside = p.with_clip(card.intersect(p.clip()));

    float y = card.y0 + 26 * s;
    inside.text({x, y}, title_font, kCream, title, C - 50 * s);
    y += title_h + 12 * s;
    const ImVec2 kind_size = ui::text_size(ctx, kind_font, kind);
    inside.fill_rect(ui::Rect::from_size(x, y, kind_size.x + 24 * s, 30 * s), ui::Radii::all(15 * s),
                     kCrashRed);
    inside.text({x + 12 * s, y + 15 * s - kind_size.y / 2}, kind_font, kNavy, kind);
    y += 30 * s + 12 * s;
    const ui::Rect panel = ui::Rect::from_size(x, y, C, summary_h);
    inside.fill_rect(panel, ui::Radii::all(10 * s), kNavy);
    inside.stroke_rect(panel, ui::Radii::all(10 * s), 1.5f * s, kEdge, ui::StrokeSide::Middle);
    inside.text({x + 12 * s, y + 10 * s}, mono, kCream, summary, C - 24 * s);
    y += summary_h + 12 * s;
    inside.text({x, y}, meta_font, kMist, meta);
    y += meta_h + 12 * s;
    inside.text({x, y}, privacy_font, kMist, privacy, C);
    y += privacy_h;
    bool write = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        y += 8 * s;
        bool& flag = state.link.diagnostics.*rows[i].flag;
        const ui::Rect area = ui::Rect::from_size(x, y, C, row_h[i]);
        const ui::Response r =
            ui::hot_response(ctx, area, ui::id_with(ui::make_id("tovalin.crash.box"), rows[i].key), true)
                .response;
        if (r.clicked) {
            flag = !flag;
            write = true;
        }
        const ui::Rect box = ui::Rect::from_size(x, y, 24 * s, 24 * s);
        inside.fill_rect(box, ui::Radii::all(6 * s), flag ? kCrashGreen : kNavy);
        inside.stroke_rect(box, ui::Radii::all(6 * s), 2 * s, r.hovered ? kCream : kSky,
                           ui::StrokeSide::Middle);
        if (flag) {
            const ImVec2 c = box.center();
            inside.segment({c.x - 6 * s, c.y}, {c.x - 2 * s, c.y + 5 * s}, 3 * s, kNavy);
            inside.segment({c.x - 2 * s, c.y + 5 * s}, {c.x + 7 * s, c.y - 6 * s}, 3 * s, kNavy);
        }
        // Drawn as laid out before a click on it this frame; the next frame shows the new state.
        const ui::TextRow& label = label_rows[i];
        const float label_h = ui::text_row_size(ctx, label).y;
        const float label_y = label_h < 24 * s ? box.center().y - label_h / 2 : y;
        ui::paint_text_row(inside, {x + 36 * s, label_y}, label);
        y += row_h[i];
    }
    if (write) {
        if (auto written = diag::write_diagnostics_settings(state.link.diagnostics); !written)
            base::log("Tovalin: {}", written.error().chain());
    }

    const float button_y = std::min(y + 12 * s, card.y1 - 26 * s - 54 * s);
    const float w = (C - 24 * s) / 3;
    if (launcher_button(ctx, ui::Rect::from_size(x, button_y, w, 50 * s),
                        ui::translate("launcher.crash.open_log"), ButtonStyle::Dark, true, s)
            .clicked) {
        std::error_code ec;
        if (report.log && std::filesystem::exists(*report.log, ec)) {
            if (auto opened = open_path(std::filesystem::absolute(*report.log, ec)); !opened)
                base::log("Tovalin: {}", opened.error());
        } else {
            open_logs_folder();
        }
    }
    const bool sent = state.crash_sent == true;
    const bool sending = state.link.crash_sending;
    const char* send_key = sent      ? "launcher.crash.sent_short"
                           : sending ? "launcher.crash.sending"
                                     : "launcher.crash.send";
    if (launcher_button(ctx, ui::Rect::from_size(x + w + 12 * s, button_y, w, 50 * s),
                        ui::translate(send_key), ButtonStyle::Blue, !sent && !sending, s)
            .clicked)
        submit_crash_report(state);
    bool close = launcher_button(ctx, ui::Rect::from_size(x + 2 * (w + 12 * s), button_y, w, 50 * s),
                                 ui::translate("launcher.crash.close"), ButtonStyle::Orange, true, s)
                     .clicked;

    const ui::Rect cross = ui::Rect::from_size(card.x1 - 16 * s - 38 * s, card.y0 + 16 * s, 38 * s, 38 * s);
    const ui::Response x_button =
        ui::hot_response(ctx, cross, ui::make_id("tovalin.crash.close"), true).response;
    p.fill_rect(cross, ui::Radii::all(10 * s), x_button.hovered ? kCrashRed : kIndigo);
    const ui::Font cross_font = display_font(30 * s);
    const ImVec2 cross_size = ui::text_size(ctx, cross_font, "\xC3\x97");
    p.text({cross.center().x - cross_size.x / 2, cross.center().y - cross_size.y / 2}, cross_font, kCream,
           "\xC3\x97");
    if (x_button.clicked) close = true;
    if (close) close_dialog(state);
}

}  // namespace mf::launcher
