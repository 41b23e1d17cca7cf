#include "ui/map/map_screen.h"

#include <SDL2/SDL_scancode.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "base/num.h"
#include "imgui_internal.h"
#include "ui/hud/hud_paint.h"
#include "ui/hud/menu_button.h"
#include "ui/map/map_globe.h"
#include "ui/map/map_markers.h"
#include "ui/map/map_projection.h"
#include "ui/map/map_tiles.h"
#include "ui/root.h"
#include "ui/toolkit/text.h"
#include "world/gen/maps/planet_bake.h"
#include "world/relief/finite_map.h"
#include "world/seeds/world_kind.h"

namespace mf::ui {
namespace {

// Tile pictures kept at once beyond those drawn this frame: the painter holds a few hundred
// textures in all, shared with every other screen.
constexpr size_t kTileTextureBudget = 256;

constexpr Rgba kMarkerRed = opaque(110, 36, 40);

bool key_pressed(SDL_Scancode code) {
    return ImGui::IsKeyPressed(int(code), false);
}

std::string no_decimals(float v) {
    return fmt::format("{:.0f}", v);
}

// The text on a rounded dark plate; `align` places the text's box at (x, y).
void paint_text_plate(const Painter& p, ImVec2 at, Align align, std::string_view text, Font font, Rgba colour,
                      float s) {
    const ImVec2 size = text_size(p.ctx(), font, text);
    const Rect box = align_rect(at, align, size);
    p.fill_rect(box.shrunk(-5 * s, -1.5f * s), Radii::all(std::round(3 * s)), {9, 16, 20, 210});
    p.text(box.min(), font, colour, text);
}

// A key label as a small cap whose right edge is at (x, y centre).
float legend_key_cap(const Painter& p, ImVec2 right_centre, std::string_view key, float s) {
    const Font font = hud_font(Family::MorrowfenBody, 11, s);
    const ImVec2 size = text_size(p.ctx(), font, key);
    const Rect r{right_centre.x - size.x - 12 * s, right_centre.y - 9 * s, right_centre.x,
                 right_centre.y + 9 * s};
    p.fill_rect(r, Radii::all(3 * s), {6, 12, 10, 170});
    p.stroke_rect(r, Radii::all(3 * s), 1.0f, {70, 58, 37, 77}, StrokeSide::Inside);
    p.text(align_rect(r.center(), {1, 1}, size).min(), font, kMapMutedText, key);
    return r.width();
}

struct SheetInput {
    bool hovered = false;
    ImVec2 drag{};
    bool primary_click = false;
    bool secondary_click = false;
    ImVec2 mouse{};
};

// The panel as one interactive area: hover, drags with either button, clicks that did not drag.
SheetInput sheet_input(const Rect& panel, bool enabled) {
    SheetInput in;
    ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiIO& io = ImGui::GetIO();
    in.mouse = io.MousePos;
    const Id id = make_id("morrowfen.map.sheet");
    const ImRect bb(panel.min(), panel.max());
    ImGui::ItemSize(bb);
    if (!enabled || !ImGui::ItemAdd(bb, id)) return in;
    // A press held over several frames keeps the sheet active: the drag goes on and the release
    // still clicks.
    ImGui::KeepAliveID(id);
    in.hovered = ImGui::ItemHoverable(bb, id);
    for (int b = 0; b < 2; ++b)
        if (in.hovered && ImGui::IsMouseClicked(b)) {
            ImGui::SetActiveID(id, g.CurrentWindow);
            ImGui::FocusWindow(g.CurrentWindow);
        }
    if (g.ActiveId == id) {
        const bool down = io.MouseDown[0] || io.MouseDown[1];
        if (down) in.drag = io.MouseDelta;
        for (int b = 0; b < 2; ++b)
            if (ImGui::IsMouseReleased(b)) {
                const bool still = io.MouseDragMaxDistanceSqr[b] < 36.0f;
                if (still && in.hovered) (b == 0 ? in.primary_click : in.secondary_click) = true;
            }
        if (!down) ImGui::ClearActiveID();
    }
    return in;
}

// The arrow of a player at Q facing (dx, dz) in units u: tip, side, notch, side.
std::array<ImVec2, 4> arrow_points(ImVec2 Q, float dx, float dz, float u) {
    const float inv = 1.0f / std::sqrt(dx * dx + dz * dz);
    ImVec2 d{0.0f, -1.0f};
    if (std::isfinite(inv) && inv > 0.0f) d = {dx * inv, dz * inv};
    const ImVec2 n{-d.y, d.x};
    return {ImVec2{Q.x + 13 * u * d.x, Q.y + 13 * u * d.y},
            ImVec2{Q.x - 8 * u * d.x + 8 * u * n.x, Q.y - 8 * u * d.y + 8 * u * n.y},
            ImVec2{Q.x - 4 * u * d.x, Q.y - 4 * u * d.y},
            ImVec2{Q.x - 8 * u * d.x - 8 * u * n.x, Q.y - 8 * u * d.y - 8 * u * n.y}};
}

void paint_player_arrow(const Painter& p, ImVec2 Q, const MapPlayer& player, float u, float outline,
                        bool shadow, float s) {
    const auto pts = arrow_points(Q, player.dx, player.dz, u);
    if (shadow) {
        std::array<ImVec2, 4> sh = pts;
        for (ImVec2& v : sh)
            v = {v.x + 1.5f * s, v.y + 2 * s};
        // The arrow is concave at its notch: two convex halves.
        p.convex(std::array<ImVec2, 3>{sh[0], sh[1], sh[2]}, {0, 0, 0, 90});
        p.convex(std::array<ImVec2, 3>{sh[0], sh[2], sh[3]}, {0, 0, 0, 90});
    }
    p.convex(std::array<ImVec2, 3>{pts[0], pts[1], pts[2]}, kHudText);
    p.convex(std::array<ImVec2, 3>{pts[0], pts[2], pts[3]}, shadow ? opaque(214, 196, 160) : kHudText);
    p.polyline(pts, true, outline, kMarkerRed);
}

// Everything one frame of the screen shares.
struct MapFrame {
    UiState& ui;
    UiContext& ctx;
    save::MapState& map;
    const MapPlayer& player;
    MapView& view;
    Painter p;
    Painter clipped;
    Rect screen;
    Rect panel;
    float s = 1.0f;
    world::WorldKind kind{};
    int32_t circumference = 0;
    bool wraps = false;
    bool dialog_open = false;
};

// The texture of an explored tile, built or rebuilt for its current version; none until its survey
// arrived.
std::optional<Texture> tile_texture(MapFrame& f, save::TileKey key) {
    MapView& view = f.view;
    const auto rev = f.map.revisions.find(key);
    const int32_t version = rev != f.map.revisions.end() ? int32_t(rev->second) : 0;
    const auto cached = view.tile_textures.find(key);
    if (cached != view.tile_textures.end() && cached->second.version == version && cached->second.texture) {
        cached->second.used_frame = view.frame;
        return cached->second.texture;
    }
    const world::SharedMapTile survey = f.map.survey.map_tile_at(key.first, key.second);
    if (!survey) return std::nullopt;
    std::vector<uint8_t> image = map_tile_image(f.map, key, *survey);
    premultiply(image);
    if (cached == view.tile_textures.end() && view.tile_textures.size() >= kTileTextureBudget) {
        // Make room: the pictures not drawn in the last frames go first.
        for (auto it = view.tile_textures.begin(); it != view.tile_textures.end();) {
            if (it->second.used_frame + 1 < view.frame) {
                f.ctx.release(it->second.texture);
                it = view.tile_textures.erase(it);
            } else {
                ++it;
            }
        }
    }
    const std::string name = fmt::format("Map tile {} {}", key.first, key.second);
    TileTexture& entry = view.tile_textures[key];
    f.ctx.release(entry.texture);
    entry.texture = f.ctx.upload_nearest(name, kMapTileSide, kMapTileSide, image);
    entry.version = version;
    entry.used_frame = view.frame;
    if (!entry.texture) return std::nullopt;
    return entry.texture;
}

MapProjection flat_projection(const MapFrame& f) {
    MapProjection pr;
    pr.screen_centre = f.panel.center();
    pr.view_centre = f.view.centre;
    pr.scale = f.ui.map_zoom * f.s;
    if (f.circumference > 0) {
        pr.sphere = true;
        pr.circumference = f.circumference;
        pr.radius = pr.scale * float(f.circumference) / base::kTwoPi;
    }
    return pr;
}

void draw_flat_tiles(MapFrame& f, const MapProjection& pr, ImVec2 offset, const Rect& visible) {
    const float k = pr.scale;
    const ImVec2 P = pr.screen_centre, c = pr.view_centre;
    std::vector<save::TileKey> keys;
    for (const auto& [key, bits] : f.map.tiles) {
        const float x0 = 128.0f * float(key.first) + offset.x, z0 = 128.0f * float(key.second) + offset.y;
        if (x0 < visible.x1 && x0 + 128 > visible.x0 && z0 < visible.y1 && z0 + 128 > visible.y0)
            keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    for (const save::TileKey& key : keys) {
        const auto tex = tile_texture(f, key);
        if (!tex) continue;
        const float x0 = 128.0f * float(key.first) + offset.x, z0 = 128.0f * float(key.second) + offset.y;
        const Rect r{P.x + k * (x0 - c.x), P.y + k * (z0 - c.y), P.x + k * (x0 + 128 - c.x),
                     P.y + k * (z0 + 128 - c.y)};
        f.clipped.image(*tex, r, {}, {0, 0}, {1, 1}, kWhite);
    }
}

void draw_planet_under(MapFrame& f, const MapProjection& pr) {
    const Painter& p = f.clipped;
    const Rect& panel = f.panel;
    p.fill_rect(panel, {}, opaque(6, 8, 14));
    for (uint32_t j = 0; j < 180; ++j) {
        const uint32_t h = (j * 0x9E3779B9u) ^ (j * 0xD794D600u);
        const ImVec2 at{panel.x0 + float(h % 65536) / 65535.0f * panel.width(),
                        panel.y0 + float(h >> 16) / 65535.0f * panel.height()};
        const auto g = uint8_t(h % 150);
        p.circle(at, (float(h % 3) * 0.4f + 0.5f) * f.s,
                 opaque(uint8_t(70 + g), uint8_t(70 + g), uint8_t(86 + g)));
    }
    p.circle(pr.screen_centre, pr.radius, opaque(150, 140, 118));
    const float C = float(f.circumference), R = C / base::kTwoPi;
    std::vector<save::TileKey> keys;
    for (const auto& [key, bits] : f.map.tiles)
        keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    for (const save::TileKey& key : keys) {
        const float tx = 128.0f * float(key.first) + 64, tz = 128.0f * float(key.second) + 64;
        const float wx = wrap_offset(tx - pr.view_centre.x, C), wz = wrap_offset(tz - pr.view_centre.y, C);
        if (std::sqrt(wx * wx + wz * wz) > R * base::kHalfPi + 128) continue;
        const auto tex = tile_texture(f, key);
        if (!tex) continue;
        const auto grid =
            sphere_grid_points(pr, {128.0f * float(key.first), 128.0f * float(key.second)}, 16, 8);
        std::vector<MeshVertex> vertices;
        std::vector<uint32_t> indices;
        std::array<int, 81> slot;
        slot.fill(-1);
        const auto vertex = [&](int k) {
            if (slot[size_t(k)] < 0) {
                slot[size_t(k)] = int(vertices.size());
                vertices.push_back(
                    {grid[size_t(k)].second, {float(k % 9) / 8.0f, float(k / 9) / 8.0f}, kWhite});
            }
            return uint32_t(slot[size_t(k)]);
        };
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j) {
                const int k = 9 * i + j;
                if (!(grid[size_t(k)].first && grid[size_t(k + 1)].first && grid[size_t(k + 10)].first &&
                      grid[size_t(k + 9)].first))
                    continue;
                for (int v : {k, k + 1, k + 10, k, k + 10, k + 9})
                    indices.push_back(vertex(v));
            }
        if (!indices.empty()) paint_mesh(p, *tex, vertices, indices);
    }
}

void draw_planet_over(MapFrame& f, const MapProjection& pr) {
    const Painter& p = f.clipped;
    const float C = float(f.circumference);
    for (int j = 0; j < 12; ++j) {
        const float v = float(j) * C / 12.0f - C / 2.0f;
        for (int axis = 0; axis < 2; ++axis) {
            std::optional<ImVec2> previous;
            for (int i = 0; i <= 96; ++i) {
                const float along = -C / 2.0f + float(i) * C / 96.0f;
                const ImVec2 q = axis == 0 ? sphere_project(pr, v, along) : sphere_project(pr, along, v);
                const bool visible = q.x != kHiddenPoint.x || q.y != kHiddenPoint.y;
                if (visible && previous) {
                    const float dx = q.x - previous->x, dy = q.y - previous->y;
                    if (std::sqrt(dx * dx + dy * dy) < pr.radius / 2)
                        p.segment(*previous, q, f.s, {16, 12, 8, 70});
                }
                previous = visible ? std::optional<ImVec2>(q) : std::nullopt;
            }
        }
    }
    static constexpr std::array<uint8_t, 10> kLimb = {10, 10, 12, 16, 21, 27, 35, 44, 54, 66};
    for (size_t i = 0; i < kLimb.size(); ++i) {
        const float fr = 0.80f + 0.02f * float(i);
        p.circle_stroke(pr.screen_centre, fr * pr.radius, 0.02f * pr.radius + 1, {0, 0, 0, kLimb[i]});
    }
    p.circle_stroke(pr.screen_centre, pr.radius + 1.5f * f.s, 2 * f.s, {118, 121, 129, 150});
}

void dashed_line(const Painter& p, ImVec2 a, ImVec2 b, float dash, float gap, float width, Rgba colour) {
    const float dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 0.0f) || !(dash > 0.0f)) return;
    const ImVec2 u{dx / len, dy / len};
    for (float t = 0.0f; t < len; t += dash + gap) {
        const float e = std::min(t + dash, len);
        p.segment({a.x + u.x * t, a.y + u.y * t}, {a.x + u.x * e, a.y + u.y * e}, width, colour);
    }
}

