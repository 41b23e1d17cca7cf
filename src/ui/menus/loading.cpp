// The loading screen: backdrop, bouncing ranger medallion, caption and title, the 24-cell
// progress bar, the stage line and the rotating tip card.
#include <algorithm>
#include <cmath>

#include "ui/menus/menus.h"
#include "ui/menus/pieces.h"
#include "ui/pictures/menu_art.h"
#include "ui/toolkit/text.h"

namespace mf::ui {
namespace {

// The title shortened with "…" until it fits `width`.
std::string fitted_title(const UiContext& ctx, std::string_view title, Font font, float width) {
    if (text_fits_width(ctx, title, font, width)) return std::string(title);
    std::vector<size_t> bounds;
    for (size_t i = 0; i < title.size(); ++i)
        if ((uint8_t(title[i]) & 0xC0) != 0x80) bounds.push_back(i);
    for (size_t n = bounds.size(); n-- > 0;) {
        const std::string candidate = std::string(title.substr(0, bounds[n])) + "…";
        if (text_fits_width(ctx, candidate, font, width)) return candidate;
    }
    return "…";
}

}  // namespace

std::string loading_stage_text(std::string_view stage, uint64_t done, uint64_t total) {
    return tr_args("menu.load.stage." + std::string(stage),
                   {{"done", std::to_string(done)}, {"total", std::to_string(total)}});
}

int tip_number(uint64_t tip_seed, double elapsed) {
    return int((uint64_t(std::floor(std::max(elapsed, 0.0) / 7.0)) + tip_seed) % 10) + 1;
}

float tip_opacity(double elapsed) {
    const double p = elapsed - 7.0 * std::floor(elapsed / 7.0);
    return float(std::clamp(std::min(p / 0.35, (7.0 - p) / 0.35), 0.0, 1.0));
}

void loading_screen(UiContext& ctx, const Rect& S, const LoadingView& view) {
    const double t = ctx.time;
    const float opacity = view.opacity == view.opacity ? std::clamp(view.opacity, 0.0f, 1.0f) : 1.0f;
    const Painter p = Painter::root(ctx).with_clip(S).with_opacity(opacity);
    const float u = menu_scale(S.width(), S.height());
    const float cx = S.center().x;
    title_background(p, S, menu_art(ctx)->bg_play, t, u, 0.55f);

    const float W = std::min(S.width() - 120 * u, 760 * u);
    const Rect card = Rect::from_size(cx - W / 2, S.y1 - 36 * u - 112 * u, W, 112 * u);
    const float C = S.y0 + std::max(card.y0 - S.y0 - 330 * u, 0.0f) / 2;

    // Medallion.
    const float b = float(std::abs(std::sin(2.4 * t))) * 10 * u;
    const Rect medal = Rect::centered({cx, C + 48 * u - b}, 92 * u, 92 * u);
    const Radii r14 = Radii::all(14 * u);
    p.fill_rect(medal.moved(0, 4 * u), r14, {3, 5, 20, 127});
    paint_image_rect(p, loading_ranger(ctx), medal, 14 * u, kWhite);
    p.stroke_rect(medal, r14, 3.5f * u, kNavy, StrokeSide::Inside);
    p.fill_rect(Rect::centered({cx, C + 100 * u}, (46 - 1.4f * b / u) * u, 6 * u), Radii::all(3 * u),
                {3, 4, 18, 114});

    // Caption and title.
    const Font cap = fit_font_to_width(ctx, view.caption, {Family::TovalinStrong, std::max(17 * u, 8.0f)}, W);
    outlined_text(p, {cx, C + 126 * u}, {1, 1}, view.caption, cap, kSky, 0.6f * u);
    const Font tf = fit_font_to_width(ctx, view.title, {Family::TovalinDisplay, std::max(58 * u, 8.0f)}, W);
    outlined_text(p, {cx, C + 172 * u}, {1, 1}, fitted_title(ctx, view.title, tf, W), tf, kCream, u);

    // Progress bar.
    const float y = C + 238 * u;
    const float N = std::min((W - 23 * 4 * u) / 24, 30 * u);
    const float L = 24 * N + 92 * u;
    const float x0 = cx - (L + 74 * u) / 2;
    const Rect frame{x0 - 8 * u, y - N / 2 - 8 * u, x0 - 8 * u + L + 16 * u, y - N / 2 - 8 * u + N + 16 * u};
    const Radii r12 = Radii::all(12 * u);
    p.fill_rect(frame.moved(0, 5 * u), r12, {3, 5, 20, 127});
    p.fill_rect(frame, r12, {10, 17, 59, 234});
    p.stroke_rect(frame, r12, 3 * u, kNavy, StrokeSide::Inside);
    const float progress = view.progress == view.progress ? std::clamp(view.progress, 0.0f, 1.0f) : 0.0f;
    const float f = std::min(progress * 24, 24.0f);
    for (int i = 0; i < 24; ++i) {
        const Rect cell = Rect::from_size(x0 + float(i) * (N + 4 * u), y - N / 2, N, N);
        p.fill_rect(cell, Radii::all(4 * u), {4, 7, 28, 178});
        const float r = std::clamp(f - float(i), 0.0f, 1.0f);
        if (r <= 0) continue;
        const Painter cp = Painter::root(ctx).with_clip(S).with_opacity(
            std::clamp(std::max(r, 0.35f) * opacity, 0.0f, 1.0f));
        const Rect lifted = cell.moved(0, -1.6f * N * std::pow(1 - r, 3.0f));
        cp.fill_rect(lifted, Radii::all(4 * u), kEmbers[size_t(i % 7)]);
        cp.fill_rect({lifted.x0, lifted.y0, lifted.x1, lifted.y0 + 0.32f * N}, Radii::all(4 * u),
                     {63, 63, 63, 63});
        cp.stroke_rect(lifted, Radii::all(4 * u), 2 * u, kNavy, StrokeSide::Inside);
    }
    outlined_text(p, {frame.x1 + 14 * u, y}, {0, 1}, std::to_string(int(std::floor(progress * 100))) + " %",
                  {Family::TovalinDisplay, std::max(26 * u, 8.0f)}, kCream, u);
    anchored_text(p, {cx, frame.y1 + 28 * u}, {1, 1}, view.stage,
                  {Family::TovalinStrong, std::max(16 * u, 8.0f)}, kCream, W);

    // Tip card.
    menu_panel(p, card, u);
    rainbow_band(p, {card.x0 + 18 * u, card.y0, card.x1 - 18 * u, card.y0 + 4 * u});
    const Rect K = badge(p, {card.x0 + 22 * u, card.y0 + 18 * u}, {0, 0}, translate("menu.load.tip"),
                         opaque(136, 242, 3), kNavy, u);
    const int k = tip_number(view.tip_seed, view.elapsed);
    const Painter tp = p.with_opacity(tip_opacity(view.elapsed));
    const float tx = K.x1 + 16 * u;
    fit_text_in_box(tp, {tx, card.y0 + 19 * u}, translate("menu.load.tip." + std::to_string(k)),
                    {Family::TovalinStrong, std::max(17 * u, 8.0f)}, kCream, card.x1 - 22 * u - tx,
                    card.height() - 36 * u);
    const std::string count = tr_args("menu.load.tip_count", {{"n", std::to_string(k)}, {"total", "10"}});
    const Font cf{Family::TovalinBody, std::max(12 * u, 8.0f)};
    tp.text(align_rect({K.center().x, card.y1 - 18 * u}, {1, 2}, text_size(ctx, cf, count)).min(), cf, kMist,
            count);
}

}  // namespace mf::ui
