#pragma once
// The veil a trip into or out of Hell fades through: black (for Hell a deep red) over the whole
// screen, a glow rising from the bottom edge on the way to Hell, and the destination's name at the
// veil's thickest. Also the halving of the captured view the immediate trips crossfade from.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui/toolkit/context.h"

namespace mf::ui {

struct VeilBand {
    Rect rect;
    Rgba colour;  // premultiplied
};
struct VeilPlan {
    std::vector<VeilBand> bands;  // painted in order
    std::optional<std::string> text_key;
    Rgba text_colour;
    float font_size = 16.0f;
};

// What the veil of strength `b` (0..1) shows on a screen of the given size for a trip to `place`
// (8 the home surface, 9 Hell, 10 the Moon, 0..7 a planet).
VeilPlan veil_plan(float b, float width, float height, uint8_t place);
// Paints the plan on the foreground of the frame.
void draw_veil(UiContext& ctx, float strength, uint8_t place);

// The strength of each phase of a trip: veiling in over 1.7 s, out over 2.4 s, and the 1.2 s
// crossfade; t is the time in the phase.
float veil_in_strength(float t);
float veil_out_strength(float t);
float crossfade_strength(float t);

// Paints the still picture of the view left over the whole screen at the crossfade's strength
// (0..1), over the interface.
void draw_crossfade(UiContext& ctx, Texture picture, float strength);

// An RGBA picture of half the size (rounded up) of a captured one, each pixel the mean of a
// 2 x 2 block (edge pixels repeat); `bgr` swaps the first and third channels.
std::vector<uint8_t> halve_capture(std::span<const uint8_t> pixels, uint32_t width, uint32_t height, bool bgr);

}  // namespace mf::ui
