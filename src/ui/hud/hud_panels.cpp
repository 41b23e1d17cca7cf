#include "ui/hud/hud_panels.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/num.h"
#include "ui/root.h"
#include "ui/toolkit/text.h"

namespace mf::ui {
namespace {

constexpr Rgba kCardBorder = {162, 136, 87, 179};

Rgba bar_color(float f) {
    return f > 0.6f ? kHudGood : f > 0.3f ? kHudAmber : kHudRed;
}

// Each channel and the alpha times f, rounded and clamped.
Rgba pulsed(Rgba c, float f) {
    auto m = [f](uint8_t v) { return uint8_t(std::clamp(std::lround(v * f), 0l, 255l)); };
    return {m(c.r), m(c.g), m(c.b), m(c.a)};
}

std::string arrow_of(float climb) {
    return climb > 0.5f ? "▲" : climb < -0.5f ? "▼" : " ";
}

std::string pct(float f) {
    return fmt::format("{}", std::lround(100.0f * f));
}

}  // namespace

std::string distance_text(float d) {
    if (std::fabs(d) >= 1000.0f) return fmt::format("{:.1f} km", d / 1000.0f);
    return fmt::format("{:.0f} m", d);
}

Rgba card_background(float glow) {
    const float g = glow == glow ? std::clamp(glow, 0.0f, 1.0f) : 0.0f;
    return at_alpha(uint8_t(12 + int(std::floor(120 * g))), 14, 20, 180);
}

CardLayout layout_hud_card(const HudCard& card, const Rect& area, float s, CardAnchor anchor, float min_width,
                           float max_width, const MeasureText& measure) {
    const Font title{Family::Proportional, 16 * s}, mono{Family::Monospace, 14 * s};
    const Font big{Family::Monospace, 26 * s}, warn{Family::Monospace, 15 * s};
    float gauge_labels = 0;
    for (const CardRow& row : card.rows)
        if (const auto* g = std::get_if<card::Gauge>(&row))
            gauge_labels = std::max(gauge_labels, measure(mono, g->label).x);
    const float f = gauge_labels + 12 * s;
    float n = min_width - 20 * s;
    for (const CardRow& row : card.rows) {
        std::visit(
            [&](const auto& r) {
                using T = std::decay_t<decltype(r)>;
                if constexpr (std::is_same_v<T, card::Header>)
                    n = std::max({n, measure(title, r.title).x, measure(mono, r.subtitle).x});
                else if constexpr (std::is_same_v<T, card::BigReadout>)
                    n = std::max(n, measure(big, r.value).x + 8 * s + measure(mono, r.unit).x +
                                        (r.note ? 12 * s + measure(mono, *r.note).x : 0.0f));
                else if constexpr (std::is_same_v<T, card::KeyValue>)
                    n = std::max({n, measure(mono, r.label).x, measure(mono, r.value).x});
                else if constexpr (std::is_same_v<T, card::Gauge>)
                    n = std::max(n, 70 * s + f);
                else if constexpr (std::is_same_v<T, card::Text>)
                    n = std::max(n, measure(mono, r.text).x);
                else if constexpr (std::is_same_v<T, card::Warning>)
                    n = std::max(n, measure(warn, r.text).x);
            },
            row);
    }
    const float W = std::max(std::min(n + 20 * s, max_width), min_width);
    const float I = W - 20 * s, R = W - 10 * s;
    CardLayout out;
    float y = 7 * s;
    auto text = [&](std::string t, Font font, float x, float ty, Rgba c, bool right) {
        const ImVec2 size = measure(font, t);
        out.texts.push_back({std::move(t), font, {right ? x - size.x : x, ty}, c});
    };
    for (const CardRow& row : card.rows) {
        if (const auto* h = std::get_if<card::Header>(&row)) {
            const ImVec2 ts = measure(title, h->title), ss = measure(mono, h->subtitle);
            text(h->title, title, 10 * s, y, kHudText, false);
            if (I >= ts.x + ss.x + 12 * s) {
                text(h->subtitle, mono, R, y + 2 * s, kHudMuted, true);
                y += std::max(ts.y, ss.y) + 4 * s;
            } else {
                text(h->subtitle, mono, R, y + ts.y, kHudMuted, true);
                y += ts.y + ss.y + 4 * s;
            }
        } else if (const auto* b = std::get_if<card::BigReadout>(&row)) {
            const ImVec2 vs = measure(big, b->value), us = measure(mono, b->unit);
            text(b->value, big, 10 * s, y, kHudText, false);
            text(b->unit, mono, 10 * s + vs.x + 8 * s, y + 10 * s, kHudMuted, false);
            if (b->note) {
                const ImVec2 ns = measure(mono, *b->note);
                if (R >= 10 * s + vs.x + 8 * s + us.x + 12 * s + ns.x) {
                    text(*b->note, mono, R, y + 6 * s, kHudLabel, true);
                } else {
                    text(*b->note, mono, R, y + vs.y, kHudLabel, true);
                    y += ns.y;
                }
            }
            y += vs.y + 4 * s;
        } else if (const auto* t = std::get_if<card::TripleBar>(&row)) {
            const float part = (R - 10 * s) / 3;
            for (size_t k = 0; k < 3; ++k) {
                const float x0 = 10 * s + part * float(k);
                const float fr = t->fractions[k];
                out.bars.push_back({{x0 + s, y, x0 + part - s, y + 10 * s}, fr, bar_color(fr)});
            }
            y += 16 * s;
        } else if (const auto* kv = std::get_if<card::KeyValue>(&row)) {
            const ImVec2 ls = measure(mono, kv->label), vs = measure(mono, kv->value);
            text(kv->label, mono, 10 * s, y, kHudLabel, false);
            if (I >= ls.x + vs.x + 12 * s) {
                text(kv->value, mono, R, y, kv->color, true);
                y += 18 * s;
            } else {
                text(kv->value, mono, R, y + 18 * s, kv->color, true);
                y += 36 * s;
            }
        } else if (const auto* g = std::get_if<card::Gauge>(&row)) {
            text(g->label, mono, 10 * s, y, kHudLabel, false);
            out.bars.push_back(
                {{10 * s + std::min(f, I - 70 * s), y + 3 * s, R, y + 14 * s}, g->fraction, g->color});
            y += 18 * s;
        } else if (const auto* tx = std::get_if<card::Text>(&row)) {
            text(tx->text, mono, 10 * s, y, tx->color, false);
            y += 18 * s;
        } else if (const auto* w = std::get_if<card::Warning>(&row)) {
            const ImVec2 ws = measure(warn, w->text);
            text(w->text, warn, W / 2 - ws.x / 2, y, w->color, false);
            y += ws.y;
        }
    }
    const float H = y + 7 * s;
    const ImVec2 origin = anchor == CardAnchor::BottomLeft ? ImVec2{area.x0 + 18 * s, area.y1 - 18 * s - H}
                          : anchor == CardAnchor::TopRight
                              ? ImVec2{area.x1 - 18 * s - W, area.y0 + 18 * s}
                              : ImVec2{area.x1 - 22 * s - W, area.y1 - 78 * s - H};
    out.rect = Rect::from_size(origin.x, origin.y, W, H);
    for (CardText& t : out.texts)
        t.pos = {t.pos.x + origin.x, t.pos.y + origin.y};
    for (CardBar& b : out.bars)
        b.rect = b.rect.moved(origin.x, origin.y);
    return out;
}

Rect paint_hud_card(const Painter& p, const HudCard& card, const Rect& area, float s, CardAnchor anchor,
                    float min_width, float max_width) {
    const CardLayout l =
        layout_hud_card(card, area, s, anchor, min_width, max_width,
                        [&](const Font& f, std::string_view t) { return text_size(p.ctx(), f, t); });
    const Radii r = Radii::all(std::clamp(std::round(4 * s), 0.0f, 255.0f));
    p.fill_rect(l.rect, r, card_background(card.glow));
    p.stroke_rect(l.rect, r, 1.5f * s, kCardBorder, StrokeSide::Inside);
    const Radii br = Radii::all(std::clamp(std::round(2 * s), 0.0f, 255.0f));
    for (const CardBar& b : l.bars) {
        p.fill_rect(b.rect, br, kHudTrack);
        const float fr = b.fraction == b.fraction ? std::clamp(b.fraction, 0.0f, 1.0f) : 0.0f;
        if (fr > 0)
            p.fill_rect({b.rect.x0, b.rect.y0, b.rect.x0 + fr * b.rect.width(), b.rect.y1}, br, b.color);
    }
    for (const CardText& t : l.texts)
        if (!t.text.empty()) p.text(t.pos, t.font, t.color, t.text);
    return l.rect;
}

bool panel_guard(const UiState& ui) {
    return ui.mode == UiMode::Playing && !ui.map_open && !ui.inventory_open && !ui.chat_open && !ui.dead &&
           !ui.craft_prompt;
}

HudCard craft_card(const CraftReadout& r, double t) {
    HudCard c;
    c.glow = r.alarm;
    c.rows.push_back(card::Header{r.name, translate("hud.craft.class." +
                                                    [&] {
                                                        std::string lc = r.class_name;
                                                        for (char& ch : lc)
                                                            if (ch >= 'A' && ch <= 'Z')
                                                                ch = char(ch - 'A' + 'a');
                                                        return lc;
                                                    }()) +
                                              " · " + distance_text(r.length)});
    c.rows.push_back(card::TripleBar{r.sections});
    c.rows.push_back(
        card::KeyValue{translate("hud.craft.hull"),
                       pct(r.hull) + "% · " + translate(r.landed ? "hud.craft.landed" : "hud.craft.flying") +
                           " · " + translate(r.ramp_down ? "hud.craft.ramp_down" : "hud.craft.ramp_up"),
                       bar_color(r.hull)});
    if (r.seated) {
        c.rows.push_back(card::KeyValue{
            translate("hud.space.speed"),
            fmt::format("{:.0f} m/s {} {:.0f}", r.speed, arrow_of(r.vertical_speed), r.vertical_speed),
            kHudText});
        c.rows.push_back(
            card::KeyValue{translate("hud.space.altitude"), distance_text(r.altitude), kHudText});
        c.rows.push_back(card::KeyValue{translate("hud.craft.throttle"),
                                        r.throttle < 0
                                            ? tr_args("hud.craft.reverse", {{"pct", pct(-r.throttle)}})
                                            : pct(r.throttle) + "%",
                                        kHudText});
        c.rows.push_back(card::Gauge{translate("hud.craft.boost"), r.boost, kHudCyan});
        c.rows.push_back(card::Gauge{translate("hud.craft.heat"), std::min(r.heat, 1.2f) / 1.2f,
                                     r.heat > 0.75f ? kHudRed : kHudAmber});
        if (r.air < 0.02f)
            c.rows.push_back(
                card::KeyValue{translate("hud.space.outside"), translate("hud.craft.space"), kHudCyan});
        else
            c.rows.push_back(card::KeyValue{translate("hud.space.outside"),
                                            tr_args("hud.space.air", {{"pct", pct(r.air)}}), kHudText});
        c.rows.push_back(card::KeyValue{translate("hud.craft.gear"),
                                        translate(r.gear_down ? "hud.craft.gear_down" : "hud.craft.gear_up"),
                                        r.gear_down ? kHudAmber : kHudMuted});
    } else {
        c.rows.push_back(
            card::KeyValue{translate("hud.craft.seat"), translate("hud.craft.seat_hint"), kHudMuted});
    }
    if (r.warning)
        c.rows.push_back(card::Warning{translate(*r.warning),
                                       pulsed(kHudRed, float(std::fabs(std::sin(7 * t)) * 0.45 + 0.55))});
    return c;
}

void draw_craft_panel(const UiState& ui, UiContext& ctx, const CraftReadout& r) {
    if (!r.visible || !panel_guard(ui)) return;
    const Rect screen = screen_rect(ctx);
    const float s = hud_scale(screen);
    paint_hud_card(Painter::root(ctx), craft_card(r, ctx.time), screen, s, CardAnchor::BottomLeft, 250 * s,
                   380 * s);
}

void draw_vehicle_panel(const UiState& ui, UiContext& ctx, const VehicleReadout& r) {
    if (!panel_guard(ui)) return;
    const Rect screen = screen_rect(ctx);
    const float s = hud_scale(screen);
    const Painter p = Painter::root(ctx);
    if (r.prompt) {
        const Font f{Family::Proportional, 17 * s};
        const ImVec2 size = text_size(ctx, f, *r.prompt);
        const ImVec2 c{screen.center().x, screen.y1 - 132 * s};
        p.fill_rect(Rect::centered(c, size.x + 24 * s, size.y + 12 * s), Radii::all(std::round(5 * s)),
                    {8, 9, 13, 170});
        p.text({c.x - size.x / 2, c.y - size.y / 2}, f, kHudText, *r.prompt);
    }
    if (r.card_shown) paint_hud_card(p, r.card, screen, s, CardAnchor::BottomLeft, 250 * s, 380 * s);
}

namespace {

Rgba mix_rgba(Rgba a, Rgba b, float t) {
    const auto ch = [t](uint8_t x, uint8_t y) {
        return static_cast<uint8_t>(std::clamp(std::lround(x + (y - x) * t), 0l, 255l));
    };
    return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), ch(a.a, b.a)};
}

