#version 450
// Lit surface of terrain, models, plants and grass.
layout(early_fragment_tests) in;
#include "frame.glsl"
#include "fragment_bindings.glsl"
#include "world_surface.glsl"

// Only opaque geometry uses this module (terrain, plants, grass): with early tests a discarded
// fragment would still write its depth, so cut surfaces go through the world fading module.
void main() {
    vec3 n;
    vec4 color;
    vec4 detail;
    world_surface(n, color, detail);
    out_color = light_world_surface(n, color, detail);
}