void draw_grid(MapFrame& f, const MapProjection& pr, const Rect& visible) {
    const float k = pr.scale;
    const float step = nice_step(160.0f / k);
    for (float x = std::floor(visible.x0 / step) * step; x < visible.x1; x += step) {
        const float X = pr.screen_centre.x + k * (x - pr.view_centre.x);
        f.clipped.segment({X, f.panel.y0}, {X, f.panel.y1}, 1.0f, {15, 11, 7, 41});
    }
    for (float z = std::floor(visible.y0 / step) * step; z < visible.y1; z += step) {
        const float Y = pr.screen_centre.y + k * (z - pr.view_centre.y);
        f.clipped.segment({f.panel.x0, Y}, {f.panel.x1, Y}, 1.0f, {15, 11, 7, 41});
    }
}

void map_edge_overlay(const Painter& p, const Rect& panel, float s, uint64_t seed, const MapProjection& pr) {
    const auto kind = world::world_kind_of_seed(seed);
    if (kind != world::WorldKind::Islands && kind != world::WorldKind::Biomes) return;
    const auto limit = world::map_limit_enabled(seed);
    if (!limit) return;
    const float L = *limit, E = L + 128;
    const ImVec2 o0 = sphere_project(pr, -E, -E), o1 = sphere_project(pr, E, E);
    const ImVec2 l0 = sphere_project(pr, -L, -L), l1 = sphere_project(pr, L, L);
    const Rgba dark{13, 11, 18, 235};
    const float top = std::clamp(o0.y, panel.y0, panel.y1), bottom = std::clamp(o1.y, panel.y0, panel.y1);
    p.fill_rect({panel.x0, panel.y0, panel.x1, top}, {}, dark);
    p.fill_rect({panel.x0, bottom, panel.x1, panel.y1}, {}, dark);
    p.fill_rect({panel.x0, top, std::clamp(o0.x, panel.x0, panel.x1), bottom}, {}, dark);
    p.fill_rect({std::clamp(o1.x, panel.x0, panel.x1), top, panel.x1, bottom}, {}, dark);
    const float band = std::max((l1.x - l0.x) / (2 * L) * 96.0f, 2 * s);
    p.stroke_rect({o0.x, o0.y, o1.x, o1.y}, {}, band, {52, 40, 76, 230}, StrokeSide::Inside);
    const Rgba gold = opaque(176, 132, 52);
    dashed_line(p, l0, {l1.x, l0.y}, 9 * s, 6 * s, 1.6f * s, gold);
    dashed_line(p, {l1.x, l0.y}, l1, 9 * s, 6 * s, 1.6f * s, gold);
    dashed_line(p, l1, {l0.x, l1.y}, 9 * s, 6 * s, 1.6f * s, gold);
    dashed_line(p, {l0.x, l1.y}, l0, 9 * s, 6 * s, 1.6f * s, gold);
    const auto label = [&](ImVec2 at, std::string_view key, float size, Rgba colour) {
        if (!panel.contains(at)) return;
        const Font font = hud_font(Family::MorrowfenBody, size, s);
        const std::string text = translate(key);
        p.text(align_rect(at, {1, 2}, text_size(p.ctx(), font, text)).min(), font, colour, text);
    };
    label({(l0.x + l1.x) / 2, l0.y - 8 * s}, "hud.map.edge", 12, opaque(120, 84, 30));
    label({(o0.x + o1.x) / 2, o0.y - 14 * s}, "hud.map.abyss", 13, opaque(170, 150, 210));
}

