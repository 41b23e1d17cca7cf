#version 450
// The horizon mesh's ring surface where it may reach onto the loaded chunks: cut there as the
// whole module cuts it, without the tree cards' path, which a software rasteriser would run for
// every fragment.
#include "horizon_surface.glsl"

void main() {
    // Inside the loaded chunks the blocks are drawn; the smooth surface would cut through them.
    if (under_loaded_chunks(wpos)) discard;
    out_color = vec4(horizon_ring_colour(), 1.0);
}
