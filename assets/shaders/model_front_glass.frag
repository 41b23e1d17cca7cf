#version 450
// Translucent model parts drawn over the display image: applies the display conversion itself.
#include "frame.glsl"
#include "model_inputs.glsl"
#include "fragment_bindings.glsl"
#include "display.glsl"
#include "glass_surface.glsl"

void main() {
    unpack_model_inputs();
    vec4 c = shade_glass();
    out_color = vec4(display_exposed(c.rgb, exposure()), c.a);
}