// Draws the markers; answers the one under the pointer (the last in drawing order).
std::optional<size_t> draw_markers(MapFrame& f, const MapProjection& pr, std::span<const ImVec2> offsets,
                                   const SheetInput& in) {
    const float G = 34 * f.s;
    const Rect reach = f.panel.shrunk(-G);
    std::optional<size_t> under;
    for (size_t i = 0; i < f.map.markers.size(); ++i) {
        const save::Marker& m = f.map.markers[i];
        for (const ImVec2& off : offsets) {
            const ImVec2 Q = sphere_project(pr, m.x + off.x, m.z + off.y);
            if (!reach.contains(Q)) continue;
            float t = G;
            if (!f.dialog_open && in.hovered) {
                const float dx = in.mouse.x - Q.x, dy = in.mouse.y - Q.y;
                if (std::sqrt(dx * dx + dy * dy) < 0.55f * G) {
                    under = i;
                    t = 1.18f * G;
                }
            }
            const Painter& p = f.clipped;
            paint_ellipse(p, {Q.x, Q.y + 0.38f * t}, 0.34f * t, 0.11f * t, {0, 0, 0, 70}, 0.0f, {});
            paint_marker_icon(f.view.icons, p, marker_icon_index(f.view.icons.names, m.icon).value_or(0),
                              Rect::centered(Q, t, t));
            if (!m.label.empty()) {
                const Font font = hud_font(Family::MorrowfenBody, 12, f.s);
                const ImVec2 size = text_size(f.ctx, font, m.label);
                const Rect plate =
                    Rect::centered({Q.x, Q.y + t / 2 + 9 * f.s}, size.x + 10 * f.s, size.y + 3 * f.s);
                const Radii rad = Radii::all(std::clamp(std::round(3 * f.s), 0.0f, 255.0f));
                p.fill_rect(plate, rad, {215, 205, 176, 225});
                p.stroke_rect(plate, rad, 1.0f, {48, 35, 22, 128}, StrokeSide::Inside);
                p.text(align_rect(plate.center(), {1, 1}, size).min(), font, opaque(52, 36, 22), m.label);
            }
        }
    }
    return under;
}

