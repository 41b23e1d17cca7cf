// The globe painters drawn headless: the textured disc of the wrapping world and its grid lines,
// read back from the toolkit's draw list.
#include "ui/map/map_globe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gpu/screen/ui_painter.h"
#include "ui/playing_ui.h"

namespace mf::ui {
namespace {

const ImVec2 kDiscCentre{540, 325};
constexpr float kDiscRadius = 200.0f;

struct GlobeVertex {
    float x, y, u, v;
    uint8_t r, g, b, a;
    float from_centre() const { return std::hypot(x - kDiscCentre.x, y - kDiscCentre.y); }
};

// The vertices of the frame's triangles that use `texture` (0: any), three a triangle.
std::vector<GlobeVertex> painted(PlayingUi& ui, const std::function<void(const Painter&)>& paint,
                                 uint32_t texture) {
    ImGui::SetCurrentContext(ui.ctx.imgui);
    begin_ui_frame(ui.ctx, 1080, 650, ui.time);
    paint(Painter::root(ui.ctx));
    gpu::UiDrawList list;
    end_ui_frame(ui.ctx, list);
    std::vector<GlobeVertex> out;
    for (const gpu::UiDrawCommand& c : list.commands) {
        if (texture != 0 && c.texture != texture) continue;
        for (uint32_t i = c.first_index; i < c.first_index + c.index_count; ++i) {
            const gpu::UiVertex& v = list.vertices[list.indices[i]];
            out.push_back({v.x, v.y, v.u, v.v, uint8_t(v.rgba), uint8_t(v.rgba >> 8), uint8_t(v.rgba >> 16),
                           uint8_t(v.rgba >> 24)});
        }
    }
    return out;
}

// 30 rings of 80 sectors: a fan round the centre and two triangles a sector further out. Seen from
// near the map's corner every triangle keeps its picture coordinates inside the texture (which
// holds the map 2 × 2) and within half of it, the centre shows the tint and the rim 0.42 of it.
TEST(GlobePainters, TheDiscIsThirtyRingsWrappedAcrossTheSeamAndDarkAtTheRim) {
    PlayingUi ui;
    const Texture map{7, 1024, 1024};
    const Rgba tint{200, 100, 50, 255};
    const GlobeView view{kDiscCentre, {-8000.0f, -8100.0f}, kDiscRadius};
    const auto v = painted(
        ui, [&](const Painter& p) { planet_globe_mesh(view, p, map, tint); }, map.id);
    ASSERT_EQ(v.size(), 3u * 80 * (1 + 2 * 29));
    float nearest = 1e9f, farthest = 0.0f;
    uint8_t at_centre = 0, at_rim = 0;
    bool crossed = false;
    for (size_t t = 0; t < v.size(); t += 3) {
        const auto [u0, u1] = std::minmax({v[t].u, v[t + 1].u, v[t + 2].u});
        const auto [w0, w1] = std::minmax({v[t].v, v[t + 1].v, v[t + 2].v});
        EXPECT_LE(u1 - u0, 0.5f) << t;
        EXPECT_LE(w1 - w0, 0.5f) << t;
        for (size_t k = t; k < t + 3; ++k) {
            const float d = v[k].from_centre();
            if (d < nearest) nearest = d, at_centre = v[k].r;
            if (d > farthest) farthest = d, at_rim = v[k].r;
            for (const float c : {v[k].u, v[k].v}) {
                EXPECT_GE(c, 0.0f) << k;
                EXPECT_LE(c, 1.0f) << k;
            }
            crossed = crossed || v[k].u > 0.3f;
        }
    }
    EXPECT_TRUE(crossed);  // the view point lies 192 blocks from the seam: the disc spans it
    EXPECT_NEAR(nearest, 0.0f, 1e-3f);
    EXPECT_NEAR(farthest, kDiscRadius, 1e-2f);
    EXPECT_EQ(at_centre, 200);
    EXPECT_NEAR(at_rim, 84, 1);  // 200 · 0.42
}

// Grid lines every 2048 blocks: from a view point 192 blocks from the seam the seam line shows in
// its own colour; from the origin it lies on the far side (8192 blocks away) and is hidden. Lines
// reach the rim where they are a quarter of the world (4096 blocks) away, and never beyond it.
TEST(GlobePainters, GridLinesStopAtTheRimAndTheSeamHasItsColour) {
    PlayingUi ui;
    const Rgba line{10, 200, 30, 255}, seam{250, 5, 5, 255};
    struct Case {
        ImVec2 view;
        bool seam_shown;
    };
    for (const Case& c : {Case{{-8000.0f, 0.0f}, true}, Case{{0.0f, 0.0f}, false}}) {
        const GlobeView g{kDiscCentre, c.view, kDiscRadius};
        const auto v = painted(
            ui, [&](const Painter& p) { globe_project(g, p, 2048.0f, 1.0f, line, 3.0f, seam); }, 0);
        size_t seam_vertices = 0, line_vertices = 0;
        float farthest = 0.0f;
        for (const GlobeVertex& k : v) {
            if (k.a != 255) continue;  // the toolkit's soft edges
            const bool is_seam = k.r == seam.r && k.g == seam.g;
            const bool is_line = k.r == line.r && k.g == line.g;
            seam_vertices += is_seam;
            line_vertices += is_line;
            if (is_line) farthest = std::max(farthest, k.from_centre());
        }
        EXPECT_EQ(seam_vertices > 0, c.seam_shown) << c.view.x;
        EXPECT_GT(line_vertices, 0u) << c.view.x;
        EXPECT_LE(farthest, kDiscRadius + 2.5f) << c.view.x;
        EXPECT_GE(farthest, kDiscRadius - 3.0f) << c.view.x;
    }
}

}  // namespace
}  // namespace mf::ui
