#include "ui/map/map_globe.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/num.h"
#include "imgui_internal.h"

namespace mf::ui {
namespace {

struct GlobeCorner {
    ImVec2 pos;
    ImVec2 uv;
    float depth;
};

Rgba darkened(Rgba tint, float depth) {
    const float b = 0.42f + 0.58f * std::pow(depth, 0.6f);
    auto m = [b](uint8_t v) { return uint8_t(std::clamp(std::lround(float(v) * b), 0l, 255l)); };
    // Premultiplied: the colour channels scale, the alpha stays.
    return {m(tint.r), m(tint.g), m(tint.b), tint.a};
}

void push_tile_triangle(std::vector<MeshVertex>& out, Rgba tint, const GlobeCorner& a, const GlobeCorner& b,
                        const GlobeCorner& c) {
    const float mu = std::floor(std::min({a.uv.x, b.uv.x, c.uv.x}));
    const float mv = std::floor(std::min({a.uv.y, b.uv.y, c.uv.y}));
    for (const GlobeCorner* k : {&a, &b, &c})
        out.push_back({k->pos, {(k->uv.x - mu) * 0.5f, (k->uv.y - mv) * 0.5f}, darkened(tint, k->depth)});
}

}  // namespace

void paint_mesh(const Painter& p, Texture texture, std::span<const MeshVertex> vertices,
                std::span<const uint32_t> indices) {
    if (vertices.empty() || indices.size() < 3) return;
    ImDrawList* list = p.list();
    list->PushClipRect(p.clip().min(), p.clip().max(), false);
    list->PushTextureID(texture ? reinterpret_cast<ImTextureID>(uintptr_t(texture.id))
                                : ImGui::GetIO().Fonts->TexID);
    // The toolkit's 16-bit indices: the mesh goes in pieces of whole triangles.
    const ImVec2 white_uv = list->_Data->TexUvWhitePixel;
    for (size_t start = 0; start + 2 < indices.size();) {
        const size_t count = std::min<size_t>(indices.size() - start, 3 * 6000);
        // Each piece carries its own copy of the vertices it uses.
        list->PrimReserve(int(count), int(count));
        for (size_t i = start; i < start + count; ++i) {
            const MeshVertex& v = vertices[indices[i]];
            list->PrimWriteVtx(v.pos, texture ? v.uv : white_uv, p.color(v.colour));
            list->PrimWriteIdx(ImDrawIdx(list->_VtxCurrentIdx - 1));
        }
        start += count;
    }
    list->PopTextureID();
    list->PopClipRect();
}

void paint_ellipse(const Painter& p, ImVec2 centre, float rx, float ry, Rgba fill, float width, Rgba stroke) {
    const int n = std::clamp(int(std::max(rx, ry) / 2.0f), 24, 96);
    std::vector<ImVec2> pts(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float a = base::kTwoPi * float(i) / float(n);
        pts[size_t(i)] = {centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)};
    }
    p.convex(pts, fill);
    if (width > 0.0f) p.polyline(pts, true, width, stroke);
}

void planet_globe_mesh(const GlobeView& g, const Painter& p, Texture texture, Rgba tint) {
    constexpr int kRings = 30, kSectors = 80;
    const auto corner = [&](int ring, int sector) {
        const float r = float(ring) / float(kRings);
        const float phi = float(sector) / float(kSectors) * base::kTwoPi;
        const float c = std::cos(phi), s = std::sin(phi);
        const float arc = std::asin(std::min(r, 1.0f)) * kWrapGlobeRadius;
        return GlobeCorner{{g.screen_centre.x + c * r * g.radius, g.screen_centre.y + s * r * g.radius},
                           {(g.view_centre.x + c * arc + 8192.0f) / 16384.0f,
                            (g.view_centre.y + s * arc + 8192.0f) / 16384.0f},
                           std::sqrt(std::max(1.0f - r * r, 0.0f))};
    };
    std::vector<MeshVertex> vertices;
    vertices.reserve(size_t(3 * kSectors * (2 * kRings - 1)));
    for (int k = 0; k < kRings; ++k)
        for (int j = 0; j < kSectors; ++j) {
            const GlobeCorner a = corner(k, j), b = corner(k, j + 1), c = corner(k + 1, j),
                              d = corner(k + 1, j + 1);
            if (k == 0) {
                push_tile_triangle(vertices, tint, a, d, c);
            } else {
                push_tile_triangle(vertices, tint, a, b, d);
                push_tile_triangle(vertices, tint, a, d, c);
            }
        }
    std::vector<uint32_t> indices(vertices.size());
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = uint32_t(i);
    paint_mesh(p, texture, vertices, indices);
}

void globe_project(const GlobeView& g, const Painter& p, float step, float width, Rgba colour,
                   float seam_width, Rgba seam_colour) {
    if (!(step > 0.0f)) return;
    const float C = float(kWrapPeriod);
    for (float e = -8192.0f; e < 8192.0f; e += step) {
        const bool seam = e == -8192.0f;
        for (int axis = 0; axis < 2; ++axis) {
            std::optional<ImVec2> previous;
            for (int k = -8192; k <= 8064; k += 128) {
                const float along = float(k);
                const float x = axis == 0 ? e : along, z = axis == 0 ? along : e;
                const ImVec2 d{wrap_offset(x - g.view_centre.x, C), wrap_offset(z - g.view_centre.y, C)};
                const float rho = std::sqrt(d.x * d.x + d.y * d.y);
                const float theta = rho / kWrapGlobeRadius;
                std::optional<ImVec2> q;
                if (!(theta > base::kHalfPi)) {
                    const float f = rho > 0.001f ? std::sin(theta) / rho * g.radius : 0.0f;
                    q = ImVec2{g.screen_centre.x + f * d.x, g.screen_centre.y + f * d.y};
                }
                if (q && previous) {
                    const float dx = q->x - previous->x, dy = q->y - previous->y;
                    if (std::sqrt(dx * dx + dy * dy) < g.radius / 2)
                        p.segment(*previous, *q, seam ? seam_width : width, seam ? seam_colour : colour);
                }
                previous = q;
            }
        }
    }
}

}  // namespace mf::ui
