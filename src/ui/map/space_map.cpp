#include "ui/map/space_map.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>

#include "base/num.h"
#include "base/thread.h"
#include "ui/hud/hud_paint.h"
#include "ui/hud/menu_button.h"
#include "ui/map/map_globe.h"
#include "ui/map/map_projection.h"
#include "ui/map/map_screen.h"
#include "ui/map/map_tiles.h"
#include "ui/root.h"
#include "ui/toolkit/text.h"
#include "world/core/block.h"
#include "world/gen/maps/planet_bake.h"
#include "world/planets/moon.h"
#include "world/seeds/world_kind.h"

namespace mf::ui {
namespace {

constexpr float kMoonSphereRadius = 1000.76624f;
const ImVec2 kMoonAnchor{2600.0f, -3400.0f};
constexpr Rgba kYou = opaque(255, 214, 92);

std::string space_whole(float v) {
    return fmt::format("{:.0f}", v);
}

// (r, g, b) at alpha a with the rounding of the space map's colours.
Rgba space_alpha(uint8_t r, uint8_t g, uint8_t b, int a) {
    const auto m = [a](uint8_t c) {
        const uint32_t t = uint32_t(c) * uint32_t(a) + 128;
        return uint8_t((t + (t >> 8)) >> 8);
    };
    return {m(r), m(g), m(b), uint8_t(a)};
}

ImVec2 globe_view_point(const SpaceMapInput& in) {
    if (in.place != sky::kOverworld) return kMoonAnchor;
    return {wrap_offset(in.x, float(kWrapPeriod)), wrap_offset(in.z, float(kWrapPeriod))};
}

ImVec2 overworld_globe_point(const SpaceMapLayout& l, ImVec2 view, float x, float z) {
    const ImVec2 d{wrap_offset(x - view.x, float(kWrapPeriod)), wrap_offset(z - view.y, float(kWrapPeriod))};
    const float rho = std::sqrt(d.x * d.x + d.y * d.y);
    const float theta = rho / kWrapGlobeRadius;
    if (theta > base::kHalfPi) {
        const float inv = 1.0f / rho;
        if (!(std::isfinite(inv) && inv > 0.0f)) return l.globe_centre;
        return {l.globe_centre.x + l.globe_radius * d.x * inv, l.globe_centre.y + l.globe_radius * d.y * inv};
    }
    if (!(rho > 0.001f)) return l.globe_centre;
    const float k = l.globe_radius * std::sin(theta) / rho;
    return {l.globe_centre.x + k * d.x, l.globe_centre.y + k * d.y};
}

void paint_textured_disc(const Painter& p, Texture texture, ImVec2 centre, float radius, Rgba tint) {
    std::vector<MeshVertex> v;
    v.push_back({centre, {0.5f, 0.5f}, tint});
    for (int k = 0; k <= 72; ++k) {
        const float a = base::kTwoPi * float(k) / 72.0f;
        v.push_back({{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)},
                     {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)},
                     tint});
    }
    std::vector<uint32_t> idx;
    for (uint32_t k = 0; k < 72; ++k)
        idx.insert(idx.end(), {0, k + 1, k + 2});
    paint_mesh(p, texture, v, idx);
}

void paint_you_arrow(const Painter& p, ImVec2 at, ImVec2 dir, float u) {
    const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    const ImVec2 f = len > 0.001f ? ImVec2{dir.x / len, dir.y / len} : ImVec2{0, -1};
    const ImVec2 n{-f.y, f.x};
    p.circle(at, 13 * u, {40, 35, 19, 40});
    const std::array<ImVec2, 4> pts = {
        ImVec2{at.x + 11 * u * f.x, at.y + 11 * u * f.y},
        ImVec2{at.x - 6 * u * f.x + 7 * u * n.x, at.y - 6 * u * f.y + 7 * u * n.y},
        ImVec2{at.x - 2 * u * f.x, at.y - 2 * u * f.y},
        ImVec2{at.x - 6 * u * f.x - 7 * u * n.x, at.y - 6 * u * f.y - 7 * u * n.y}};
    p.convex(std::array<ImVec2, 3>{pts[0], pts[1], pts[2]}, kYou);
    p.convex(std::array<ImVec2, 3>{pts[0], pts[2], pts[3]}, kYou);
    if (1.5f * u > 0.0f) p.polyline(pts, true, 1.5f * u, opaque(0, 0, 0));
}

