#include "ui/hud/hud.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "ui/root.h"
#include "ui/toolkit/text.h"

namespace mf::ui {
namespace {

const Stroke kEdge{kHudEdgeWidth, kHudEdgeColor};

Font body_font(float k, float s) {
    return hud_font(Family::MorrowfenBody, k, s);
}

float wave(double now, double speed) {
    return float(0.5 + 0.5 * std::sin(speed * now));
}

// Every channel, alpha included, times f (unclamped above by the caller's values).
Rgba times(Rgba c, float f) {
    auto m = [f](uint8_t v) { return uint8_t(std::clamp(std::lround(v * f), 0l, 255l)); };
    return {m(c.r), m(c.g), m(c.b), m(c.a)};
}

void paint_badge(const Painter& p, const Rect& r, float s, bool dreamer) {
    paint_chamfered_rect(p, Rect::from_size(r.x0 + 22 * s, r.y0 + 22 * s, 123 * s, 29 * s), 5 * s, kHudPanel,
                         kEdge);
    const ImVec2 c{r.x0 + 22 * s + 13 * s, r.y0 + 22 * s + 14.5f * s};
    const std::array<ImVec2, 4> diamond = {ImVec2{c.x, c.y - 4 * s}, ImVec2{c.x + 4 * s, c.y},
                                           ImVec2{c.x, c.y + 4 * s}, ImVec2{c.x - 4 * s, c.y}};
    p.convex(diamond, dreamer ? kHudCyan : kHudAmber);
    const std::string label = translate(dreamer ? "hud.mode.dreamer" : "hud.mode.normal");
    const Font f = body_font(13, s);
    const ImVec2 size = text_size(p.ctx(), f, label);
    p.text({c.x + 12 * s, c.y - size.y / 2}, f, kHudWhite, label);
}

void paint_key_hints(const Painter& p, const Rect& r, float s) {
    const Rect panel{r.x1 - 22 * s - 252 * s, r.y0 + 22 * s, r.x1 - 22 * s, r.y0 + 50 * s};
    paint_chamfered_rect(p, panel, 5 * s, kHudPanel, kEdge);
    const float xr = panel.x1 - 6 * s, yc = panel.center().y;
    const Font f = body_font(12, s);
    const std::array<std::pair<const char*, const char*>, 3> caps = {std::pair{"Esc", "hud.key.menu"},
                                                                     std::pair{"T", "hud.key.chat"},
                                                                     std::pair{"E", "hud.key.inventory"}};
    const std::array<float, 3> right = {xr, xr - 82 * s, xr - 151 * s};
    for (size_t i = 0; i < caps.size(); ++i) {
        const float w = hud_key_cap(p, right[i], yc, caps[i].first, s);
        const std::string label = translate(caps[i].second);
        const ImVec2 size = text_size(p.ctx(), f, label);
        p.text({right[i] - (w + 7 * s) - size.x, yc - size.y / 2}, f, kHudWhite, label);
    }
}

void paint_crosshair(const Painter& p, ImVec2 c, float s, bool targeted) {
    const std::array<ImVec2, 4> dirs = {ImVec2{1, 0}, ImVec2{0, 1}, ImVec2{-1, 0}, ImVec2{0, -1}};
    for (const ImVec2 d : dirs) {
        const ImVec2 a{c.x + d.x * 3 * s, c.y + d.y * 3 * s}, b{c.x + d.x * 7 * s, c.y + d.y * 7 * s};
        p.segment(a, b, 3 * s, {0, 0, 0, 196});
        p.segment(a, b, std::max(1.45f * s, 1.35f), targeted ? kHudAmber : kHudWhite);
    }
}

void paint_break_bar(const Painter& p, ImVec2 c, float s, float v) {
    const Rect bar = Rect::centered({c.x, c.y + 44 * s}, 78 * s, 5 * s);
    p.fill_rect(bar.shrunk(-s), Radii::all(std::round(s)), {0, 0, 0, 210});
    p.fill_rect(bar, Radii::all(1), opaque(41, 55, 58));
    p.fill_rect({bar.x0, bar.y0, bar.x0 + std::clamp(v, 0.0f, 1.0f) * 78 * s, bar.y1}, Radii::all(1),
                kHudAmber);
    for (int i = 1; i <= 8; ++i) {
        const float x = bar.x0 + bar.width() * float(i) / 9.0f;
        p.segment({x, bar.y0}, {x, bar.y1}, 1.5f, opaque(14, 23, 28));
    }
}

void paint_target(const Painter& p, const Rect& r, float s, const HudTarget& t) {
    const bool creature = t.kind == 1;
    const Font f = body_font(creature ? 14 : 12, s);
    const ImVec2 size = text_size(p.ctx(), f, t.name);
    const Rect panel = target_panel_rect(r, s, t, size.x);
    paint_chamfered_rect(p, panel, 5 * s, {10, 15, 18, 217}, kEdge);
    p.text({panel.center().x - size.x / 2, panel.y0 + 12 * s - size.y / 2}, f, kHudWhite, t.name);
    if (creature) {
        const Rect track{panel.x0 + 10 * s, panel.y1 - 11 * s, panel.x1 - 10 * s, panel.y1 - 6 * s};
        p.fill_rect(track, Radii::all(1), opaque(41, 55, 58));
        const float h = t.health == t.health ? std::clamp(t.health, 0.0f, 1.0f) : 0.0f;
        p.fill_rect({track.x0, track.y0, track.x0 + h * track.width(), track.y1}, Radii::all(1), kHudRed);
    }
}

void paint_notice(const Painter& p, const Rect& r, float s, const std::string& notice) {
    const Font f = body_font(13, s);
    const ImVec2 size = text_size(p.ctx(), f, notice);
    const Rect t = align_rect({r.center().x, r.y0 + 18 * s}, {1, 0}, size);
    p.fill_rect({t.x0 - 5 * s, t.y0 - 1.5f * s, t.x1 + 5 * s, t.y1 + 1.5f * s}, Radii::all(std::round(3 * s)),
                kHudBox);
    if (!notice.empty()) p.text(t.min(), f, kHudMuted, notice);
}

void paint_status_bars(const Painter& p, float s, const HudFrame& hud, const HotbarLayout& bar,
                       const BarTrails& trails, double now, const HudPictures& pictures) {
    const float ppp = pixels_per_point();
    const float h = snap(std::max(17 * s, 11.0f), ppp);
    const float yb = snap(bar.yt - 6 * s - h, ppp);
    const float half = (bar.width - 18 * s) / 2;
    const float k = h + 12 * s;
    const bool low = hud.health > 0.0f && hud.health < 0.3f;
    const float q = low ? wave(now, 5.2) : 0.0f;

    StatBar health;
    health.value = hud.health;
    health.trail = trails.first.trail;
    health.palette = kHealthBar;
    health.label = fmt::format("{}", std::lround(100.0f * hud.health));
    health.rise_flash = now - trails.first.last_rise < 0.35;
    if (low) health.pulse = times(kHudRed, 0.35f + 0.65f * wave(now, 5.2));
    stat_bar(p, {snap(bar.xl + 0.55f * k, ppp), yb, snap(bar.xl + half, ppp), yb + h}, s, health);

    const ImVec2 heart{bar.xl + 0.4f * k, yb + h / 2};
    const float size = k * (1 + 0.14f * q);
    if (pictures.heart && *pictures.heart) {
        const Rect sq = Rect::centered(heart, size, size);
        p.image(*pictures.heart, sq.moved(0, 2 * s), {}, {0, 0}, {1, 1}, {0, 0, 0, 110});
        p.image(*pictures.heart, sq, {}, {0, 0}, {1, 1}, kWhite);
    } else {
        pixel_icon(p, heart, 0.8f * size, kHeartIcon, opaque(196, 44, 46), opaque(240, 104, 92), ppp);
    }

    StatBar stamina;
    stamina.value = hud.stamina;
    stamina.trail = trails.second.trail;
    stamina.palette = kStaminaBar;
    Rgba bolt = opaque(246, 206, 92);
    if (trails.low) {
        const float e = float(now - trails.low_since);
        const float d = wave(e, 7.0) * (1 - std::min(0.25f * e, 0.6f));
        stamina.exhausted_tint = d;
        stamina.pulse = times(kHudAmber, 0.5f + 0.5f * d);
        bolt = mix(kHudAmber, kHudRed, d);
    }
    stat_bar(p, {snap(bar.xr - half, ppp), yb, snap(bar.xr - 0.55f * k, ppp), yb + h}, s, stamina);
    pixel_icon(p, {bar.xr - 0.4f * k, yb + h / 2}, 0.78f * k, kBoltIcon, bolt, opaque(255, 244, 190), ppp);

    if (hud.breath_shown) {
        const float hb = snap(std::max(14 * s, 10.0f), ppp);
        const float x0 = snap(bar.xl + bar.width / 2 - 85 * s + 8 * s, ppp);
        const float top = snap(bar.yt - 62 * s - hb / 2, ppp);
        StatBar breath;
        breath.value = hud.breath;
        breath.trail = hud.breath;
        breath.palette = kBreathBar;
        breath.segments = 5;
        if (hud.breath < 0.25f) breath.pulse = times(kHudRed, 0.3f + 0.7f * wave(now, 6.0));
        stat_bar(p, {x0, top, x0 + snap(170 * s - 8 * s, ppp), top + hb}, s, breath);
        pixel_icon(p, {x0 - 4 * s, bar.yt - 62 * s}, hb + 8 * s, kBubbleIcon, opaque(64, 168, 214),
                   opaque(140, 214, 240), ppp);
    }
}

void paint_hotbar(const Painter& p, float s, const HudFrame& hud, const HotbarLayout& bar,
                  const HudPictures& pictures) {
    for (size_t i = 0; i < 9; ++i) {
        const float x = bar.xl + 56 * s * float(i), y = bar.yt;
        const Rect cell = Rect::from_size(x, y, 52 * s, 50 * s);
        const bool selected = i == hud.selected;
        if (selected) {
            paint_chamfered_rect(p, cell, 6 * s, {20, 52, 58, 237}, {1.5f, kHudCyan});
            p.segment({x + 8 * s, y}, {x + 34 * s, y}, 2.0f, kHudCyan);
        } else {
            paint_chamfered_rect(p, cell, 6 * s, {11, 21, 26, 219}, kEdge);
        }
        p.text({x + 5 * s, y + 4 * s}, hud_font(Family::Monospace, 10, s, 8.0f),
               selected ? kHudCyan : kHudMuted, std::to_string(i + 1));
        if (hud.bar_items[i] == 500) continue;
        if (pictures.item_icon)
            pictures.item_icon(p, {cell.center().x + s, cell.center().y - s}, s, hud.bar_items[i],
                               hotbar_opacity(hud, i));
        const std::string count = hotbar_count_text(hud, i);
        if (count.empty()) continue;
        const Font f = hud_font(Family::Proportional, 11, s);
        const ImVec2 size = text_size(p.ctx(), f, count);
        p.text({x + 52 * s - 5 * s - size.x, y + 50 * s - 3 * s - size.y}, f, kHudWhite, count);
    }
}

}  // namespace

HotbarLayout hotbar_layout(const Rect& screen, float s) {
    HotbarLayout b;
    b.width = 9 * 56 * s - 4 * s;
    b.xl = screen.center().x - b.width / 2;
    b.xr = b.xl + b.width;
    b.yt = screen.y1 - 72 * s;
    return b;
}

float hotbar_opacity(const HudFrame& hud, size_t cell) {
    if (hud.dreamer || hud.bar_items[cell] == 0) return 1.0f;
    const auto& [item, count] = hud.pack_bar[cell];
    return item < 0 || count == 0 ? 0.4f : 1.0f;
}

std::string hotbar_count_text(const HudFrame& hud, size_t cell) {
    if (hud.bar_items[cell] == 500) return {};
    if (hud.dreamer) return "∞";
    const auto& [item, count] = hud.pack_bar[cell];
    const uint16_t c = item < 0 ? 0 : count;
    return c >= 2 ? std::to_string(c) : std::string();
}

std::optional<float> break_bar_value(const HudMining& mining) {
    if (mining.fraction) return std::clamp(*mining.fraction, 0.0f, 1.0f);
    if (!mining.value) return std::nullopt;
    const float x = -*mining.value;
    return std::clamp(x - std::trunc(x), 0.0f, 1.0f);
}

Rect target_panel_rect(const Rect& screen, float s, const HudTarget& target, float text_width) {
    const bool creature = target.kind == 1;
    const float w = std::max(text_width + 24 * s, creature ? 152 * s : 0.0f);
    const float h = creature ? 35 * s : 24 * s;
    const float top = creature ? screen.y0 + 42 * s : screen.center().y + 26 * s;
    return Rect::from_size(screen.center().x - w / 2, top, w, h);
}

void draw_hud(const Painter& p, const Rect& r, float s, const HudFrame& hud, bool chat_open,
              const HudPictures& pictures, const BarTrails& trails, double now) {
    const ImVec2 c = r.center();
    if (hud.murk) p.fill_rect(r, {}, at_alpha(28, 32, 13, 178));
    if (hud.quicksand && hud.quicksand->state != 2) {
        const QuicksandView& q = *hud.quicksand;
        if (q.head_under) {
            p.fill_rect(r, {}, at_alpha(50, 39, 25, 246));
        } else {
            const float d = q.sink;
            const float a = std::min(255.0f, 40.0f + std::min(255.0f, std::max(0.0f, 120 * d * d)));
            p.fill_rect({r.x0, r.y1 - r.height() * (0.12f + 0.55f * d), r.x1, r.y1}, {},
                        at_alpha(52, 40, 26, uint8_t(a)));
        }
    }
    hud_screen_effects(p, r, hud.darkness, hud.heat);
    paint_badge(p, r, s, hud.dreamer);
    if (hud.clock) hud_clock(p, r.x0 + 22 * s + 123 * s + 8 * s, r.y0 + 22 * s, s, *hud.clock);
    if (hud.flying)
        boxed_label(p, r.x0 + 27 * s, r.y0 + 51 * s + 7 * s, {0, 0}, translate("hud.flying"),
                    hud_font(Family::Proportional, 12, s), kHudCyan, s);
    if (!chat_open) {
        paint_key_hints(p, r, s);
        if (hud.crosshair != 2) {
            if (hud.gun) {
                hud_gun(p, r, s, *hud.gun);
            } else {
                paint_crosshair(p, c, s, hud.target.has_value());
                if (const auto v = break_bar_value(hud.mining)) paint_break_bar(p, c, s, *v);
                if (hud.target) paint_target(p, r, s, *hud.target);
                if (hud.danger && hud.health < 0.35f) {
                    const Rgba red = {49, 13, 11, 85}, none{};
                    corner_gradient_rect(p, {r.x0, r.y0, r.x0 + 70 * s, r.y1}, {red, none, none, red});
                    corner_gradient_rect(p, {r.x1 - 70 * s, r.y0, r.x1, r.y1}, {none, red, red, none});
                }
            }
        }
    }
    if (hud.notice) paint_notice(p, r, s, *hud.notice);
    const HotbarLayout bar = hotbar_layout(r, s);
    if (!hud.dreamer) paint_status_bars(p, s, hud, bar, trails, now, pictures);
    if (hud.quicksand && hud.quicksand->state != 2) quicksand_panel(p, c, s, now, *hud.quicksand);
    if (!chat_open) {
        boxed_label(p, c.x, bar.yt - 36 * s, {1, 2}, hud.held_name, body_font(13, s), kHudWhite, s);
        if (!hud.dreamer && hud.wood != 0)
            boxed_label(p, bar.xr - 5 * s, bar.yt - 36 * s, {2, 2},
                        tr_args("hud.wood", {{"n", std::to_string(hud.wood)}}),
                        hud_font(Family::Proportional, 11, s), kHudAmber, s);
        tool_hint(p, r, s, hud);
    }
    paint_hotbar(p, s, hud, bar, pictures);
}

// Readouts.

void hud_screen_effects(const Painter& p, const Rect& r, float darkness, float heat) {
    const float a = darkness == darkness ? std::clamp(darkness, 0.0f, 1.0f) : 0.0f;
    const float w = r.width(), h = r.height();
    if (a > 0.01f) {
        float m = std::min(w, h) / 2;
        if (m != m) m = w;
        const float radius = 1 - 0.7f * a;
        for (int k = 0; k <= 5; ++k) {
            const float inset = m * radius * float(k) / 6;
            const float alpha = std::clamp(70 * a * (1 - float(k) / 6), 0.0f, 255.0f);
            p.stroke_rect(r.shrunk(inset), {}, 0.05f * w, at_alpha(2, 3, 6, uint8_t(alpha)),
                          StrokeSide::Inside);
        }
        p.fill_rect(r, {}, at_alpha(2, 3, 6, uint8_t(std::min(255.0f, 235 * a * a))));
    }
    const float v = heat == heat ? std::clamp(heat, 0.0f, 1.0f) : 0.0f;
    if (v > 0.01f) {
        const float H = h * (0.6f * v + 0.12f);
        for (int i = 0; i <= 11; ++i) {
            const float alpha = std::clamp(30 * v * (float(i) / 12 + 0.35f), 0.0f, 255.0f);
            p.fill_rect({r.x0, r.y1 - (1 - float(i) / 12) * H, r.x1, r.y1}, {},
                        at_alpha(190, 46, 8, uint8_t(alpha)));
        }
    }
}

std::string clock_text(const HudClock& clock) {
    const uint16_t m = clock.minute;
    return tr_args("hud.clock", {{"day", std::to_string(clock.day)},
                                 {"time", fmt::format("{:02}:{:02}", m / 60, m % 60)}});
}

std::vector<DialRow> dial_shading(float phase, float r) {
    std::vector<DialRow> rows;
    const float c = std::cos(base::kTwoPi * phase);
    const float side = phase >= 0.5f ? 1.0f : -1.0f;
    const int n = int(std::ceil(2 * r));
    for (int j = 0; j < n; ++j) {
        const float k = float(j) + 0.5f - r;
        const float l = std::sqrt(std::max(r * r - k * k, 0.0f));
        const float xa = side * l, xb = -c * side * l;
        if (std::fabs(xa - xb) > 0.3f) rows.push_back({k, xa, xb});
    }
    return rows;
}

void hud_clock(const Painter& p, float x, float y, float s, const HudClock& clock) {
    const Rect panel = Rect::from_size(x, y, 132 * s, 29 * s);
    paint_chamfered_rect(p, panel, 5 * s, kHudPanel, kEdge);
    const std::string text = clock_text(clock);
    const Font f = body_font(13, s);
    const ImVec2 size = text_size(p.ctx(), f, text);
    p.text({x + 10 * s, panel.center().y - size.y / 2}, f, kHudWhite, text);
    const ImVec2 c{panel.x1 - 15 * s, panel.center().y};
    const float r = 7 * s;
    const bool day = clock.minute >= 360 && clock.minute <= 1199;
    p.circle(c, r, day ? opaque(170, 176, 168) : opaque(232, 230, 214));
    for (const DialRow& row : dial_shading(clock.phase, r))
        p.segment({c.x + row.xa, c.y + row.dy}, {c.x + row.xb, c.y + row.dy}, 1.1f, opaque(20, 30, 36));
    p.circle_stroke(c, r, 1.0f, kHudEdgeColor);
}

Rgba reticle_color(const std::array<float, 3>& rgb, float alpha) {
    auto byte = [](float v) { return uint8_t(v == v ? std::clamp(v * 255.0f, 0.0f, 255.0f) : 0.0f); };
    return at_alpha(byte(rgb[0]), byte(rgb[1]), byte(rgb[2]), byte(alpha));
}

void paint_reticle_shapes(const Painter& p, ImVec2 centre, float scale,
                          const std::vector<ReticlePrim>& shapes, Rgba color, bool outline) {
    auto at = [&](ImVec2 v) { return ImVec2{centre.x + v.x * scale, centre.y + v.y * scale}; };
    auto pass = [&](Rgba col, float extra_width, float extra_radius) {
        for (const ReticlePrim& sh : shapes) {
            if (sh.kind == 0)
                p.segment(at(sh.a), at(sh.b), sh.size * scale + extra_width, col);
            else if (sh.kind == 1)
                p.circle_stroke(at(sh.a), sh.size * scale, sh.width * scale + extra_width, col);
            else
                p.circle(at(sh.a), sh.size * scale + extra_radius, col);
        }
    };
    if (outline) pass({0, 0, 0, 170}, 1.6f, 0.8f);
    pass(color, 0.0f, 0.0f);
}

std::vector<ReticlePrim> scope_reticle_shape(uint8_t kind, float s) {
    auto line = [](float w, ImVec2 a, ImVec2 b) { return ReticlePrim{0, w, a, b, 0.0f}; };
    auto dot = [](float r, ImVec2 c) { return ReticlePrim{2, r, c, {}, 0.0f}; };
    std::vector<ReticlePrim> m = {line(4, {-s, 0}, {-0.45f * s, 0}), line(4, {0.45f * s, 0}, {s, 0}),
                                  line(4, {0, 0.45f * s}, {0, s})};
    if (kind == 8) {
        m.push_back(line(5, {0, 0}, {0, s}));
        m.push_back(line(1, {-0.45f * s, 0}, {0.45f * s, 0}));
    } else if (kind == 10) {
        m.push_back(line(1, {-0.45f * s, 0}, {0.45f * s, 0}));
        m.push_back(line(1, {0, 0}, {0, 0.45f * s}));
        for (int i = 1; i <= 5; ++i) {
            const float y = 0.07f * float(i) * s, h = (0.08f - 0.01f * float(i)) * s;
            m.push_back(line(1.2f, {-h, y}, {h, y}));
        }
    } else {
        m.push_back(line(4, {0, -s}, {0, -0.45f * s}));
        m.push_back(line(1, {-0.45f * s, 0}, {0.45f * s, 0}));
        m.push_back(line(1, {0, -0.45f * s}, {0, 0.45f * s}));
        for (int i = 1; i <= 4; ++i) {
            const float d = 0.09f * float(i) * s;
            for (const ImVec2 at : {ImVec2{d, 0}, ImVec2{-d, 0}, ImVec2{0, d}, ImVec2{0, -d}})
                m.push_back(dot(2, at));
        }
    }
    m.push_back(dot(1.5f, {0, 0}));
    return m;
}

uint8_t reticle_kind(std::string_view name) {
    static constexpr std::array<std::string_view, 16> kNames = {
        "",     "dot",     "circle_dot", "chevron", "mildot", "holo", "ring",    "notch",
        "post", "bracket", "ladder",     "star",    "gear",   "tdot", "diamond", "triangle"};
    for (size_t i = 1; i < kNames.size(); ++i)
        if (name == kNames[i]) return static_cast<uint8_t>(i);
    return 0;
}

void reticle_ticks(std::vector<ReticlePrim>& out, float r, float length, float width) {
    for (const ImVec2 d : {ImVec2{1, 0}, ImVec2{0, 1}, ImVec2{-1, 0}, ImVec2{0, -1}})
        out.push_back({0, width, {d.x * r, d.y * r}, {d.x * (r + length), d.y * (r + length)}, 0.0f});
}

std::vector<ReticlePrim> reticle_shape(uint8_t kind, float spread_px, float aim) {
    const float g = std::max(spread_px, 3.0f);
    std::vector<ReticlePrim> out;
    auto line = [&](float w, ImVec2 a, ImVec2 b) { out.push_back({0, w, a, b, 0.0f}); };
    auto ring = [&](float r, float w) { out.push_back({1, r, {0, 0}, {}, w}); };
    auto dot = [&](float r) { out.push_back({2, r, {0, 0}, {}, 0.0f}); };
    auto polar = [](float d, float theta) { return ImVec2{d * std::cos(theta), d * std::sin(theta)}; };
    switch (kind) {
        case 1:
            dot(2.2f);
            if (aim < 0.9f) reticle_ticks(out, g, 5, 1.4f);
            break;
        case 2:
            dot(1.8f);
            ring(g + 4, 1.5f);
            break;
        case 3:
            line(1.8f, {-7, 6}, {0, 0});
            line(1.8f, {0, 0}, {7, 6});
            reticle_ticks(out, g + 4, 4, 1.2f);
            break;
        case 4:
            reticle_ticks(out, g, 7, 1.4f);
            dot(1.2f);
            break;
        case 5: {
            const float R = 0.6f * g + 13;
            dot(1.6f);
            ring(R, 1.6f);
            for (int k = 0; k < 4; ++k)
                line(1.6f, polar(R, k * base::kHalfPi), polar(R + 5, k * base::kHalfPi));
            break;
        }
        case 6: {
            const float R = std::max(g, 12.0f), span = base::kHalfPi - 0.5f;
            for (int q = 0; q < 4; ++q) {
                const float start = q * base::kHalfPi + 0.25f;
                for (int j = 0; j < 6; ++j)
                    line(1.6f, polar(R, start + j * span / 6), polar(R, start + (j + 1) * span / 6));
            }
            dot(1.5f);
            break;
        }
        case 7: {
            const float u = 0.4f * g + 6;
            line(2.0f, {-u - 6, 4}, {-u, 4});
            line(2.0f, {-u, 4}, {-u, -2});
            line(2.0f, {u, 4}, {u, -2});
            line(2.0f, {u, 4}, {u + 6, 4});
            line(2.4f, {0, 0}, {0, 10});
            break;
        }
        case 8:
            line(2.6f, {0, 0}, {0, 14});
            line(1.6f, {-g - 10, 0}, {-g, 0});
            line(1.6f, {g, 0}, {g + 10, 0});
            break;
        case 9: {
            const float G = g + 4;
            for (const ImVec2 c : {ImVec2{-1, -1}, ImVec2{1, -1}, ImVec2{1, 1}, ImVec2{-1, 1}}) {
                line(1.6f, {c.x * G, c.y * G}, {c.x * (G - 5), c.y * G});
                line(1.6f, {c.x * G, c.y * G}, {c.x * G, c.y * (G - 5)});
            }
            dot(1.4f);
            break;
        }
        case 10:
            line(1.4f, {0, -6}, {0, 38});
            for (int k = 0; k < 4; ++k) {
                const float h = 10 - 1.5f * k;
                line(1.6f, {-h, 12.0f * k}, {h, 12.0f * k});
            }
            reticle_ticks(out, g + 12, 4, 1.2f);
            break;
        case 11:
            for (int k = 0; k < 5; ++k) {
                const float theta = base::kTwoPi * k / 5 - base::kHalfPi;
                line(1.6f, polar(g + 2, theta), polar(g + 9, theta));
            }
            dot(1.8f);
            break;
        case 12:
            ring(g + 6, 1.4f);
            for (int k = 0; k < 8; ++k) {
                const float theta = base::kTwoPi * k / 8;
                line(2.6f, polar(g + 6, theta), polar(g + 9.5f, theta));
            }
            dot(1.6f);
            break;
        case 13:
            dot(1.8f);
            line(1.6f, {-g - 9, 0}, {-g, 0});
            line(1.6f, {g, 0}, {g + 9, 0});
            line(1.6f, {0, g}, {0, g + 9});
            break;
        case 14: {
            const float D = g + 5;
            const ImVec2 c[4] = {{0, -D}, {D, 0}, {0, D}, {-D, 0}};
            for (int k = 0; k < 4; ++k)
                line(1.5f, c[k], c[(k + 1) % 4]);
            dot(1.4f);
            break;
        }
        case 15: {
            const float R = g + 6;
            for (int k = 0; k < 3; ++k) {
                const float theta = base::kTwoPi * k / 3 - base::kHalfPi;
                line(1.5f, polar(R, theta), polar(R, theta + base::kTwoPi / 3));
            }
            dot(1.4f);
            break;
        }
        default:
            reticle_ticks(out, g, 6, 1.6f);
            break;
    }
    return out;
}

void hud_gun(const Painter& p, const Rect& r, float s, const HudGun& gun) {
    const ImVec2 c = r.center();
    const float h = r.height();
    if (gun.scoped == 1 && gun.aim > 0.8f) {
        const float b = std::clamp((gun.aim - 0.8f) / 0.2f, 0.0f, 1.0f);
        const Rgba k = {0, 0, 0, uint8_t(std::lround(255 * b))};
        const float rs = 0.46f * h;
        p.fill_rect({r.x0, r.y0, c.x - rs, r.y1}, {}, k);
        p.fill_rect({c.x + rs, r.y0, r.x1, r.y1}, {}, k);
        p.fill_rect({c.x - rs, r.y0, c.x + rs, c.y - rs}, {}, k);
        p.fill_rect({c.x - rs, c.y + rs, c.x + rs, r.y1}, {}, k);
        p.circle_stroke(c, rs + 0.225f * rs - 1, 0.45f * rs, k);
        p.circle_stroke(c, rs - 6 * s, 12 * s, at_alpha(0, 0, 0, uint8_t(std::lround(110 * b))));
        p.circle(c, rs, at_alpha(40, 70, 60, uint8_t(std::min(255.0f, 14 * b))));
        paint_reticle_shapes(p, c, 1.0f, scope_reticle_shape(gun.reticle, rs),
                             reticle_color(gun.reticle_rgb, b), false);
    } else {
        const float spread = h * std::tan(gun.spread) / std::tan(gun.fov / 2) * 0.5f / std::max(s, 0.1f);
        paint_reticle_shapes(p, c, s, reticle_shape(gun.reticle, spread, gun.aim),
                             reticle_color(gun.reticle_rgb, 0.95f), true);
    }
    if (gun.hit > 0) {
        const Rgba m = at_alpha(255, 236, 220, uint8_t(std::min(gun.hit / 0.22f, 1.0f) * 230));
        for (const ImVec2 d : {ImVec2{1, 1}, ImVec2{-1, 1}, ImVec2{1, -1}, ImVec2{-1, -1}})
            p.segment({c.x + d.x * 6 * s, c.y + d.y * 6 * s}, {c.x + d.x * 12 * s, c.y + d.y * 12 * s}, 2 * s,
                      m);
    }
    std::optional<std::pair<float, Rgba>> fill;
    if (gun.reloading == 1)
        fill = {std::clamp(gun.reload, 0.0f, 1.0f), kHudAmber};
    else if (gun.cooldown > 0)
        fill = {std::clamp(1 - gun.cooldown, 0.0f, 1.0f), kHudMuted};
    else if (gun.charging == 1 && gun.charge > 0 && gun.charge < 1)
        fill = {gun.charge, kHudWhite};
    if (fill) {
        const Rect track = Rect::centered({c.x, c.y + 40 * s}, 64 * s, 4 * s);
        p.fill_rect(track.shrunk(-s), Radii::all(std::round(s)), {0, 0, 0, 190});
        p.fill_rect({track.x0, track.y0, track.x0 + fill->first * 64 * s, track.y1},
                    Radii::all(std::round(s)), fill->second);
    }
    const Rect panel{r.x1 - 18 * s - 190 * s, r.y1 - 112 * s - 74 * s, r.x1 - 18 * s, r.y1 - 112 * s};
    paint_chamfered_rect(p, panel, 5 * s, kHudPanel, kEdge);
    p.text({panel.x0 + 12 * s, panel.y0 + 8 * s}, body_font(12, s), kHudMuted, gun.gun_name);
    const std::string rounds = std::to_string(gun.rounds);
    const Font big = body_font(26, s);
    p.text({panel.x0 + 12 * s, panel.y0 + 25 * s}, big, 4 * gun.rounds > gun.capacity ? kHudWhite : kHudRed,
           rounds);
    const std::string detail =
        fmt::format("/ {}{}   {} {}", gun.capacity, gun.loaded > gun.capacity ? "+1" : "",
                    gun.reserve_finite == 0 ? std::string("∞") : std::to_string(gun.reserve), gun.ammo_name);
    p.text({panel.x0 + 12 * s + text_size(p.ctx(), big, rounds).x + 6 * s, panel.y0 + 37 * s},
           body_font(11, s), kHudMuted, detail);
    static constexpr std::array<const char*, 7> modes = {"semi", "auto",  "burst", "pump",
                                                         "bolt", "lever", "single"};
    std::string mode = translate(fmt::format("hud.gun.mode.{}", modes[std::min<size_t>(gun.mode, 6)]));
    if (gun.modes >= 2) mode += " [B]";
    const Font small = body_font(11, s);
    const ImVec2 ms = text_size(p.ctx(), small, mode);
    p.text({panel.x1 - 12 * s - ms.x, panel.y0 + 8 * s}, small, kHudAmber, mode);
    if (gun.rounds == 0) {
        const std::string reload = translate("hud.gun.reload");
        const ImVec2 rs = text_size(p.ctx(), small, reload);
        p.text({panel.x1 - 12 * s - rs.x, panel.y1 - 8 * s - rs.y}, small, kHudAmber, reload);
    }
}

// Quicksand.

std::string quicksand_key_text(uint8_t key) {
    switch (key) {
        case 0:
            return "↑  Z";
        case 1:
            return "←  Q";
        case 2:
            return "↓  S";
        case 3:
            return "→  D";
        default:
            return translate("hud.key.space");
    }
}

void quicksand_panel(const Painter& p, ImVec2 c, float s, double now, const QuicksandView& q) {
    const float yk = c.y - 120 * s;
    const bool tired = q.exhausted();
    boxed_label(p, c.x, yk - 74 * s, {1, 2},
                translate(q.head_under ? "hud.quicksand.suffocating" : "hud.quicksand.title"),
                body_font(17, s), q.head_under ? kHudRed : kHudAmber, s);
    if (q.key != 255) {
        const float dx = q.sink_rate < -0.2f ? q.sink_rate * 5 * s * float(std::sin(-60.0 * now)) : 0.0f;
        const Rect b = Rect::centered({c.x + dx, yk}, q.key == 4 ? 170 * s : 104 * s, 70 * s);
        Rgba body = {34, 28, 21, 240}, rim = kHudAmber;
        if (tired) {
            body = {24, 22, 20, 200};
            rim = kHudMuted;
        } else if (q.sink_rate > 0.2f) {
            rim = opaque(140, 214, 118);
        } else if (q.sink_rate < -0.2f) {
            rim = kHudRed;
        }
        p.fill_rect(b.shrunk(-4 * s), Radii::all(std::round(9 * s)), {9, 14, 16, 225});
        p.fill_rect(b, Radii::all(std::round(8 * s)), body);
        p.stroke_rect(b, Radii::all(std::round(8 * s)), 3 * s, rim, StrokeSide::Outside);
        const std::string key = quicksand_key_text(q.key);
        const Font f = body_font(30, s);
        const ImVec2 size = text_size(p.ctx(), f, key);
        p.text(align_rect(b.center(), {1, 1}, size).min(), f, tired ? kHudMuted : kHudWhite, key);
        const float span = b.width() + 20 * s, w = q.pull_window * span;
        p.fill_rect({b.center().x - w / 2, b.y1 + 14 * s, b.center().x + w / 2, b.y1 + 19 * s},
                    Radii::all(std::round(2 * s)), q.pull_window < 0.3f ? kHudRed : kHudAmber);
    }
    const Rect g = Rect::centered({c.x, yk + 64 * s}, 220 * s, 14 * s);
    p.fill_rect(g.shrunk(-2 * s), Radii::all(std::round(4 * s)), {9, 14, 16, 220});
    p.fill_rect({g.x0, g.y0, g.x0 + std::clamp(q.grip, 0.0f, 1.0f) * 220 * s, g.y1},
                Radii::all(std::round(3 * s)), opaque(140, 214, 118));
    for (int k = 1; k <= 7; ++k) {
        const float x = g.x0 + float(k) * 220 * s / 8;
        p.segment({x, g.y0}, {x, g.y1}, s, opaque(14, 23, 28));
    }
    const Rect t = g.moved(0, 26 * s);
    p.fill_rect(t.shrunk(-2 * s), Radii::all(std::round(4 * s)), {9, 14, 16, 220});
    const Rgba stamina =
        tired ? times(kHudRed, 0.55f + 0.45f * float(std::fabs(std::sin(5.0 * now)))) : opaque(236, 196, 84);
    p.fill_rect({t.x0, t.y0, t.x0 + std::clamp(q.stamina, 0.0f, 1.0f) * 220 * s, t.y1},
                Radii::all(std::round(3 * s)), stamina);
    const float mx = t.x0 + q.pull_cost * 220 * s;
    p.segment({mx, t.y0 - 3 * s}, {mx, t.y1 + 3 * s}, 2 * s, kHudWhite);
    const Font label = hud_font(Family::Proportional, 12, s);
    for (const auto& [bar, key] :
         {std::pair{g, "hud.quicksand.grip"}, std::pair{t, "hud.quicksand.stamina"}}) {
        const std::string text = translate(key);
        const ImVec2 size = text_size(p.ctx(), label, text);
        p.text({bar.x0 - 6 * s - size.x, bar.center().y - size.y / 2}, label, kHudMuted, text);
    }
    const Font line = hud_font(Family::Proportional, 13, s);
    boxed_label(p, c.x, t.y1 + 8 * s, {1, 0},
                translate(tired ? "hud.quicksand.exhausted" : "hud.quicksand.pull_cost"), line,
                tired ? kHudRed : kHudMuted, s);
    if (q.head_under)
        boxed_label(p, c.x, t.y1 + 40 * s, {1, 0},
                    tr_args("hud.quicksand.breath", {{"pct", std::to_string(std::lround(100 * q.breath))}}),
                    line, kHudRed, s);
    else
        boxed_label(p, c.x, t.y1 + 40 * s, {1, 0},
                    tr_args("hud.quicksand.head_under",
                            {{"s", std::to_string(std::lround(std::ceil(q.head_under_in)))}}),
                    line, q.head_under_in < 8 ? kHudRed : kHudMuted, s);
}

// Tool hints.

std::string tool_hint_english(const HudFrame& hud) {
    static constexpr std::array<std::string_view, 20> foods = {
        "Berries",        "Fish",          "Mushroom",      "RawMutton",   "CookedMutton",
        "RawVenison",     "CookedVenison", "RawPork",       "CookedPork",  "RawBearMeat",
        "CookedBearMeat", "RawRabbit",     "CookedRabbit",  "RottenFlesh", "SpiderEye",
        "CookedFish",     "RawPoultry",    "CookedPoultry", "Bread",       "Glowcap"};
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> items = {{
        {"Lantern", "C to craft lanterns · Right click to place"},
        {"Shovel", "Hold left click to dig · Right click grass or soil to till farmland"},
        {"Pickaxe", "Hold left click on a block to mine"},
        {"Furnace", "Right click to place · Right click a furnace to cook · anything wooden burns"},
        {"Rowboat", "Right click on water to launch · Right click the boat to board"},
        {"Workbench", "Right click to place · Right click a workbench for its recipes and repairs"},
        {"DamagedRowboat", "Repair it at a workbench with 2 planks"},
        {"WheatSeeds", "Right click farmland to sow · Break tall grass and wheat for seeds"},
        {"Wheat", "Bake wheat into bread in a furnace"},
        {"Sapling", "Right click on grass or soil to plant · It grows into a tree in a few days"},
        {"Torch", "Right click a floor or a wall to place · Lights caves with its flame"},
        {"Sloop", "Right click on open water to launch · Right click the hull to board, the wheel to steer"},
        {"Cog", "Right click on open water to launch · Right click the hull to board, the wheel to steer"},
        {"Galleon",
         "Right click on open water to launch · Right click the hull to board, the wheel to steer"},
        {"", ""},
    }};
    const uint16_t held = hud.bar_items[std::min<size_t>(hud.selected, 8)];
    const std::string_view name = hud.held_slot;
    const bool block = hud.target && hud.target->kind == 0;
    if (hud.swimming)
        return "Space to surface · Ctrl to dive · Hold Space and swim toward the bank to climb out";
    if (block && hud.dreamer) return "Click to break · Right click with a block to place";
    if (block) return "Hold left click to mine · The right tool breaks blocks faster";
    const bool melee = name == "Sword" || name == "Hatchet" || name == "Warhammer" || name == "Spear" ||
                       (hud.held_rig && *hud.held_rig != "bow");
    if (melee) return "Left click to strike · Right click to guard";
    if (hud.rowing) return "W/S to row · A/D to turn · Shift to step out";
    if (name == "Bow" || (hud.held_rig && *hud.held_rig == "bow"))
        return "Hold right click to draw · Release to loose an arrow";
    if (std::find(foods.begin(), foods.end(), name) != foods.end())
        return "Right click to eat · E for inventory";
    for (const auto& [item, hint] : items)
        if (!item.empty() && item == name) return std::string(hint);
    if (held == 500) return "Hold left click on a block to mine";
    return hud.wood == 0 ? "Hold left click to mine · Right click to place"
                         : "C to craft planks · Hold left click to mine";
}

std::string text_slug(std::string_view text) {
    std::string out;
    bool gap = false;
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!keep) {
            gap = true;
            continue;
        }
        if (gap && !out.empty()) out += '_';
        gap = false;
        out += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return out;
}

std::string hint_text(std::string_view english) {
    const std::string key = "hud.hint." + text_slug(english);
    std::string t = translate(key);
    return t == key ? std::string(english) : t;
}

std::optional<std::string> shown_hint_english(const HudFrame& hud) {
    if (hud.at_controls) return std::nullopt;
    return hud.hint_override ? *hud.hint_override : tool_hint_english(hud);
}

void tool_hint(const Painter& p, const Rect& screen, float s, const HudFrame& hud) {
    const std::optional<std::string> english = shown_hint_english(hud);
    if (!english) return;
    boxed_label(p, screen.center().x, screen.y1 - 5 * s, {1, 2}, hint_text(*english),
                hud_font(Family::Proportional, 10.5f, s), kHudMuted, s);
}

}  // namespace mf::ui
