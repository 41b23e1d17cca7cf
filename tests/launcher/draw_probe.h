#pragma once
// Reading a launcher frame's triangles back: where the shapes of one colour lie and what part of
// which texture a picture shows. Fills are anti-aliased, so a shape's own-colour vertices lie
// within half a pixel inside its outline.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gpu/screen/ui_painter.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/painter.h"
#include "ui/toolkit/text.h"

namespace mf::launcher::testing {

// While it lives, texts are their own keys, and each key asked for is remembered.
struct KeyTexts {
    std::set<std::string> keys;
    std::mutex m;
    KeyTexts() {
        ui::TextSource source;
        source.translate = [this](std::string_view key) {
            std::lock_guard lock(m);
            keys.emplace(key);
            return std::string(key);
        };
        source.tr_args = [this](std::string_view key, std::span<const ui::TextArg>) {
            std::lock_guard lock(m);
            keys.emplace(key);
            return std::string(key);
        };
        ui::set_text_source(std::move(source));
    }
    ~KeyTexts() { ui::set_text_source({}); }
    bool has(const std::string& key) {
        std::lock_guard lock(m);
        return keys.contains(key);
    }
};

struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    void add(float x, float y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
};

// A UI context with the launcher's fonts; textures are numbered from 1 in upload order.
struct PaintFrame {
    ui::UiContext ctx;
    std::vector<std::string> uploads;
    std::vector<std::pair<uint32_t, uint32_t>> sizes;  // width, height of each upload
    PaintFrame() {
        ctx.textures.upload = [this](std::string_view name, uint32_t w, uint32_t h,
                                     std::span<const uint8_t>) {
            uploads.emplace_back(name);
            sizes.emplace_back(w, h);
            return uint32_t(uploads.size());
        };
        EXPECT_TRUE(ui::build_font_atlas(ctx, ui::font_definitions()));
    }
    // One frame of `draw` on a screen of the given size, with the pointer at `mouse`.
    template <class Draw>
    gpu::UiDrawList frame(Draw&& draw, float width = 1280, float height = 720, ImVec2 mouse = {-1, -1},
                          bool left = false) {
        ImGui::SetCurrentContext(ctx.imgui);
        ImGui::GetIO().MousePos = mouse;
        ImGui::GetIO().MouseDown[0] = left;
        ui::begin_ui_frame(ctx, width, height, time);
        draw();
        gpu::UiDrawList list;
        ui::end_ui_frame(ctx, list);
        time += 0.05;
        return list;
    }
    // The texture number of the upload of that name (0: none).
    uint32_t texture(std::string_view name) const {
        for (size_t i = 0; i < uploads.size(); ++i)
            if (uploads[i] == name) return uint32_t(i + 1);
        return 0;
    }
    // The box of a text's glyphs when drawn alone at (0, 0): add a position to it to find where
    // that text, drawn at that position, shows.
    Box text_box(ui::Font font, std::string_view text) {
        const ui::Rgba probe = ui::opaque(1, 2, 3);
        const gpu::UiDrawList list = frame([&] { ui::Painter::root(ctx).text({0, 0}, font, probe, text); });
        Box b;
        for (const gpu::UiVertex& v : list.vertices)
            if (v.rgba == ui::Painter::root(ctx).color(probe)) b.add(v.x, v.y);
        return b;
    }
    double time = 10.0;
};

// The vertex colour of a colour as the painter hands it over.
inline uint32_t vertex_colour(ui::UiContext& ctx, ui::Rgba c) {
    return ui::Painter::root(ctx).color(c);
}

// The box around the vertices of exactly this vertex colour; none when there are none.
inline std::optional<Box> box_of(const gpu::UiDrawList& list, uint32_t rgba) {
    Box b;
    bool any = false;
    for (const gpu::UiVertex& v : list.vertices)
        if (v.rgba == rgba) {
            b.add(v.x, v.y);
            any = true;
        }
    return any ? std::optional<Box>(b) : std::nullopt;
}

// One box per shape drawn in this colour, in drawing order: a shape is a set of triangles, joined
// by shared vertices, whose vertices all have the colour's red, green and blue (its transparent
// fringe included); the box spans the shape's vertices of exactly the colour.
inline std::vector<Box> shapes_of(const gpu::UiDrawList& list, uint32_t rgba) {
    const size_t n = list.vertices.size();
    std::vector<size_t> parent(n);
    for (size_t i = 0; i < n; ++i)
        parent[i] = i;
    const auto root = [&](size_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    const auto same = [&](uint32_t i) { return (list.vertices[i].rgba & 0xffffffu) == (rgba & 0xffffffu); };
    std::vector<bool> used(n, false);
    for (const gpu::UiDrawCommand& c : list.commands)
        for (uint32_t t = c.first_index; t + 2 < c.first_index + c.index_count; t += 3) {
            const uint32_t a = list.indices[t], b = list.indices[t + 1], d = list.indices[t + 2];
            if (!same(a) || !same(b) || !same(d)) continue;
            used[a] = used[b] = used[d] = true;
            parent[root(a)] = root(b);
            parent[root(b)] = root(d);
        }
    std::vector<Box> out;
    std::vector<size_t> index_of(n, SIZE_MAX);
    for (size_t i = 0; i < n; ++i) {
        if (!used[i]) continue;
        size_t& k = index_of[root(i)];
        if (k == SIZE_MAX) {
            k = out.size();
            out.emplace_back();
        }
        if (list.vertices[i].rgba == rgba) out[k].add(list.vertices[i].x, list.vertices[i].y);
    }
    std::erase_if(out, [](const Box& b) { return b.x0 > b.x1; });
    return out;
}

// The corner radius of a rounded fill whose outline has its top-left corner at (x0, y0): the
// own-colour vertices lie half a pixel inside the outline, and the one nearest the corner along
// the diagonal sits at 2R - sqrt(2) (R - 0.5) from it, counted as dx + dy.
inline float corner_radius(const gpu::UiDrawList& list, uint32_t rgba, float x0, float y0) {
    float m = 1e9f;
    for (const gpu::UiVertex& v : list.vertices)
        if (v.rgba == rgba && v.x >= x0 && v.y >= y0) m = std::min(m, (v.x - x0) + (v.y - y0));
    return (m - 0.70710678f) / (2.0f - 1.41421356f);
}

// The box around the vertices of exactly this colour inside a region (x0, y0, x1, y1).
inline std::optional<Box> box_within(const gpu::UiDrawList& list, uint32_t rgba, const Box& region) {
    Box b;
    bool any = false;
    for (const gpu::UiVertex& v : list.vertices)
        if (v.rgba == rgba && v.x >= region.x0 && v.x <= region.x1 && v.y >= region.y0 && v.y <= region.y1) {
            b.add(v.x, v.y);
            any = true;
        }
    return any ? std::optional<Box>(b) : std::nullopt;
}

// Whether a vertex of this colour lies within `tolerance` of (x, y).
inline bool has_vertex_near(const gpu::UiDrawList& list, uint32_t rgba, float x, float y,
                            float tolerance = 1.0f) {
    return std::any_of(list.vertices.begin(), list.vertices.end(), [&](const gpu::UiVertex& v) {
        return v.rgba == rgba && std::abs(v.x - x) <= tolerance && std::abs(v.y - y) <= tolerance;
    });
}

// The vertices drawn with a texture, and the spans of their positions and texture coordinates.
struct Picture {
    Box at, uv;
    size_t vertices = 0;
};
inline Picture picture_of(const gpu::UiDrawList& list, uint32_t texture) {
    Picture p;
    for (const gpu::UiDrawCommand& c : list.commands) {
        if (c.texture != texture) continue;
        for (uint32_t i = c.first_index; i < c.first_index + c.index_count; ++i) {
            const gpu::UiVertex& v = list.vertices[list.indices[i]];
            p.at.add(v.x, v.y);
            p.uv.add(v.u, v.v);
            ++p.vertices;
        }
    }
    return p;
}

}  // namespace mf::launcher::testing
