#version 450
// The world surface of model parts: they cut by their alpha, so early tests stay off and a cut
// fragment writes no depth.
#include "frame.glsl"
#include "model_inputs.glsl"
#include "fragment_bindings.glsl"
#include "world_surface.glsl"
#include "screen_door.glsl"

// Set on the pipeline of the tree parts dissolving between two detail levels: the level coming in
// keeps the pixels under its share, the level going out the others, so over the dissolve the one
// takes the tree's place pixel by pixel from the other.
layout(constant_id = 11) const bool dissolving_parts = false;

// Whether a dissolving part shows at this pixel; its dissolve d is ±(2 + share).
bool dissolve_shows(float d) {
    float share = clamp(abs(d) - 2.0, 0.0, 1.0);
    float threshold = screen_door_threshold();
    return d > 0.0 ? threshold < share : threshold >= share;
}

void main() {
    unpack_model_inputs();
    if (dissolving_parts && dissolve != 0.0 && !dissolve_shows(dissolve)) discard;
    vec3 n;
    vec4 color;
    vec4 detail;
    if (!world_surface(n, color, detail)) discard;
    out_color = light_world_surface(n, color, detail);
}