void draw_player_marker(MapFrame& f, const MapProjection& pr) {
    ImVec2 at{f.player.x, f.player.z};
    if (f.wraps) {
        at = {f.view.centre.x + wrap_offset(at.x - f.view.centre.x, float(kWrapPeriod)),
              f.view.centre.y + wrap_offset(at.y - f.view.centre.y, float(kWrapPeriod))};
    }
    ImVec2 Q = sphere_project(pr, at.x, at.y);
    const Rect inner = f.panel.shrunk(14 * f.s);
    const bool inside = Q.x >= inner.x0 && Q.x <= inner.x1 && Q.y >= inner.y0 && Q.y <= inner.y1;
    Q = {std::clamp(Q.x, inner.x0, inner.x1), std::clamp(Q.y, inner.y0, inner.y1)};
    if (inside) {
        const double t = 1.6 * f.ctx.time;
        const float fr = float(t - std::floor(t));
        f.clipped.circle_stroke(Q, (16 * fr + 10) * f.s, 2 * f.s, scaled(kMarkerRed, 1.0f - fr));
    }
    paint_player_arrow(f.clipped, Q, f.player, inside ? f.s : 0.75f * f.s, 1.6f * f.s, true, f.s);
}

void draw_compass(MapFrame& f) {
    const Painter& p = f.clipped;
    const float s = f.s;
    const ImVec2 K{f.panel.x1 - 52 * s, f.panel.y0 + 52 * s};
    p.circle(K, 36 * s, {206, 196, 169, 215});
    p.circle_stroke(K, 36 * s, 1.5f * s, {77, 56, 35, 204});
    p.circle_stroke(K, 30 * s, s, {34, 25, 15, 89});
    static constexpr std::array<std::pair<const char*, float>, 4> kDirs = {
        {{"N", 0.0f}, {"E", 90.0f}, {"S", 180.0f}, {"W", 270.0f}}};
    for (const auto& [letter, deg] : kDirs) {
        const bool north = deg == 0.0f;
        const float a = deg * base::kRadiansPerDegree, sa = std::sin(a), ca = std::cos(a);
        const Rgba colour = north ? kMarkerRed : opaque(96, 70, 44);
        const Rgba needle = north ? colour : scaled(colour, 0.75f);
        p.convex(std::array<ImVec2, 3>{ImVec2{K.x + 24 * s * sa, K.y - 24 * s * ca},
                                       ImVec2{K.x + 5 * s * ca, K.y + 5 * s * sa},
                                       ImVec2{K.x - 5 * s * ca, K.y - 5 * s * sa}},
                 needle);
        const Font font = hud_font(Family::MorrowfenBody, 10.5f, s);
        const ImVec2 size = text_size(f.ctx, font, letter);
        p.text(align_rect({K.x + 31.5f * s * sa, K.y - 31.5f * s * ca}, {1, 1}, size).min(), font, colour,
               letter);
    }
    p.circle(K, 3 * s, opaque(201, 158, 92));
}