// The vessel's silhouette in a box left of the card: hull, masts and sails, or oars; the water
// line; flames while it burns; it shakes while hit.
void paint_vessel_icon(const Painter& p, const Rect& box, float s, double time, const ShipPanel& v) {
    const float flash = std::clamp(v.flash, 0.0f, 1.0f);
    const float t = static_cast<float>(time);
    const auto red =
        static_cast<uint8_t>(std::lround(std::clamp(120.0f * flash + 12.0f, 0.0f, 255.0f) * 180.0f / 255.0f));
    const Radii r = Radii::all(std::round(4 * s));
    p.fill_rect(box, r, {red, 10, 14, 180});
    if (flash > 0.05f)
        p.stroke_rect(box, r, (2.5f * flash + 1.5f) * s,
                      {246, 127, 106, static_cast<uint8_t>(std::lround(255.0f * (0.5f + 0.5f * flash)))},
                      StrokeSide::Inside);
    else
        p.stroke_rect(box, r, 1.5f * s, {162, 136, 87, 179}, StrokeSide::Inside);
    const float h = std::min(52.0f * s, box.height() - 12.0f * s);
    const float inner_top = box.y0 + (box.height() - h) * 0.5f, inner_bottom = inner_top + h;
    const float water = inner_bottom - 6 * s, deck = water - 0.28f * h;
    const float w = 62 * s;
    const float x0 = box.x0 + (box.width() - w) * 0.5f + std::sin(55.0f * t) * 3.0f * flash * s, x1 = x0 + w;
    const ImVec2 hull[4] = {{x0, deck}, {x1, deck - 2 * s}, {x1 - 0.16f * w, water}, {x0 + 0.12f * w, water}};
    p.convex(hull, ship_hull_color(v.hull));
    p.polyline(hull, true, 1.2f * s, opaque(40, 28, 18));
    const bool burning = v.fire > 0.05f;
    if (v.vessel > 0) {
        std::vector<float> masts;
        if (v.vessel == 1) masts = {0.45f};
        if (v.vessel == 2) masts = {0.5f};
        if (v.vessel >= 3) masts = {0.25f, 0.5f, 0.75f};
        for (size_t i = 0; i < masts.size(); ++i) {
            const float mx = x0 + masts[i] * w;
            const float reach = v.vessel >= 3 && i != 1 ? 0.8f : 1.0f;
            const float top = deck - (deck - inner_top) * reach;
            p.segment({mx, deck}, {mx, top}, 1.6f * s, opaque(70, 50, 30));
            const float span = (v.vessel >= 3 ? 0.2f : 0.34f) * w;
            const ImVec2 sail[3] = {
                {mx + 2 * s, top + 2 * s}, {mx + 2 * s, deck - 4 * s}, {mx + span, deck - 4 * s}};
            p.convex(sail, burning ? opaque(60, 50, 45) : Rgba{225, 217, 197, 230});
        }
    } else {
        p.segment({x0 + 0.3f * w, deck - 6 * s}, {x0 + 0.05f * w, water + 3 * s}, 1.5f * s,
                  opaque(150, 110, 70));
        p.segment({x0 + 0.7f * w, deck - 6 * s}, {x0 + 0.95f * w, water + 3 * s}, 1.5f * s,
                  opaque(150, 110, 70));
    }
    p.segment({x0 - 3 * s, water}, {x1 + 3 * s, water}, 1.5f * s, {62, 157, 164, 179});
    if (burning) {
        const float k = std::fabs(std::sin(13.0f * t)) * 0.4f + 0.6f;
        const auto g = static_cast<uint8_t>(std::clamp(100.0f * k + 120.0f, 0.0f, 255.0f));
        for (const float at : {0.25f, 0.5f, 0.75f}) {
            const float fx = x0 + at * w, base = inner_bottom - 0.38f * h;
            const ImVec2 flame[3] = {
                {fx - 4 * s, base}, {fx + 4 * s, base}, {fx, base - (7 * k * v.fire + 8) * s}};
            p.convex(flame, {255, static_cast<uint8_t>(g - 1), 40, 255});
        }
    }
}

}  // namespace

