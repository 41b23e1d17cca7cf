#include "ui/hud/hud_paint.h"

#include <algorithm>
#include <cmath>

#include "imgui_internal.h"

namespace mf::ui {
namespace {

constexpr Rgba kHalo = {0, 0, 0, 150};
constexpr Rgba kIconRim = opaque(16, 12, 9);

Rect grown(const Rect& r, float d) {
    return r.shrunk(-d);
}

}  // namespace

const std::array<std::string_view, 6> kHeartIcon = {".XX.XX.", "XXXXXXX", "XXXXXXX",
                                                    ".XXXXX.", "..XXX..", "...X..."};
const std::array<std::string_view, 9> kBoltIcon = {"...XXX", "..XXX.", ".XXX..", "XXXXXX", "..XXX.",
                                                   ".XXX..", ".XX...", "XX....", "X....."};
const std::array<std::string_view, 6> kBubbleIcon = {".XXXX.", "XX..XX", "X...XX",
                                                     "X..XXX", "XXXXXX", ".XXXX."};

const BarPalette kHealthBar = {opaque(196, 44, 46), opaque(240, 104, 92), opaque(120, 22, 30),
                               opaque(255, 222, 170)};
const BarPalette kStaminaBar = {opaque(104, 176, 74), opaque(170, 222, 120), opaque(52, 104, 40),
                                opaque(236, 244, 196)};
const BarPalette kBreathBar = {opaque(64, 168, 214), opaque(140, 214, 240), opaque(30, 90, 140),
                               opaque(220, 242, 250)};

float hud_scale(const Rect& screen) {
    const float wr = screen.width() / 1080.0f, hr = screen.height() / 650.0f;
    float m = std::min(wr, hr);
    if (m != m) m = wr;
    return std::clamp(m, 0.44f, 1.36f);
}

float pixels_per_point() {
    if (!ImGui::GetCurrentContext()) return 1.0f;
    const float v = ImGui::GetIO().DisplayFramebufferScale.x;
    return v > 0.0f ? v : 1.0f;
}

float snap(float v, float ppp) {
    return std::round(v * ppp) / ppp;
}

size_t arc_segments(float start, float end, float radius) {
    const double n = std::ceil(double(std::fabs(end - start)) * double(radius) / 3.0);
    size_t count = 0;
    if (n >= 1.8446744073709552e19)
        count = SIZE_MAX;
    else if (n > 0.0)
        count = size_t(n);
    if (count < 3) count = 2;
    return std::min<size_t>(count, 64);
}

std::vector<ImVec2> collect_arc_points(float start, float end, size_t n, ImVec2 centre, float radius) {
    std::vector<ImVec2> points;
    points.reserve(n + 1);
    for (size_t i = 0; i <= n; ++i) {
        const float a = start + (end - start) * float(i) / float(n);
        points.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    return points;
}

void paint_arc(const Painter& p, ImVec2 centre, float radius, float start, float end, Stroke stroke) {
    if (stroke.empty()) return;
    const std::vector<ImVec2> points =
        collect_arc_points(start, end, arc_segments(start, end, radius), centre, radius);
    p.polyline(points, false, stroke.width, stroke.color);
}

void paint_haloed_segment(const Painter& p, ImVec2 a, ImVec2 b, float width, Rgba color) {
    p.segment(a, b, width + 2.0f, kHalo);
    p.segment(a, b, width, color);
}

std::array<ImVec2, 6> chamfered_points(const Rect& r, float cut) {
    return {ImVec2{r.x0 + cut, r.y0}, ImVec2{r.x1, r.y0}, ImVec2{r.x1, r.y1 - cut},
            ImVec2{r.x1 - cut, r.y1}, ImVec2{r.x0, r.y1}, ImVec2{r.x0, r.y0 + cut}};
}

void paint_chamfered_rect(const Painter& p, const Rect& r, float cut, Rgba fill, Stroke stroke) {
    const std::array<ImVec2, 6> points = chamfered_points(r, cut);
    p.convex(points, fill);
    if (!stroke.empty()) p.polyline(points, true, stroke.width, stroke.color);
}

float hud_key_cap(const Painter& p, float right_x, float centre_y, std::string_view key, float s) {
    const Font font = hud_font(Family::Monospace, 10.5f, s, 8.0f);
    const ImVec2 size = text_size(p.ctx(), font, key);
    const float w = size.x + 11 * s;
    const Rect box{right_x - w, centre_y - 8.5f * s, right_x, centre_y + 8.5f * s};
    const Radii r = Radii::all(std::clamp(std::round(3 * s), 0.0f, 255.0f));
    p.fill_rect(box, r, {8, 20, 24, 211});
    p.stroke_rect(box, r, kHudEdgeWidth, kHudEdgeColor, StrokeSide::Outside);
    if (!key.empty()) p.text(align_rect(box.center(), {1, 1}, size).min(), font, kHudMuted, key);
    return w;
}

Rect boxed_label(const Painter& p, float x, float y, Align align, std::string_view text, Font font,
                 Rgba color, float s) {
    ImVec2 size = text_size(p.ctx(), font, text);
    if (text.empty()) size.y = row_height(p.ctx(), font);
    const Rect t = align_rect({x, y}, align, size);
    const Rect box{t.x0 - 5 * s, t.y0 - 1.5f * s, t.x1 + 5 * s, t.y1 + 1.5f * s};
    p.fill_rect(box, Radii::all(std::round(3 * s)), kHudBox);
    if (!text.empty()) p.text(t.min(), font, color, text);
    return box;
}

float pixel_icon_cell(float size, size_t rows, size_t cols, float ppp) {
    const float n = float(std::max(rows, cols));
    return std::max(1.0f, std::round(size / std::max(n, 1.0f) * ppp)) / ppp;
}

void pixel_icon(const Painter& p, ImVec2 centre, float size, IconRows rows, Rgba body, Rgba highlight,
                float ppp) {
    size_t cols = 0;
    for (std::string_view r : rows)
        cols = std::max(cols, r.size());
    const size_t n = rows.size();
    const float cell = pixel_icon_cell(size, n, cols, ppp);
    const float ox = std::round((centre.x - cell * float(cols) / 2) * ppp) / ppp;
    const float oy = std::round((centre.y - cell * float(n) / 2) * ppp) / ppp;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < rows[i].size(); ++j)
            if (rows[i][j] == 'X')
                p.fill_rect({ox + (float(j) - 1) * cell, oy + (float(i) - 1) * cell,
                             ox + (float(j) + 2) * cell, oy + (float(i) + 2) * cell},
                            {}, kIconRim);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < rows[i].size(); ++j)
            if (rows[i][j] == 'X') {
                const bool lit = float(j + i) < 0.3f * float(n + cols);
                p.fill_rect(Rect::from_size(ox + float(j) * cell, oy + float(i) * cell, cell, cell), {},
                            lit ? highlight : body);
            }
}