std::string scale_label(float step) {
    if (step >= 1000.0f) return fmt::format("{} km", step / 1000.0f);
    return fmt::format("{} m", step);
}

void draw_scale_bar(MapFrame& f, float k) {
    const Painter& p = f.clipped;
    const float s = f.s;
    const float step = nice_step(110.0f / k);
    const float B = k * step;
    const float x0 = f.panel.x0 + 18 * s, y0 = f.panel.y1 - 20 * s;
    p.fill_rect(Rect::from_size(x0 - 8 * s, y0 - 22 * s, 16 * s + B, 32 * s),
                Radii::all(std::clamp(std::round(4 * s), 0.0f, 255.0f)), {191, 182, 157, 200});
    const Rect first = Rect::from_size(x0, y0 - 4 * s, B / 2, 5 * s), second = first.moved(B / 2, 0);
    p.fill_rect(first, {}, opaque(96, 70, 44));
    p.fill_rect(second, {}, opaque(244, 232, 200));
    p.stroke_rect(first, {}, 1.0f, opaque(96, 70, 44), StrokeSide::Inside);
    p.stroke_rect(second, {}, 1.0f, opaque(96, 70, 44), StrokeSide::Inside);
    const Font font = hud_font(Family::MorrowfenBody, 11, s);
    const std::string text = scale_label(step);
    p.text(align_rect({x0, y0 - 8 * s}, {0, 2}, text_size(f.ctx, font, text)).min(), font, opaque(96, 70, 44),
           text);
}

void draw_legend(MapFrame& f) {
    static constexpr std::array<std::pair<const char*, const char*>, 6> kLegend = {{
        {"hud.map.key.drag", "hud.map.pan"},
        {"hud.map.key.wheel", "hud.map.zoom"},
        {"hud.map.key.click", "hud.map.marker"},
        {"hud.map.key.right_click", "hud.map.remove"},
        {"hud.key.space", "hud.map.centre"},
        {"hud.map.key.close", "hud.map.close"},
    }};
    const float s = f.s, y = f.screen.y1 - 20 * s;
    float x = f.panel.x0;
    for (const auto& [key, action] : kLegend) {
        const std::string k = translate(key), a = translate(action);
        const float tw = text_size(f.ctx, hud_font(Family::MorrowfenBody, 11, s), k).x;
        const float right = x + tw + 12 * s;
        legend_key_cap(f.p, {right, y}, k, s);
        const Font font = hud_font(Family::Proportional, 12, s);
        const ImVec2 size = text_size(f.ctx, font, a);
        f.p.text(align_rect({right + 6 * s, y}, {0, 1}, size).min(), font, {173, 167, 149, 230}, a);
        x = right + 6 * s + size.x + 16 * s;
    }
}

ImVec2 wrapped_point(const MapFrame& f, ImVec2 w) {
    if (!f.wraps) return w;
    return {wrap_offset(w.x, float(kWrapPeriod)), wrap_offset(w.y, float(kWrapPeriod))};
}