Rgba ship_section_color(float v, float flash) {
    const Rgba base = v > 0.6f ? kHudGood : v > 0.3f ? kHudAmber : kHudRed;
    Rgba c = mix_rgba(base, kHudRed, 0.6f * std::clamp(flash, 0.0f, 1.0f));
    c.a = 255;
    return c;
}

Rgba ship_hull_color(float hull) {
    return hull > 0.6f ? opaque(127, 155, 86) : hull > 0.3f ? opaque(186, 139, 82) : opaque(189, 107, 79);
}

HudCard vehicle_card(const VehiclePanel& v, double time) {
    HudCard c;
    std::string sub = v.driver ? "" : translate("hud.vehicle.passenger");
    if (!v.air) {
        const std::string g = v.gear < 0    ? translate("hud.vehicle.gear_reverse")
                              : v.gear == 0 ? translate("hud.vehicle.gear_neutral")
                                            : fmt::format("{}", v.gear);
        sub += (sub.empty() ? "" : " · ") + tr_args("hud.vehicle.gear", {{"gear", g}});
    }
    c.rows.push_back(card::Header{v.name, sub});
    c.rows.push_back(
        card::KeyValue{translate("hud.vehicle.kmh"), fmt::format("{}", std::lround(v.speed)), kHudText});
    c.rows.push_back(
        card::Gauge{translate("hud.vehicle.health"), v.health, ship_section_color(v.health, 0.0f)});
    if (v.has_fuel)
        c.rows.push_back(
            card::Gauge{translate("hud.vehicle.fuel"), v.fuel, ship_section_color(v.fuel, 0.0f)});
    else
        c.rows.push_back(card::KeyValue{translate("hud.vehicle.fuel"),
                                        translate("hud.vehicle.no_fuel_needed"), kHudMuted});
    if (v.boost >= 0.0f) c.rows.push_back(card::Gauge{translate("hud.vehicle.boost"), v.boost, kHudCyan});
    if (v.gauge_key) {
        if (*v.gauge_key == "hud.vehicle.depth")
            c.rows.push_back(
                card::KeyValue{translate(*v.gauge_key), fmt::format("{} m", std::lround(v.gauge)), kHudText});
        else
            c.rows.push_back(card::Gauge{translate(*v.gauge_key), v.gauge, kHudAmber});
    }
    if (v.air) {
        const char* arrow = v.climb > 0.5f ? "\u25B2" : v.climb < -0.5f ? "\u25BC" : " ";
        c.rows.push_back(card::KeyValue{
            translate("hud.vehicle.altitude"),
            fmt::format("{} m {}{}", std::lround(v.altitude), arrow, std::lround(v.climb)), kHudText});
        c.rows.push_back(card::KeyValue{translate("hud.vehicle.height"),
                                        fmt::format("{} m", std::lround(std::max(v.height, 0.0f))),
                                        kHudText});
    }
    c.rows.push_back(v.lights ? card::Text{translate("hud.vehicle.lights_on"), kHudAmber}
                              : card::Text{translate("hud.vehicle.lights_off"), kHudMuted});
    if (v.warning) {
        const float m = 0.55f + 0.45f * std::fabs(std::sin(7.0f * static_cast<float>(time)));
        const auto ch = [m](float x) {
            return static_cast<uint8_t>(std::clamp(std::lround(x * m), 0l, 255l));
        };
        c.rows.push_back(card::Warning{translate(*v.warning), {ch(246), ch(127), ch(106), ch(255)}});
    }
    c.glow = v.flash;
    return c;
}

