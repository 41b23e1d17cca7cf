#version 450
// Translucent model parts in the scene.
#include "frame.glsl"
#include "model_inputs.glsl"
#include "fragment_bindings.glsl"
#include "glass_surface.glsl"

void main() {
    unpack_model_inputs();
    vec4 c = shade_glass();
    // A floor so that dark glass never turns pitch black after the exposure.
    c.rgb = max(c.rgb, vec3(0.0005) / exposure());
    out_color = c;
}