void globe_view(MapFrame& f, const SheetInput& in) {
    MapView& view = f.view;
    const Painter& p = f.clipped;
    const float s = f.s;
    GlobeView g;
    g.screen_centre = f.panel.center();
    g.radius = 0.44f * std::min(f.panel.width(), f.panel.height());
    g.view_centre = view.globe_centre.value_or(ImVec2{f.player.x, f.player.z});
    p.fill_rect(f.panel, {}, {6, 9, 16, 250});
    if (in.drag.x != 0.0f || in.drag.y != 0.0f) {
        g.view_centre = {
            wrap_offset(g.view_centre.x - in.drag.x / g.radius * kWrapGlobeRadius, float(kWrapPeriod)),
            wrap_offset(g.view_centre.y - in.drag.y / g.radius * kWrapGlobeRadius, float(kWrapPeriod))};
        view.globe_centre = g.view_centre;
    }
    g.view_centre = {wrap_offset(g.view_centre.x, float(kWrapPeriod)),
                     wrap_offset(g.view_centre.y, float(kWrapPeriod))};
    for (int j = 0; j < 7; ++j)
        p.circle_stroke(g.screen_centre, g.radius + (2.1f * float(j) + 1.5f) * s, 2.2f * s,
                        at_alpha(90, 150, 255, uint8_t(56 - 7 * j)));
    if (const auto bake = world::shared_view_snapshot(f.map.seed)) {
        if (!view.planet_texture || view.planet_texture->second != bake.get()) {
            const RgbaImage image = tile_2x2(bake->size, world::opaque_planet_pixels(*bake));
            if (view.planet_texture) f.ctx.release(view.planet_texture->first);
            view.planet_texture = {f.ctx.upload("map-globe-planet", image.width, image.height, image.pixels),
                                   bake.get()};
        }
    }
    const double area = explored_area_m2(f.map);
    if (!view.fog_texture || std::fabs(area - view.fog_texture->second) > 40000.0) {
        const RgbaImage image = tile_2x2(kFogSide, globe_fog_image(f.map));
        if (view.fog_texture) f.ctx.release(view.fog_texture->first);
        view.fog_texture = {f.ctx.upload("map-globe-fog", image.width, image.height, image.pixels), area};
    }
    if (!view.planet_texture || !view.planet_texture->first) {
        p.circle(g.screen_centre, g.radius, opaque(18, 70, 96));
        const Font font = hud_font(Family::Proportional, 13, s);
        const std::string text = translate("hud.map.charting");
        p.text(align_rect(g.screen_centre, {1, 1}, text_size(f.ctx, font, text)).min(), font, kMapMutedText,
               text);
    } else {
        planet_globe_mesh(g, p, view.planet_texture->first, kWhite);
    }
    if (view.fog_texture && view.fog_texture->first) planet_globe_mesh(g, p, view.fog_texture->first, kWhite);
    globe_project(g, p, 2048, 0.8f * s, {28, 28, 28, 28}, 1.4f * s, {139, 116, 74, 153});
    if (f.map.route)
        wrap_globe_segment(g, p, {f.player.x, f.player.z}, {(*f.map.route)[0], (*f.map.route)[1]}, 2 * s,
                           kHudAmber);
    for (const save::Marker& m : f.map.markers)
        if (const auto q = wrap_globe_project(g, m.x, m.z))
            paint_marker_icon(view.icons, p, marker_icon_index(view.icons.names, m.icon).value_or(0),
                              Rect::centered(*q, 24 * s, 24 * s));
    if (const auto q = wrap_globe_project(g, f.player.x, f.player.z))
        paint_player_arrow(p, *q, f.player, 0.9f * s, 1.6f * s, false, s);
    const std::string hint = tr_args("hud.map.globe_hint", {{"km", "16.4"}});
    paint_text_plate(p, {f.panel.x0 + 14 * s, f.panel.y1 - 14 * s}, {0, 2}, hint,
                     hud_font(Family::Proportional, 11.5f, s), kHudWhite, s);
    if (in.primary_click && std::isfinite(in.mouse.x) && std::isfinite(in.mouse.y))
        if (const auto w = wrap_globe_unproject(g, in.mouse)) {
            f.ui.ui_sounds.push_back("ui_open");
            view.marker_dialog = new_marker_dialog(view, *w);
        }
}

}  // namespace

int32_t map_circumference(uint64_t seed) {
    const auto kind = world::world_kind_of_seed(seed);
    if (kind == world::WorldKind::Moon) return world::kMoonPeriod;
    const auto k = uint8_t(kind);
    return k < world::kPlanetPeriods.size() ? world::kPlanetPeriods[k] : 0;
}

bool world_wraps(uint64_t seed) {
    return world::world_kind_of_seed(seed) == world::WorldKind::Biomes && !world::map_limit_enabled(seed);
}

float nice_step(float t) {
    const float m = std::pow(10.0f, std::floor(std::log10(std::max(t, 1.0f))));
    for (float f : {1.0f, 2.0f, 5.0f})
        if (f * m >= t) return f * m;
    return 10.0f * m;
}

// The interface state starts on the overworld without including the sky's tables.
static_assert(sky::kOverworld == 8);

std::string_view map_title_key(sky::Place place) {
    if (place == sky::kHell) return "hud.map.title.hell";
    if (place == sky::kMoon) return "hud.map.title.moon";
    if (place < sky::kOverworld) return "hud.map.title.planet";
    return "hud.map.title.overworld";
}

void space_map_tab(UiState& ui, UiContext& ctx, sky::Place place, const Rect& screen, float s,
                   bool has_globe_toggle) {
    ui.map_title = std::string(map_title_key(place));
    const bool space = ui.map.space_tab;
    if (!space && ui.map.marker_dialog) return;
    const float shift = has_globe_toggle ? 140 * s : 0.0f;
    const Rect r{screen.x1 - 434 * s - shift, screen.y0 + 26 * s, screen.x1 - 314 * s - shift,
                 screen.y0 + 60 * s};
    if (menu_button(ctx, r, translate("hud.map.tab_space"),
                    space ? MenuButtonLook::Gold : MenuButtonLook::Framed, s, 1.0f, std::nullopt)
            .clicked) {
        ui.map.space_tab = !space;
        ui.ui_sounds.push_back("ui_click");
    }
}