StatBarGeometry stat_bar_geometry(const Rect& r, float s, const StatBar& bar, float ppp) {
    StatBarGeometry g;
    g.unit = std::max(1.0f, std::round(1.5f * s * ppp)) / ppp;
    g.well = r.shrunk(2 * g.unit);
    auto clamp01 = [](float v) { return v == v ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    const float w = g.well.width();
    g.fill_right = snap(g.well.x0 + clamp01(bar.value) * w, ppp);
    g.trail_right = snap(g.well.x0 + clamp01(bar.trail) * w, ppp);
    for (int i = 1; i < bar.segments; ++i)
        g.marks.push_back(snap(g.well.x0 + float(i) / float(bar.segments) * w, ppp));
    return g;
}

void stat_bar(const Painter& p, const Rect& r, float s, const StatBar& bar) {
    const float ppp = pixels_per_point();
    const StatBarGeometry g = stat_bar_geometry(r, s, bar, ppp);
    const float u = g.unit;
    if (bar.pulse) {
        p.fill_rect(grown(r, 3 * u), Radii::all(std::round(2 * u)), scaled(*bar.pulse, 0.45f));
        p.fill_rect(grown(r, 2 * u), Radii::all(std::round(u)), *bar.pulse);
    }
    p.fill_rect(r.moved(0, 2 * u), {}, {0, 0, 0, 110});
    p.fill_rect(r, {}, kIconRim);
    const Rect f = r.shrunk(u);
    p.fill_rect(f, {}, opaque(201, 158, 92));
    p.fill_rect({f.x0, f.y0, f.x1, f.y0 + u}, {}, opaque(232, 194, 124));
    p.fill_rect({f.x0, f.y0, f.x0 + u, f.y1}, {}, opaque(232, 194, 124));
    p.fill_rect({f.x0, f.y1 - u, f.x1, f.y1}, {}, opaque(126, 92, 46));
    p.fill_rect({f.x1 - u, f.y0, f.x1, f.y1}, {}, opaque(126, 92, 46));
    const Rect& w = g.well;
    Rgba well = opaque(30, 24, 18);
    if (bar.exhausted_tint) well = mix(opaque(30, 22, 16), opaque(120, 40, 26), *bar.exhausted_tint);
    p.fill_rect(w, {}, well);
    p.fill_rect({w.x0, w.y0, w.x1, w.y0 + u}, {}, {0, 0, 0, 120});

    const float xv = g.fill_right, xg = g.trail_right;
    if (xg > xv) {
        const Rgba t = bar.palette.trail;
        const Rgba dim = {uint8_t(std::lround(t.r * 0.85f)), uint8_t(std::lround(t.g * 0.85f)),
                          uint8_t(std::lround(t.b * 0.85f)), uint8_t(std::lround(t.a * 0.85f))};
        p.fill_rect({xv, w.y0, xg, w.y1}, {}, dim);
    }
    if (xv > w.x0) {
        Rgba fill = bar.palette.fill;
        if (bar.rise_flash) fill = mix(bar.palette.fill, bar.palette.highlight, 0.5f);
        p.fill_rect({w.x0, w.y0, xv, w.y1}, {}, fill);
        const float band = std::max(snap(0.34f * w.height(), ppp), u);
        p.fill_rect({w.x0, w.y0 + u, xv, w.y0 + u + band}, {}, bar.palette.highlight);
        p.fill_rect({w.x0, w.y1 - u, xv, w.y1}, {}, bar.palette.shadow);
        p.fill_rect({std::max(xv - u, w.x0), w.y0, xv, w.y1}, {}, {188, 181, 164, 191});
    }
    for (const float x : g.marks)
        p.fill_rect({x, w.y0, x + u, w.y1}, {}, {0, 0, 0, 95});
    if (bar.label) {
        const Font font{Family::MorrowfenBody, std::max(9.0f, 0.95f * w.height())};
        const ImVec2 size = text_size(p.ctx(), font, *bar.label);
        const ImVec2 at{w.x1 - 3 * s - size.x, w.center().y - size.y / 2};
        p.text({at.x + u, at.y + u}, font, {0, 0, 0, 200}, *bar.label);
        p.text(at, font, kHudText, *bar.label);
    }
}

void corner_gradient_rect(const Painter& p, const Rect& r, const std::array<Rgba, 4>& colors) {
    ImDrawList* list = p.list();
    const ImVec2 uv = ImGui::GetCurrentContext() ? list->_Data->TexUvWhitePixel : ImVec2{0, 0};
    list->PushClipRect(p.clip().min(), p.clip().max(), false);
    list->PrimReserve(6, 4);
    const ImDrawIdx base = ImDrawIdx(list->_VtxCurrentIdx);
    const std::array<ImVec2, 4> corners = {r.min(), ImVec2{r.x1, r.y0}, r.max(), ImVec2{r.x0, r.y1}};
    for (size_t i = 0; i < 4; ++i)
        list->PrimWriteVtx(corners[i], uv, p.color(colors[i]));
    for (const ImDrawIdx idx : {0, 1, 2, 0, 2, 3})
        list->PrimWriteIdx(ImDrawIdx(base + idx));
    list->PopClipRect();
}

}  // namespace mf::ui
