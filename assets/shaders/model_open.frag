#version 450
// Model parts that can never be cut (tree parts on opaque tree pages): the depth test runs before
// the shading, so a software rasteriser shades only the fragments that show (with a discard in the
// module it shades every fragment, hidden or not).
layout(early_fragment_tests) in;
#include "frame.glsl"
#include "model_inputs.glsl"
#include "fragment_bindings.glsl"
#include "world_surface.glsl"

void main() {
    unpack_model_inputs();
    vec3 n;
    vec4 color;
    vec4 detail;
    world_surface(n, color, detail);
    out_color = light_world_surface(n, color, detail);
}