HudCard ship_card(const ShipPanel& v, double time) {
    HudCard c;
    c.rows.push_back(card::Header{v.title, v.at_helm && v.vessel != 0 ? translate("hud.ship.at_helm") : ""});
    c.rows.push_back(card::BigReadout{pct(v.hull), "%", std::nullopt});
    const char* labels[3] = {"hud.ship.bow", "hud.ship.mid", "hud.ship.stern"};
    for (size_t k = 0; k < 3; ++k)
        c.rows.push_back(
            card::Gauge{translate(labels[k]), v.sections[k], ship_section_color(v.sections[k], v.flash)});
    const float p = std::fabs(std::sin(5.0f * static_cast<float>(time))) * 0.45f + 0.55f;
    if (v.fire > 0.05f) {
        c.rows.push_back(card::Text{translate("hud.ship.on_fire"), mix_rgba(kHudAmber, kHudRed, p)});
    } else if (v.flooding > 0.08f) {
        const float k = 0.6f + 0.4f * p;
        const Rgba blue{static_cast<uint8_t>(std::lround(89 * k)), static_cast<uint8_t>(std::lround(224 * k)),
                        static_cast<uint8_t>(std::lround(234 * k)),
                        static_cast<uint8_t>(std::lround(255 * k))};
        c.rows.push_back(card::Text{tr_args("hud.ship.flooding", {{"pct", pct(v.flooding)}}), blue});
    } else {
        std::string line;
        if (v.vessel == 0) {
            line = translate(v.speed < -0.2f ? "hud.ship.backing" : "hud.ship.rowing");
        } else {
            static const char* notches[5] = {"hud.ship.astern", "hud.ship.furled", "hud.ship.sail_third",
                                             "hud.ship.sail_two_thirds", "hud.ship.full_sail"};
            line = translate(notches[std::clamp(v.notch + 1, 0, 4)]);
        }
        if (v.anchored) line += " · " + translate("hud.ship.anchored");
        c.rows.push_back(card::KeyValue{line, fmt::format("{:.1f} kn", v.speed * 1.944f), kHudText});
    }
    return c;
}

