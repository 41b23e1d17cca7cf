#pragma once
// The globe painters shared by the map screen and the space map: the wrapping world's picture on
// a disc seen from above a chosen point, its grid lines, and plain textured triangle meshes.
#include <cstdint>
#include <span>

#include "ui/map/map_projection.h"
#include "ui/toolkit/painter.h"

namespace mf::ui {

struct MeshVertex {
    ImVec2 pos;
    ImVec2 uv;
    Rgba colour;  // premultiplied
};

// Triangles of `vertices` by `indices` (three a triangle) with the texture.
void paint_mesh(const Painter& p, Texture texture, std::span<const MeshVertex> vertices,
                std::span<const uint32_t> indices);

// An ellipse with radii (rx, ry): filled, then outlined when the width is above 0.
void paint_ellipse(const Painter& p, ImVec2 centre, float rx, float ry, Rgba fill, float width, Rgba stroke);

// The texture (holding the world 2 × 2) on the disc of the globe view: 30 rings by 80 sectors,
// each vertex darkened towards the rim.
void planet_globe_mesh(const GlobeView& g, const Painter& p, Texture texture, Rgba tint);

// Lines of constant x and of constant z every `step` blocks; the line at −8192 (the wrap seam) in
// the seam stroke.
void globe_project(const GlobeView& g, const Painter& p, float step, float width, Rgba colour,
                   float seam_width, Rgba seam_colour);

}  // namespace mf::ui