void dashes(const Painter& p, ImVec2 a, ImVec2 b, float width, Rgba colour) {
    for (int j = 0; j <= 16; j += 2) {
        const float t0 = float(j) / 18.0f, t1 = float(j + 1) / 18.0f;
        p.segment({a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0},
                  {a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1}, width, colour);
    }
}

void text_at(const Painter& p, ImVec2 at, Align align, Font font, Rgba colour, const std::string& text) {
    p.text(align_rect(at, align, text_size(p.ctx(), font, text)).min(), font, colour, text);
}

std::string body_tag(sky::PlanetKind kind, const SpaceMapInput& in) {
    const sky::SolarBody& b = sky::PLANETS[kind];
    std::string air;
    if (b.kind == sky::BodyKind::GasGiant) {
        air = translate("hud.solar.air.giant");
    } else {
        switch (b.air) {
            case sky::AirKind::Thin:
                air = translate("hud.solar.air.thin");
                break;
            case sky::AirKind::Toxic:
                air = translate("hud.solar.air.toxic");
                break;
            case sky::AirKind::Vacuum:
                air = translate("hud.solar.air.vacuum");
                break;
            default:
                air = translate("hud.solar.air.breathable");
                break;
        }
    }
    const bool visited = std::find(in.visited.begin(), in.visited.end(), kind) != in.visited.end();
    const std::string km = fmt::format("{}", std::lround(b.center[1] / 1000.0f));
    return tr_args(visited ? "hud.solar.tag_visited" : "hud.solar.tag", {{"km", km}, {"line", air}});
}

std::string body_description(sky::PlanetKind kind) {
    const sky::SolarBody& b = sky::PLANETS[kind];
    const std::string life = translate(fmt::format("world.body.{}.life", b.id));
    const std::string life_line =
        life == fmt::format("world.body.{}.life", b.id) ? std::string(b.life) : life;
    const std::string x = space_whole(b.center[0]), z = space_whole(b.center[2]);
    std::string how;
    if (b.kind == sky::BodyKind::GasGiant) {
        how = tr_args("hud.solar.how_giant", {{"km", fmt::format("{}", std::lround(b.center[1] / 1000.0f))},
                                              {"x", x},
                                              {"z", z},
                                              {"life", life_line}});
    } else if (b.kind == sky::BodyKind::Belt) {
        how = tr_args("hud.solar.how_belt", {{"inner", "7.0"}, {"outer", "11.5"}, {"km", "12"}});
    } else {
        how = tr_args("hud.solar.how_rocky",
                      {{"km", space_whole(b.center[1] / 1000.0f)}, {"x", x}, {"z", z}, {"life", life_line}});
    }
    return tr_args("hud.solar.describe", {{"name", sky::planet_name(kind)},
                                          {"blurb", sky::planet_blurb(kind)},
                                          {"how", how},
                                          {"g", space_whole(b.gravity * 100.0f)},
                                          {"t", space_whole(b.temperature)}});
}