void draw_ship_panel(const UiState& ui, UiContext& ctx, const ShipReadout& r) {
    if (!r.visible || !panel_guard(ui)) return;
    const Rect screen = screen_rect(ctx);
    const float s = hud_scale(screen);
    const Painter p = Painter::root(ctx);
    const Rect card =
        paint_hud_card(p, ship_card(r.panel, ctx.time), screen, s, CardAnchor::BottomRight, 210 * s, 330 * s);
    paint_vessel_icon(p, {card.x0 - 6 * s - 76 * s, card.y0, card.x0 - 6 * s, card.y1}, s, ctx.time, r.panel);
}

HudCard space_card(const SpaceReadout& r) {
    HudCard c;
    auto kv = [&](const char* key, std::string value, Rgba color) {
        c.rows.push_back(card::KeyValue{translate(key), std::move(value), color});
    };
    kv(r.on_moon ? "hud.space.moon_alt" : "hud.space.altitude", distance_text(r.altitude), kHudText);
    kv("hud.space.speed", fmt::format("{:.0f} m/s {}", r.speed, arrow_of(r.vertical_speed)), kHudText);
    const std::string air = r.vacuum > 0.98f ? translate("hud.space.vacuum")
                                             : tr_args("hud.space.air", {{"pct", pct(1 - r.vacuum)}});
    kv("hud.space.outside", fmt::format("{:.0f}°C {}", r.temperature, air),
       r.temperature < -20  ? kHudCyan
       : r.temperature > 40 ? kHudAmber
                            : kHudText);
    c.rows.push_back(
        card::Gauge{translate("hud.space.oxygen"), r.oxygen, r.oxygen < 0.25f ? kHudRed : kHudCyan});
    if (r.fuel_shown)
        kv("hud.space.fuel",
           tr_args("hud.space.fuel_value",
                   {{"s", fmt::format("{:.0f}", r.fuel_seconds)}, {"coal", std::to_string(r.coal)}}),
           r.fuel_seconds <= 0 && r.coal == 0 ? kHudRed : kHudText);
    if (const auto& k = r.rocket) {
        kv("hud.rocket.engine",
           tr_args("hud.rocket.engine_value",
                   {{"pct", pct(k->power)}, {"deg", fmt::format("{:.0f}", k->tilt)}}),
           k->power > 0.05f ? kHudAmber : kHudText);
        if (k->burning > 0.35f)
            kv("hud.craft.hull", tr_args("hud.rocket.burning", {{"pct", pct(k->hull)}}), kHudRed);
        else
            kv("hud.craft.hull", pct(k->hull) + "%", k->hull < 0.4f ? kHudRed : kHudText);
        kv("hud.rocket.chute",
           translate(k->chute == 0   ? "hud.rocket.chute_packed"
                     : k->chute == 1 ? "hud.rocket.chute_open"
                                     : "hud.rocket.chute_torn"),
           k->chute == 0   ? kHudText
           : k->chute == 1 ? kHudCyan
                           : kHudRed);
        kv("hud.rocket.ground", k->ground_known ? distance_text(k->ground_distance) : "—",
           k->ground_known && r.vertical_speed < -11 && k->ground_distance < 400 ? kHudRed : kHudText);
    }
    if (r.vacuum > 0.5f && r.moon_distance > 50)
        kv("hud.space.moon", distance_text(r.moon_distance), kHudMuted);
    return c;
}

