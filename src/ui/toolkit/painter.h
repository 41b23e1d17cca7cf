#pragma once
// The thin painter over the toolkit's draw list: colours with premultiplied alpha, a painter-wide
// opacity and clip, per-corner radii, strokes placed inside, centred on or outside the edge,
// textured rectangles, polygons, paths, meshes and text in the named font families.
#include <array>
#include <span>
#include <string_view>

#include "ui/toolkit/context.h"
#include "ui/toolkit/fonts.h"

namespace mf::ui {

// Corner radii in whole points: north-west, north-east, south-west, south-east.
struct Radii {
    uint8_t nw = 0, ne = 0, sw = 0, se = 0;
    static Radii all(float r);
};

enum class StrokeSide : uint8_t { Inside, Middle, Outside };

// Horizontal 0 left, 1 centre, 2 right of the anchor; vertical 0 top, 1 centre, 2 bottom.
struct Align {
    uint8_t h = 0;
    uint8_t v = 0;
};
Rect align_rect(ImVec2 anchor, Align align, ImVec2 size);

class Painter {
public:
    Painter(UiContext& ctx, ImDrawList* list, Rect clip, float opacity = 1.0f);
    // The frame's root painter over the whole screen.
    static Painter root(UiContext& ctx);

    Painter with_opacity(float opacity) const;
    Painter with_clip(Rect clip) const;

    UiContext& ctx() const { return *ctx_; }
    ImDrawList* list() const { return list_; }
    const Rect& clip() const { return clip_; }
    float opacity() const { return opacity_; }

    // The toolkit colour of `c` under this painter's opacity (straight alpha, as the vertices hold).
    ImU32 color(Rgba c) const;

    void fill_rect(const Rect& r, Radii radii, Rgba fill) const;
    void stroke_rect(const Rect& r, Radii radii, float width, Rgba color, StrokeSide side) const;
    // Both; the stroke goes on the outside edge.
    void rect(const Rect& r, Radii radii, Rgba fill, float stroke_width, Rgba stroke) const;
    // The picture's UV rectangle stretched over `r`, multiplied by the tint.
    void image(Texture texture, const Rect& r, Radii radii, ImVec2 uv0, ImVec2 uv1, Rgba tint) const;
    void convex(std::span<const ImVec2> points, Rgba fill) const;
    void polyline(std::span<const ImVec2> points, bool closed, float width, Rgba color) const;
    void circle(ImVec2 centre, float radius, Rgba fill) const;
    void circle_stroke(ImVec2 centre, float radius, float width, Rgba color) const;
    void segment(ImVec2 a, ImVec2 b, float width, Rgba color) const;
    // Four corners with their own colours (top-left, top-right, bottom-right, bottom-left).
    void gradient(const Rect& r, Rgba top, Rgba bottom) const;

    // Text laid out from its top-left corner, wrapped at `wrap` when above 0.
    void text(ImVec2 pos, Font font, Rgba color, std::string_view text, float wrap = 0.0f) const;

private:
    void push_clip() const;
    void pop_clip() const;
    void path_rect(const Rect& r, Radii radii) const;

    UiContext* ctx_;
    ImDrawList* list_;
    Rect clip_;
    float opacity_;
};

}  // namespace mf::ui