void solar_panel(const Painter& p, const Rect& screen, float s, const SpaceMapInput& in) {
    UiContext& ctx = p.ctx();
    const float W = screen.width(), H = screen.height();
    const Rect panel{screen.x0 + 0.555f * W, screen.y0 + 0.46f * H, screen.x1 - 200 * s, screen.y1 - 52 * s};
    const Rect sys{panel.x0 + 12 * s, panel.y0 + 40 * s, panel.x1 - 12 * s, panel.y1 - 20 * s};
    const ImVec2 h = sys.center();
    const float k = 0.5f * std::min(sys.width(), sys.height()) / 27000.0f;
    const Radii rad = Radii::all(std::clamp(std::round(6 * s), 0.0f, 255.0f));
    p.fill_rect(panel, rad, {8, 11, 20, 200});
    p.stroke_rect(panel, rad, s, opaque(52, 62, 84), StrokeSide::Inside);
    p.text({panel.x0 + 10 * s, panel.y0 + 8 * s}, hud_font(Family::MorrowfenBody, 11.5f, s),
           opaque(232, 194, 124), translate("hud.solar.title"));
    for (uint32_t j = 0; j < 900; ++j) {
        const uint32_t g = (j * 0x9E3779B9u) ^ std::rotl(j * 0x85EBCA6Bu, 13);
        const float angle = float(g % 65536) / 65535.0f * base::kTwoPi;
        const float dist = float((g >> 16) % 256) * 4500.0f / 255.0f + 7000.0f;
        const auto v = uint8_t(g % 70);
        p.circle({h.x + k * dist * std::cos(angle), h.y + k * dist * std::sin(angle)}, 0.9f * s,
                 opaque(uint8_t(90 + v), uint8_t(80 + v), uint8_t(70 + v)));
    }
    const float home = std::max(8192.0f * k, 6 * s);
    p.circle(h, home, opaque(26, 84, 108));
    p.circle_stroke(h, home, s, opaque(90, 150, 255));
    text_at(p, h, {1, 1}, hud_font(Family::Proportional, 11, s), kHudText,
            translate("world.dimension.surface"));
    const ImVec2 m{h.x + k * kMoonAnchor.x, h.y + k * kMoonAnchor.y};
    p.circle(m, 4 * s, opaque(170, 168, 162));
    text_at(p, {m.x + 6 * s, m.y}, {0, 1}, hud_font(Family::Proportional, 10.5f, s), kMapMutedText,
            translate("world.dimension.moon"));
    const std::optional<ImVec2> pointer =
        ImGui::IsMousePosValid() ? std::optional<ImVec2>(ImGui::GetIO().MousePos) : std::nullopt;
    std::optional<sky::PlanetKind> hovered;
    for (sky::PlanetKind kind = 0; kind < 8; ++kind) {
        const sky::SolarBody& b = sky::PLANETS[kind];
        if (kind == sky::kBelt) {
            text_at(p, {h.x, h.y - 11500 * k - 4 * s}, {1, 2}, hud_font(Family::Proportional, 10.5f, s),
                    opaque(200, 190, 170), tr_args("hud.solar.belt_label", {{"km", "12"}}));
            if (pointer) {
                const float d = std::hypot(pointer->x - h.x, pointer->y - h.y) / k;
                if (d > 7000.0f && d < 11500.0f) hovered = kind;
            }
            continue;
        }
        const ImVec2 P{h.x + k * b.center[0], h.y + k * b.center[2]};
        const float r = std::max(b.radius * k, 4 * s);
        if (b.rings) {
            const float mid = (b.rings->inner + b.rings->outer) / 2;
            const std::array<std::pair<float, int>, 3> rings = {
                {{b.rings->inner, 110}, {mid, 70}, {b.rings->outer, 110}}};
            for (const auto& [a, alpha] : rings)
                paint_ellipse(p, P, a * k, 0.38f * a * k, {}, 1.2f * s,
                              space_alpha(b.color[0], b.color[1], b.color[2], alpha));
        }
        p.circle(P, r, opaque(b.color[0], b.color[1], b.color[2]));
        if (kind == 6 || kind == 7)
            for (int i = -2; i <= 2; ++i) {
                const float yi = P.y + 0.32f * float(i) * r;
                const float wi = std::sqrt(std::max(r * r - std::pow(0.32f * float(i) * r, 2.0f), 0.0f));
                p.segment({P.x - wi, yi}, {P.x + wi, yi}, 1.4f * s, {60, 56, 52, 60});
            }
        text_at(p, {P.x + r + 5 * s, P.y - 6 * s}, {0, 1}, hud_font(Family::Proportional, 12, s), kHudText,
                sky::planet_name(kind));
        text_at(p, {P.x + r + 5 * s, P.y + 8 * s}, {0, 1}, hud_font(Family::Proportional, 10, s),
                kMapMutedText, body_tag(kind, in));
        if (pointer && std::hypot(pointer->x - P.x, pointer->y - P.y) < 6 * s + r) hovered = kind;
    }
    std::optional<ImVec2> mark;
    if (in.place == sky::kOverworld) {
        mark = ImVec2{h.x + k * in.x, h.y + k * in.z};
    } else if (in.place == sky::kMoon) {
        mark = m;
    } else if (in.place == sky::kBelt) {
        mark = ImVec2{h.x + k * 2 * in.x, h.y + k * 2 * in.z};
    } else if (in.place < 8) {
        const sky::SolarBody& b = sky::PLANETS[in.place];
        const ImVec2 d = planet_disc_point(in.place, in.x, in.y, in.z);
        mark = ImVec2{h.x + k * (b.center[0] + b.radius * d.x), h.y + k * (b.center[2] + b.radius * d.y)};
    }
    if (mark) {
        p.circle_stroke(*mark, 6 * s, 2 * s, kYou);
        text_at(p, {mark->x, mark->y - 9 * s}, {1, 2}, hud_font(Family::Proportional, 11, s), kYou,
                translate("hud.space_map.you"));
    }
    const std::string text = hovered ? body_description(*hovered) : translate("hud.solar.hint");
    const Font font = hud_font(Family::Proportional, 11, s);
    const float wrap = panel.width() - 20 * s;
    const ImVec2 size = text_size(ctx, font, text, wrap);
    if (size.y > 0) p.text({panel.x0 + 10 * s, panel.y1 - 8 * s - size.y}, font, kMapMutedText, text, wrap);
}