void draw_space_panel(const UiState& ui, UiContext& ctx, const SpaceReadout& r) {
    if (!r.visible || !panel_guard(ui)) return;
    const Rect screen = screen_rect(ctx);
    const float s = hud_scale(screen);
    const Painter p = Painter::root(ctx);
    if (r.reentry_heat > 0.02f) {
        const float v = std::min(r.reentry_heat, 1.0f);
        for (int k = 0; k <= 5; ++k) {
            const float alpha = std::clamp(70 * v / (1 + 0.7f * float(k)), 0.0f, 255.0f);
            p.stroke_rect(screen.shrunk((4 + 18 * float(k)) * s * (0.4f + v)), {}, 26 * s * v,
                          at_alpha(255, uint8_t(120 + 18 * k), 40, uint8_t(alpha)), StrokeSide::Inside);
        }
    }
    if (r.oxygen < 0.3f) {
        const uint8_t a = uint8_t(std::min((0.3f - r.oxygen) / 0.3f, 1.0f) * 60);
        for (int k = 0; k < 5; ++k)
            p.stroke_rect(screen.shrunk(30 * s * float(k)), {}, 32 * s, at_alpha(0, 0, 8, a),
                          StrokeSide::Inside);
    }
    paint_hud_card(p, space_card(r), screen, s, CardAnchor::TopRight, 210 * s, 360 * s);
}