void map_screen(UiState& ui, UiContext& ctx, save::MapState& map, const MapPlayer& player) {
    MapView& view = ui.map;
    // 1. Gate.
    if (ui.dead) {
        ui.map_open = false;
        view.marker_dialog.reset();
        return;
    }
    if (!ui.map_open || ui.mode != UiMode::Playing || view.space_tab) return;
    ++view.frame;
    if (!view.icons_ready) {
        view.icons = marker_icon_set(ui.map_icons);
        view.icons_ready = true;
    }
    // 2. Scale.
    const Rect screen = screen_rect(ctx);
    const float s = hud_scale(screen);
    MapFrame f{ui, ctx, map, player, view, Painter::root(ctx), Painter::root(ctx), screen, {}, s};
    // 3. The survey, the kind and the seed.
    map.survey.drain_map_survey();
    f.kind = world::world_kind_of_seed(map.seed);
    f.circumference = map_circumference(map.seed);
    bool seed_changed = false;
    if (view.tracked_seed != map.seed) {
        for (auto& [key, entry] : view.tile_textures)
            ctx.release(entry.texture);
        view.tile_textures.clear();
        view.tracked_seed = map.seed;
        view.follow = true;
        seed_changed = true;
    }
    // 4. Wrapping and following.
    f.wraps = world_wraps(map.seed);
    if (!f.wraps) view.globe = false;
    if (view.follow) view.centre = {player.x, player.z};
    f.dialog_open = view.marker_dialog.has_value();
    const float L = screen.x0, T = screen.y0, R = screen.x1, B = screen.y1;
    const Painter& p = f.p;
    // 5. Backdrop, the space tab (which sets the title) and header.
    p.fill_rect(screen, {}, {0, 0, 0, 205});
    space_map_tab(ui, ctx, ui.map_place, screen, s, f.wraps);
    const Font kicker = hud_font(Family::MorrowfenBody, 11.5f, s);
    p.text({L + 30 * s, T + 16 * s}, kicker, opaque(232, 194, 124), translate("hud.map.kicker"));
    p.text({L + 28 * s, T + 28 * s}, {Family::MorrowfenSerif, 34 * s}, kHudText, translate(ui.map_title));
    const double km2 = explored_area_m2(map) / 1e6;
    const std::string explored = tr_args("hud.map.explored", {{"km2", fmt::format("{:.2f}", km2)},
                                                              {"n", fmt::format("{}", map.markers.size())}});
    const Font line = hud_font(Family::Proportional, 12.5f, s);
    p.text(align_rect({L + 260 * s, T + 46 * s}, {0, 1}, text_size(ctx, line, explored)).min(), line,
           kMapMutedText, explored);
    // 6. Buttons.
    const bool close = menu_button(ctx, {R - 150 * s, T + 26 * s, R - 30 * s, T + 60 * s},
                                   translate("hud.map.close"), MenuButtonLook::Framed, s, 1.0f, "M")
                           .clicked;
    if (close && !f.dialog_open) {
        ui.map_open = false;
        view.marker_dialog.reset();
        ui.ui_sounds.push_back("ui_close");
        return;
    }
    const std::string space_key = translate("hud.key.space");
    const bool centre = menu_button(ctx, {R - 290 * s, T + 26 * s, R - 160 * s, T + 60 * s},
                                    translate("hud.map.centre"), MenuButtonLook::Framed, s, 1.0f, space_key)
                            .clicked ||
                        (key_pressed(SDL_SCANCODE_SPACE));
    if (centre && !f.dialog_open) {
        view.follow = true;
        view.centre = {player.x, player.z};
        view.globe_centre.reset();
        ui.ui_sounds.push_back("ui_click");
    }
    if (f.wraps) {
        const bool toggle = menu_button(ctx, {R - 430 * s, T + 26 * s, R - 300 * s, T + 60 * s},
                                        translate(view.globe ? "hud.map.flat" : "hud.map.globe"),
                                        MenuButtonLook::Framed, s, 1.0f, "G")
                                .clicked ||
                            (key_pressed(SDL_SCANCODE_G));
        if (toggle && !f.dialog_open) {
            view.globe = !view.globe;
            view.globe_centre.reset();
            ui.ui_sounds.push_back("ui_click");
        }
    }
    // 7. Panel and parchment.
    f.panel = {L + 28 * s, T + 76 * s, R - 28 * s, B - 40 * s};
    paint_chamfered_rect(p, f.panel.shrunk(-5 * s), 9 * s, opaque(58, 42, 26), {1.0f, {116, 97, 62, 128}});
    if (!view.parchment) {
        std::vector<uint8_t> image = parchment_image();
        premultiply(image);
        view.parchment = ctx.upload("Map parchment", kParchmentSide, kParchmentSide, image);
    }
    f.clipped = p.with_clip(f.panel);
    for (float y = f.panel.y0; y < f.panel.y1; y += 256 * s)
        for (float x = f.panel.x0; x < f.panel.x1; x += 256 * s)
            f.clipped.image(*view.parchment, Rect::from_size(x, y, 256 * s, 256 * s), {}, {0, 0}, {1, 1},
                            kWhite);
    // 8. The sheet.
    const SheetInput in = sheet_input(f.panel, !f.dialog_open);
    // 9. A sphere world's first zoom.
    if (seed_changed && f.circumference > 0)
        ui.map_zoom = std::clamp(
            std::min(f.panel.width(), f.panel.height()) * 0.42f / (float(f.circumference) / base::kTwoPi * s),
            kMinMapZoom, kMaxMapZoom);
    // 10. The globe.
    if (f.wraps && view.globe) {
        globe_view(f, in);
        marker_dialog(ui, ctx, screen, s, map);
        return;
    }
    // 11. Flat and planet views.
    const bool sphere = f.circumference > 0;
    const float Cf = float(f.circumference);
    float k = ui.map_zoom * s;
    const ImVec2 P = f.panel.center();
    if (!f.dialog_open) {
        if (in.drag.x != 0.0f || in.drag.y != 0.0f) {
            view.centre = {view.centre.x - in.drag.x / k, view.centre.y - in.drag.y / k};
            if (sphere) view.centre = {wrap_offset(view.centre.x, Cf), wrap_offset(view.centre.y, Cf)};
            view.follow = false;
            if (f.wraps)
                view.centre = {wrap_offset(view.centre.x, float(kWrapPeriod)),
                               wrap_offset(view.centre.y, float(kWrapPeriod))};
        }
        const int steps = int(key_pressed(SDL_SCANCODE_KP_PLUS)) + int(key_pressed(SDL_SCANCODE_EQUALS)) -
                          int(key_pressed(SDL_SCANCODE_MINUS)) - int(key_pressed(SDL_SCANCODE_KP_MINUS));
        const float scroll = ctx.scroll_y;
        const float factor = std::exp(0.0025f * scroll) * std::pow(1.25f, float(steps));
        if (factor != 1.0f) {
            const float k_old = k;
            ui.map_zoom = std::clamp(ui.map_zoom * factor, kMinMapZoom, kMaxMapZoom);
            k = ui.map_zoom * s;
            const bool at_pointer = in.hovered && scroll != 0.0f && !sphere;
            const ImVec2 anchor = at_pointer ? in.mouse : P;
            view.centre = {view.centre.x + (anchor.x - P.x) / k_old - (anchor.x - P.x) / k,
                           view.centre.y + (anchor.y - P.y) / k_old - (anchor.y - P.y) / k};
            if (at_pointer) view.follow = false;
        }
    }
    const MapProjection pr = flat_projection(f);
    const Rect visible{(f.panel.x0 - P.x) / k + view.centre.x, (f.panel.y0 - P.y) / k + view.centre.y,
                       (f.panel.x1 - P.x) / k + view.centre.x, (f.panel.y1 - P.y) / k + view.centre.y};
    std::vector<ImVec2> offsets;
    if (f.wraps) {
        const auto copy = [](float v) { return int(std::floor((v + 8192.0f) / 16384.0f)); };
        for (int i = copy(visible.x0); i <= copy(visible.x1); ++i)
            for (int j = copy(visible.y0); j <= copy(visible.y1); ++j)
                offsets.push_back({16384.0f * float(i), 16384.0f * float(j)});
    } else {
        offsets.push_back({0, 0});
    }
    if (sphere) {
        draw_planet_under(f, pr);
        draw_planet_over(f, pr);
    } else {
        for (const ImVec2& off : offsets)
            draw_flat_tiles(f, pr, off, visible);
        draw_grid(f, pr, visible);
        map_edge_overlay(f.clipped, f.panel, s, map.seed, pr);
        if (f.wraps)
            for (const ImVec2& off : offsets) {
                const float X = P.x + k * (off.x - 8192.0f - view.centre.x);
                const float Y = P.y + k * (off.y - 8192.0f - view.centre.y);
                const Rgba seam{128, 107, 68, 140};
                if (X >= f.panel.x0 && X <= f.panel.x1)
                    dashed_line(f.clipped, {X, f.panel.y0}, {X, f.panel.y1}, 9 * s, 6 * s, 1.4f * s, seam);
                if (Y >= f.panel.y0 && Y <= f.panel.y1)
                    dashed_line(f.clipped, {f.panel.x0, Y}, {f.panel.x1, Y}, 9 * s, 6 * s, 1.4f * s, seam);
            }
    }
    const std::optional<size_t> under =
        draw_markers(f, pr, sphere ? std::span<const ImVec2>(offsets.data(), 1) : offsets, in);
    draw_player_marker(f, pr);
    draw_compass(f);
    draw_scale_bar(f, k);
    // 12. The readout under the pointer.
    if (!f.dialog_open && in.hovered) {
        const ImVec2 w = wrapped_point(f, sphere_unproject(pr, in.mouse));
        std::string text = "X " + no_decimals(w.x) + "  Z " + no_decimals(w.y);
        if (!save::is_cell_explored(map, int32_t(std::floor(w.x / 2)), int32_t(std::floor(w.y / 2))))
            text += " · " + translate("hud.map.unexplored");
        text += "  ·  " + translate(under ? "hud.map.hint_edit" : "hud.map.hint_add");
        paint_text_plate(p, {f.panel.x1 - 10 * s, f.panel.y1 - 10 * s}, {2, 2}, text,
                         hud_font(Family::Proportional, 11.5f, s), kHudWhite, s);
    }
    // 13. The key legend.
    draw_legend(f);
    // 14. Clicks.
    if (!f.dialog_open) {
        if (in.secondary_click && under) {
            remove_marker(map, *under);
            ui.ui_sounds.push_back("ui_close");
        } else if (in.primary_click && std::isfinite(in.mouse.x) && std::isfinite(in.mouse.y)) {
            ui.ui_sounds.push_back("ui_open");
            view.marker_dialog =
                under ? edit_marker_dialog(view, map, *under)
                      : new_marker_dialog(view, wrapped_point(f, sphere_unproject(pr, in.mouse)));
        }
    }
    marker_dialog(ui, ctx, screen, s, map);
}

}  // namespace mf::ui