std::string height_label(float v) {
    return v < 1000.0f ? space_whole(v) + " m" : space_whole(v / 1000.0f) + " km";
}

}  // namespace

std::vector<uint8_t> bake_moon_disc(uint64_t moon_seed) {
    constexpr int N = kMoonDiscSide;
    std::vector<uint8_t> px(size_t(N * N * 4));
    std::vector<int32_t> height(size_t(N * N));
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            float u = (float(j) + 0.5f) / 64.0f - 1.0f, v = (float(i) + 0.5f) / 64.0f - 1.0f;
            if (u * u + v * v > 0.998001f) {
                const float len = std::sqrt(u * u + v * v);
                u = u / len * 0.999f;
                v = v / len * 0.999f;
            }
            const float rho = std::sqrt(u * u + v * v);
            int32_t x = 0, z = 0;
            if (rho > 1e-6f) {
                const float arc = std::asin(rho) * kMoonSphereRadius;
                x = base::saturating_cast<int32_t>(std::floor(u / rho * arc));
                z = base::saturating_cast<int32_t>(std::floor(v / rho * arc));
            }
            const world::MoonColumn c = world::moon_column(moon_seed, x, z);
            const size_t at = size_t(i * N + j);
            height[at] = c.height;
            const uint32_t colour = world::block_color(c.surface);
            px[at * 4] = uint8_t(colour & 0xFF);
            px[at * 4 + 1] = uint8_t((colour >> 8) & 0xFF);
            px[at * 4 + 2] = uint8_t((colour >> 16) & 0xFF);
            px[at * 4 + 3] = 255;
        }
    shade_moon_disc(px, height);
    return px;
}