void draw_energy_reticle(const UiState& ui, UiContext& ctx, const EnergyReadout& r) {
    if (!r.visible || !panel_guard(ui)) return;
    const Rect screen = screen_rect(ctx);
    const float s = hud_scale(screen);
    const Painter p = Painter::root(ctx);
    const ImVec2 C = screen.center();
    const double t = ctx.time;
    const Rgba own = opaque(r.colour[0], r.colour[1], r.colour[2]);
    Rgba k = own;
    if (r.venting) {
        k = kHudRed;
    } else if (r.active) {
        auto lift = [](uint8_t v) { return uint8_t(std::clamp(int(v * 0.65f + 89.25f + 0.5f), 0, 255)); };
        k = opaque(lift(own.r), lift(own.g), lift(own.b));
    }
    const float N = (22 * r.spread + 10) * s, w = 1.6f * s;
    auto at = [&](float radius, float angle) {
        return ImVec2{C.x + radius * std::cos(angle), C.y + radius * std::sin(angle)};
    };
    auto seg = [&](ImVec2 a, ImVec2 b, float width) { paint_haloed_segment(p, a, b, width, k); };
    auto ring = [&](float radius, float width, Rgba c) {
        paint_arc(p, C, radius, 0, base::kTwoPi, {width, c});
    };
    auto brackets = [&](float half, float arm) {
        for (const ImVec2 d : {ImVec2{-1, -1}, ImVec2{1, -1}, ImVec2{1, 1}, ImVec2{-1, 1}}) {
            const ImVec2 corner{C.x + d.x * half, C.y + d.y * half};
            seg(corner, {corner.x - d.x * arm, corner.y}, w);
            seg(corner, {corner.x, corner.y - d.y * arm}, w);
        }
    };
    switch (std::min<uint8_t>(r.style, 10)) {
        case 0:
            ring(N + 2 * s, w, k);
            p.circle(C, 1.8f * s, k);
            break;
        case 1:
            brackets(N, 6 * s);
            break;
        case 2:
            for (int i = 0; i < 3; ++i) {
                const float a0 = float(0.6 * t) + float(i) * base::kTwoPi / 3;
                paint_arc(p, C, N + 3 * s, a0, a0 + 1.5f, {2.4f * s, k});
            }
            break;
        case 3:
            seg({C.x - N - 20 * s, C.y}, {C.x - 3 * s, C.y}, 0.8f * w);
            seg({C.x + 3 * s, C.y}, {C.x + N + 20 * s, C.y}, 0.8f * w);
            seg({C.x, C.y + 3 * s}, {C.x, C.y + N + 20 * s}, 0.8f * w);
            for (const float dy : {6.0f, 12.0f, 18.0f})
                seg({C.x - 2 * s, C.y + dy * s}, {C.x + 2 * s, C.y + dy * s}, 0.7f * w);
            if (r.aim > 0.5f) ring(N + 20 * s, 0.7f * w, pulsed(k, r.aim));
            break;
        case 4: {
            const float phi = float(std::floor(7 * t)) * 0.4f;
            for (int j = 0; j < 6; ++j) {
                const float th = phi + float(j) * base::kPi / 3;
                seg(at(0.6f * N, th), at(1.1f * N, th + 0.25f), w);
            }
            break;
        }
        case 5:
            ring(N + 4 * s, 0.7f * w, pulsed(k, 0.4f));
            p.circle(C, 2 * s, k);
            break;
        case 6: {
            const std::array<ImVec2, 4> d = {ImVec2{C.x, C.y - N}, ImVec2{C.x + N, C.y}, ImVec2{C.x, C.y + N},
                                             ImVec2{C.x - N, C.y}};
            for (size_t i = 0; i < 4; ++i)
                seg(d[i], d[(i + 1) % 4], w);
            p.circle(C, w, k);
            break;
        }
        case 7:
            for (int j = 0; j < 6; ++j) {
                const float th = float(j) * base::kPi / 3;
                seg(at(4 * s, th), at(N, th), w);
                const ImVec2 P = at(0.7f * N, th);
                const ImVec2 u{std::cos(th), std::sin(th)}, n{-std::sin(th), std::cos(th)};
                for (const float sign : {1.0f, -1.0f})
                    seg(P, {P.x + 3 * s * u.x + sign * 3 * s * n.x, P.y + 3 * s * u.y + sign * 3 * s * n.y},
                        0.7f * w);
            }
            break;
        case 8:
            ring(N, w, k);
            p.circle(at(N, float(2.5 * t)), 2.6f * s, k);
            p.circle(C, 2.4f * s, {0, 0, 0, 220});
            ring(2.6f * s, 1.0f, k);
            break;
        case 9:
            ring(1.4f * N, w, k);
            for (const ImVec2 d : {ImVec2{1, 0}, ImVec2{-1, 0}, ImVec2{0, 1}, ImVec2{0, -1}})
                seg({C.x + d.x * 1.4f * N, C.y + d.y * 1.4f * N},
                    {C.x + d.x * (1.4f * N + 5 * s), C.y + d.y * (1.4f * N + 5 * s)}, w);
            break;
        default:
            brackets(0.9f * N, 4 * s);
            if (r.active) ring(0.495f * N, w, k);
            break;
    }
    if (r.charge) {
        Rgba c = own;
        if (*r.charge >= 1) {
            const double u = 8 * t - std::trunc(8 * t);
            if (u < 0.5) c = kWhite;
        }
        paint_arc(p, C, N + 8 * s, -base::kHalfPi, -base::kHalfPi + base::kTwoPi * *r.charge, {3 * s, c});
    }
    const bool gadget = r.style >= 10;
    constexpr float kArcStart = 1.9477875f, kArcSpan = 0.7539823f;
    if (!gadget || r.gauge)
        paint_arc(p, C, 34 * s, kArcStart, kArcStart - kArcSpan, {4.5f * s, {0, 0, 0, 150}});
    const float x = gadget ? r.gauge.value_or(0.0f) : r.heat;
    if (x > 0.005f) {
        Rgba c = own;
        if (!gadget && r.venting) {
            c = 6 * t - std::trunc(6 * t) < 0.5 ? kHudRed : kHudAmber;
        } else if (!gadget) {
            c = mix(own, kHudRed, std::clamp((x - 0.5f) * 2, 0.0f, 1.0f));
        }
        paint_arc(p, C, 34 * s, kArcStart, kArcStart - kArcSpan * std::min(x, 1.0f), {3 * s, c});
    }
    std::optional<std::pair<std::string, Rgba>> line;
    if (r.venting)
        line = {translate("hud.energy.venting"), kHudRed};
    else if (r.hint)
        line = {hint_text(*r.hint), Rgba{206, 209, 207, 217}};
    if (line) {
        const Font f{Family::MorrowfenBody, std::max(11 * s, 9.0f)};
        const ImVec2 size = text_size(ctx, f, line->first);
        p.text({C.x - size.x / 2, C.y + 46 * s - size.y / 2}, f, line->second, line->first);
    }
}

