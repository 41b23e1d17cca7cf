#version 450
// The horizon mesh's ring surface where it lies wholly beyond the loaded chunks: none of its
// fragments is discarded, so the depth test runs before the shading and a software rasteriser
// shades only the pixels that show (with a discard in the module it shades every fragment). No
// tree card is drawn through it.
layout(early_fragment_tests) in;
#include "horizon_surface.glsl"

void main() {
    out_color = vec4(horizon_ring_colour(), 1.0);
}
