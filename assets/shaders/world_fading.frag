#version 450
// The world surface for geometry that fades in (dithered by far_fade): it discards, so early tests
// stay off and a cut fragment writes no depth. Model parts, cut by their alpha, have model.frag.
#include "frame.glsl"
#include "fragment_bindings.glsl"
#include "world_surface.glsl"
#include "screen_door.glsl"

void main() {
    float threshold = screen_door_threshold();
    if (far_fade > 0.0 && threshold > far_fade) discard;
    vec3 n;
    vec4 color;
    vec4 detail;
    if (!world_surface(n, color, detail)) discard;
    out_color = light_world_surface(n, color, detail);
}
