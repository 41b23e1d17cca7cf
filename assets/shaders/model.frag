#version 450
// The world surface of model parts: they cut by their alpha, so early tests stay off and a cut
// fragment writes no depth.
#include "frame.glsl"
#include "model_inputs.glsl"
#include "fragment_bindings.glsl"
#include "world_surface.glsl"

void main() {
    unpack_model_inputs();
    vec3 n;
    vec4 color;
    vec4 detail;
    if (!world_surface(n, color, detail)) discard;
    out_color = light_world_surface(n, color, detail);
}