void shade_moon_disc(std::vector<uint8_t>& pixels, std::span<const int32_t> heights) {
    constexpr int N = kMoonDiscSide;
    if (pixels.size() != size_t(N * N * 4) || heights.size() != size_t(N * N)) return;
    const std::vector<uint8_t> flat = pixels;
    for (int i = 1; i < N; ++i)
        for (int j = 1; j < N; ++j) {
            const size_t at = size_t(i * N + j);
            const int64_t d = 2 * int64_t(heights[at]) - heights[at - 1] - heights[at - size_t(N)];
            const float f = std::clamp(float(d) / 15.636972f * 2.5f + 1.0f, 0.45f, 1.5f);
            for (size_t c = 0; c < 3; ++c)
                pixels[at * 4 + c] =
                    uint8_t(std::clamp(std::round(float(flat[at * 4 + c]) * f), 0.0f, 255.0f));
        }
}

ImVec2 planet_disc_point(sky::PlanetKind kind, float x, float, float z) {
    if (kind < 5) {
        const float P = float(world::kPlanetPeriods[kind]);
        const ImVec2 m{wrap_offset(x, P), wrap_offset(z, P)};
        const float rho = std::sqrt(m.x * m.x + m.y * m.y);
        if (!(rho > 1e-6f)) return {0, 0};
        const float k = std::sin(std::min(rho / (P / base::kTwoPi), base::kHalfPi)) / rho;
        return {m.x * k, m.y * k};
    }
    if (kind > 7) return {0, 0};
    const float f = kind == sky::kBelt ? 0.5f : 4.0f;
    const float radius = sky::PLANETS[kind].radius;
    ImVec2 d{x / f / radius, z / f / radius};
    const float l2 = d.x * d.x + d.y * d.y;
    if (l2 > 1.0f) {
        const float l = std::sqrt(l2);
        d = {d.x / l, d.y / l};
    }
    return d;
}

SpaceMapLayout space_map_layout(const Rect& screen) {
    const float W = screen.width(), H = screen.height();
    SpaceMapLayout l;
    l.globe_centre = {screen.x0 + 0.34f * W, screen.y0 + 0.58f * H};
    l.globe_radius = 0.25f * H;
    l.moon_centre = {screen.x0 + 0.7f * W, screen.y0 + 0.3f * H};
    l.moon_radius = 0.105f * H;
    l.depths_centre = {screen.x0 + 0.1f * W, l.moon_centre.y};
    l.depths_radius = 0.075f * H;
    return l;
}

float height_scale_y(float v, float y0, float y1) {
    return y1 - std::sqrt(std::max(v, 0.0f) / 40000.0f) * (y1 - y0);
}

PlayerPlace player_place(const SpaceMapLayout& l, const SpaceMapInput& in) {
    const ImVec2 M = l.moon_centre, D = l.depths_centre;
    if (in.place == sky::kHell) {
        ImVec2 q{in.x / 1024.0f, in.z / 1024.0f};
        const float q2 = q.x * q.x + q.y * q.y;
        if (q2 > 1.0f) {
            const float len = std::sqrt(q2);
            q = {q.x / len, q.y / len};
        }
        return {{D.x + l.depths_radius * q.x, D.y + l.depths_radius * q.y}, "hud.space_map.in_hell", {}};
    }
    if (in.place == sky::kMoon) {
        const float rho = std::sqrt(in.x * in.x + in.z * in.z);
        if (rho < 0.0001f) return {M, "hud.space_map.on_moon", {}};
        const float k = l.moon_radius * std::sin(std::min(rho / kMoonSphereRadius, base::kPi)) / rho;
        return {{M.x + k * in.x, M.y + k * in.z}, "hud.space_map.on_moon", {}};
    }
    if (in.place < 8) return {{-1000.0f, -1000.0f}, std::string(sky::place_display_name(in.place)), {}};
    const ImVec2 view = globe_view_point(in);
    const float hx = in.x - kMoonAnchor.x, hz = in.z - kMoonAnchor.y;
    if (in.y > 5791.84f && in.y < 7440.8f && std::sqrt(hx * hx + hz * hz) < 1301.0f)
        return {{M.x + l.moon_radius * hx / 1040.8f, M.y + l.moon_radius * hz / 1040.8f},
                "hud.space_map.over_moon",
                {}};
    const ImVec2 g = overworld_globe_point(l, view, in.x, in.z);
    const ImVec2 o = overworld_globe_point(l, view, kMoonAnchor.x, kMoonAnchor.y);
    const float a = std::clamp(in.y / 6000.0f, 0.0f, 1.0f);
    const ImVec2 e{g.x + a * (M.x - o.x), g.y + a * (M.y - o.y)};
    const char* key = in.y > 1000.0f  ? "hud.space_map.in_space"
                      : in.y > 700.0f ? "hud.space_map.high_air"
                                      : "hud.space_map.on_overworld";
    return {e, key, a > 0.02f ? std::optional<ImVec2>(g) : std::nullopt};
}