std::array<float, 2> nearest_copy(std::array<float, 2> target, std::array<float, 2> player) {
    for (size_t i = 0; i < 2; ++i) {
        double d = std::fmod(double(target[i]) - double(player[i]) + 8192.0, 16384.0);
        if (d < 0) d += 16384.0;
        target[i] = float(d - 8192.0 + double(player[i]));
    }
    return target;
}

void paint_waypoint_arrow(const Painter& p, ImVec2 centre, ImVec2 dir, float reach, float length,
                          float half_width, Rgba colour) {
    const ImVec2 tip{centre.x + reach * dir.x, centre.y + reach * dir.y};
    const ImVec2 base{tip.x - length * dir.x, tip.y - length * dir.y};
    const std::array<ImVec2, 3> tri = {tip, ImVec2{base.x - half_width * dir.y, base.y + half_width * dir.x},
                                       ImVec2{base.x + half_width * dir.y, base.y - half_width * dir.x}};
    p.convex(tri, colour);
}

WaypointPlacement waypoint_placement(const Rect& screen, float s, ImVec2 p, bool in_front) {
    const Rect inset = screen.shrunk(60 * s, 70 * s);
    const ImVec2 E = inset.center();
    const float hw = inset.width() / 2, hh = inset.height() / 2;
    if (in_front && p.x >= inset.x0 && p.x <= inset.x1 && p.y >= inset.y0 && p.y <= inset.y1)
        return {p, std::nullopt};
    const ImVec2 F{p.x - E.x, p.y - E.y};
    const ImVec2 u = F.x * F.x + F.y * F.y < 1e-6f ? ImVec2{0, 1} : F;
    const float k = std::min(hw / std::max(std::fabs(u.x), 1e-6f), hh / std::max(std::fabs(u.y), 1e-6f));
    const float len = std::sqrt(u.x * u.x + u.y * u.y);
    const ImVec2 a = len > 0 ? ImVec2{u.x / len, u.y / len} : u;
    return {{E.x + u.x * k, E.y + u.y * k}, a};
}

std::string waypoint_text(const WaypointView& w) {
    std::string text = w.icon && !w.label.empty() ? w.label + " · " : "";
    return text + (w.distance >= 1000 ? fmt::format("{:.1f} km", w.distance / 1000)
                                      : fmt::format("{:.0f} m", w.distance));
}

void draw_navigation_waypoint(const UiState& ui, UiContext& ctx, const WaypointView& w) {
    if (!panel_guard(ui)) return;
    const Rect screen = screen_rect(ctx);
    const float s = hud_scale(screen);
    const Painter p = Painter::root(ctx);
    const float G = 30 * s;
    const WaypointPlacement at = waypoint_placement(screen, s, w.projected, w.in_front);
    const ImVec2 D = at.centre;
    p.circle(D, 0.66f * G, {0, 0, 0, 110});
    p.circle_stroke(D, 0.66f * G, 1.5f * s, kHudAmber);
    const auto icon = w.icon ? ui.map_icons.find(*w.icon) : ui.map_icons.end();
    if (icon != ui.map_icons.end() && icon->second)
        p.image(icon->second, Rect::centered(D, G, G), {}, {0, 0}, {1, 1}, kWhite);
    else
        p.circle(D, 0.22f * G, kHudAmber);
    if (at.arrow) paint_waypoint_arrow(p, D, *at.arrow, 1.05f * G, 11 * s, 7 * s, kHudAmber);
    const std::string text = waypoint_text(w);
    const Font f{Family::MorrowfenBody, std::max(13 * s, 9.0f)};
    const ImVec2 size = text_size(ctx, f, text);
    const Rect t = Rect::from_size(D.x - size.x / 2, D.y + 4 * s + 0.72f * G, size.x, size.y);
    p.fill_rect({t.x0 - 5 * s, t.y0 - 1.5f * s, t.x1 + 5 * s, t.y1 + 1.5f * s}, Radii::all(std::round(3 * s)),
                {9, 16, 20, 210});
    if (!text.empty()) p.text(t.min(), f, kHudWhite, text);
}

}  // namespace mf::ui