void space_map_screen(UiState& ui, UiContext& ctx, const SpaceMapInput& in) {
    MapView& view = ui.map;
    SpaceMapState& st = ui.space_map;
    // 1. Gate.
    if (!ui.map_open || !view.space_tab || ui.mode != UiMode::Playing || ui.dead) return;
    // 2. The overworld's picture.
    if (in.planet_bake && (!st.planet_texture || st.planet_bake_id != in.planet_bake.get())) {
        const RgbaImage image = tile_2x2(in.planet_bake->size, world::opaque_planet_pixels(*in.planet_bake));
        if (st.planet_texture) ctx.release(*st.planet_texture);
        st.planet_texture = ctx.upload("space-map-planet", image.width, image.height, image.pixels);
        st.planet_bake_id = in.planet_bake.get();
    }
    // 3. The Moon's picture, baked off the main thread.
    if (!st.moon_texture || st.moon_texture->second != in.moon_seed) {
        std::optional<MoonBake> bake = std::move(st.moon_bake);
        st.moon_bake.reset();
        if (bake && bake->seed == in.moon_seed) {
            if (bake->done->load()) {
                if (auto pixels = bake->thread.join()) {
                    std::vector<uint8_t> image = std::move(*pixels);
                    premultiply(image);
                    if (st.moon_texture) ctx.release(st.moon_texture->first);
                    st.moon_texture = {ctx.upload("space-map-moon", kMoonDiscSide, kMoonDiscSide, image),
                                       in.moon_seed};
                }
            } else {
                st.moon_bake = std::move(bake);
            }
        } else {
            if (bake) bake->thread.detach();
            auto done = std::make_shared<std::atomic<bool>>(false);
            auto started = spawn_named("space-map-moon", [seed = in.moon_seed, done] {
                struct Flag {
                    std::atomic<bool>& f;
                    ~Flag() { f.store(true); }
                } flag{*done};
                return bake_moon_disc(seed);
            });
            if (started) st.moon_bake = MoonBake{in.moon_seed, std::move(*started), done};
        }
    }
    // 4. Backdrop and scale.
    const Rect screen = screen_rect(ctx);
    const float L = screen.x0, T = screen.y0, Rt = screen.x1, B = screen.y1;
    const float W = Rt - L, H = B - T;
    const Painter p = Painter::root(ctx);
    p.fill_rect(screen, {}, {4, 6, 12, 246});
    const float s = hud_scale(screen);
    // 6. Stars.
    for (uint32_t j = 0; j < 260; ++j) {
        const uint32_t h = (j * 0x9E3779B9u) ^ (j * 0xF5E53580u);
        const auto v = uint8_t(h % 170);
        p.circle({L + float(h % 65536) / 65535.0f * W, T + float(h >> 16) / 65535.0f * H},
                 (float(h % 3) * 0.4f + 0.6f) * s, opaque(uint8_t(60 + v), uint8_t(60 + v), uint8_t(80 + v)));
    }
    // 7. Header.
    p.text({L + 30 * s, T + 16 * s}, hud_font(Family::MorrowfenBody, 11.5f, s), opaque(232, 194, 124),
           translate("hud.space_map.kicker"));
    p.text({L + 28 * s, T + 28 * s}, {Family::MorrowfenSerif, 34 * s}, kHudText,
           translate("hud.space_map.title"));
    // 8. Close.
    if (menu_button(ctx, {Rt - 150 * s, T + 26 * s, Rt - 30 * s, T + 60 * s}, translate("hud.map.close"),
                    MenuButtonLook::Framed, s, 1.0f, "M")
            .clicked) {
        ui.map_open = false;
        view.marker_dialog.reset();
        ui.ui_sounds.push_back("ui_close");
        return;
    }
    space_map_tab(ui, ctx, in.place, screen, s, false);
    // 9. The bodies near home.
    const SpaceMapLayout l = space_map_layout(screen);
    const ImVec2 C = l.globe_centre, M = l.moon_centre, D = l.depths_centre;
    const float R = l.globe_radius, rm = l.moon_radius, rd = l.depths_radius;
    for (int k = 0; k < 8; ++k)
        p.circle_stroke(C, R + (2.2f * float(k) + 2) * s, 2.4f * s, space_alpha(90, 150, 255, 60 - 7 * k));
    const GlobeView g{C, globe_view_point(in), R};
    if (!st.planet_texture || !*st.planet_texture) {
        p.circle(C, R, opaque(18, 70, 96));
        text_at(p, C, {1, 1}, hud_font(Family::Proportional, 13, s), kMapMutedText,
                translate("hud.space_map.charting"));
    } else {
        planet_globe_mesh(g, p, *st.planet_texture, kWhite);
    }
    globe_project(g, p, 2048, 0.7f * s, {22, 22, 22, 22}, 1.2f * s, {116, 97, 62, 128});
    const Font line = hud_font(Family::Proportional, 12.5f, s);
    p.text({C.x - R, C.y + R + 14 * s}, {Family::MorrowfenSerif, 22 * s}, kHudText,
           std::string(sky::place_display_name(sky::kOverworld)));
    const bool wraps = in.home_wraps;
    const std::array<std::string, 2> over = {
        wraps ? tr_args("hud.space_map.overworld_round", {{"km", "16.4"}})
              : translate("hud.space_map.overworld_1"),
        tr_args("hud.space_map.overworld_2", {{"km", "1"}, {"m", "700"}})};
    for (int i = 0; i < 2; ++i)
        p.text({C.x - R, C.y + R + 14 * s + (26 + 17 * float(i)) * s}, line, kMapMutedText, over[size_t(i)]);
    const ImVec2 o = overworld_globe_point(l, g.view_centre, kMoonAnchor.x, kMoonAnchor.y);
    p.circle_stroke(o, 7 * s, 1.5f * s, opaque(220, 220, 230));
    dashes(p, o, M, 1.2f * s, {118, 118, 126, 150});
    if (st.moon_texture && st.moon_texture->first && st.moon_texture->second == in.moon_seed)
        paint_textured_disc(p, st.moon_texture->first, M, rm, kWhite);
    else
        p.circle(M, rm, opaque(120, 118, 114));
    p.circle_stroke(M, rm, s, opaque(70, 70, 72));
    const float mx = M.x + rm + 16 * s, my = M.y - 0.6f * rm;
    p.text({mx, my}, {Family::MorrowfenSerif, 22 * s}, kHudText, translate("hud.space_map.moon"));
    const std::array<std::string, 5> moon_lines = {
        tr_args("hud.space_map.moon_1", {{"km", "6"}, {"x", "2600"}, {"z", "-3400"}}),
        translate("hud.space_map.moon_2"), tr_args("hud.space_map.moon_3", {{"m", "260"}}),
        translate("hud.space_map.moon_4"),
        translate(in.moon_visited ? "hud.space_map.visited" : "hud.space_map.not_visited")};
    for (size_t i = 0; i < moon_lines.size(); ++i)
        p.text({mx, my + (26 + 17 * float(i)) * s}, line, kMapMutedText, moon_lines[i]);
    for (int k = 0; k < 6; ++k)
        p.circle(D, (18 - 3 * float(k)) * s + rd, space_alpha(255, 90, 20, 10 + 6 * k));
    p.circle(D, rd, opaque(70, 20, 14));
    for (int k = 0; k < 9; ++k) {
        const float d = (float(k % 4) * 0.17f + 0.25f) * rd;
        p.circle({D.x + d * std::cos(2.4f * float(k)), D.y + d * std::sin(2.4f * float(k))},
                 (2 * float(k % 3) + 2.5f) * s, opaque(240, 120, 30));
    }
    dashes(p, {C.x - 0.7f * R, C.y - 0.7f * R}, D, 1.2f * s, {141, 65, 24, 150});
    p.text({D.x - rd, D.y + rd + 12 * s}, {Family::MorrowfenSerif, 22 * s}, kHudText,
           std::string(sky::place_display_name(sky::kHell)));
    const std::array<std::string, 3> hell_lines = {
        translate("hud.space_map.hell_1"), translate("hud.space_map.hell_2"),
        translate(in.hell_visited ? "hud.space_map.visited" : "hud.space_map.not_visited")};
    for (size_t i = 0; i < hell_lines.size(); ++i)
        p.text({D.x - rd, D.y + rd + 12 * s + (26 + 17 * float(i)) * s}, line, kMapMutedText, hell_lines[i]);
    const PlayerPlace place = player_place(l, in);
    if (place.climb_from) p.segment(*place.climb_from, place.arrow, s, {160, 134, 58, 160});
    paint_you_arrow(p, place.arrow, in.facing, s);
    text_at(p, {place.arrow.x + 16 * s, place.arrow.y - 16 * s}, {0, 2},
            hud_font(Family::Proportional, 13, s), kYou, translate("hud.space_map.you"));
    // 10. The solar system.
    solar_panel(p, screen, s, in);
    // 11. Heights.
    const float x = Rt - 70 * s, y0 = T + 110 * s, y1 = B - 120 * s;
    p.segment({x, y0}, {x, y1}, 2 * s, opaque(120, 130, 150));
    static constexpr std::array<std::pair<const char*, float>, 5> kHeights = {
        {{"hud.space_map.sea", 0.0f},
         {"hud.space_map.air_thins", 700.0f},
         {"hud.space_map.space", 1000.0f},
         {"hud.space.moon", 6000.0f},
         {"hud.space_map.ceiling", 40000.0f}}};
    const Font tick = hud_font(Family::Proportional, 11.5f, s);
    for (const auto& [key, v] : kHeights) {
        const float y = height_scale_y(v, y0, y1);
        p.segment({x - 6 * s, y}, {x + 6 * s, y}, 1.5f * s, kMapMutedText);
        text_at(p, {x - 10 * s, y}, {2, 1}, tick, kMapMutedText, translate(key) + " " + height_label(v));
    }
    if (in.place == sky::kOverworld) {
        const float v = in.y - 3.0f, y = height_scale_y(v, y0, y1);
        p.circle({x, y}, 6 * s, kYou);
        text_at(p, {x + 10 * s, y}, {0, 1}, hud_font(Family::Proportional, 12, s), kYou,
                space_whole(v) + " m");
    }
    // 12. Status line.
    const std::string status = tr_args("hud.space_map.you_at", {{"place", translate(place.key)},
                                                                {"x", space_whole(in.x)},
                                                                {"y", space_whole(in.y)},
                                                                {"z", space_whole(in.z)}});
    text_at(p, {L + 30 * s, B - 30 * s}, {0, 1}, hud_font(Family::Proportional, 13, s), kHudText, status);
}

}  // namespace mf::ui
