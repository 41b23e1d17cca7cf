#version 450
// The world surface for geometry that fades in: dithered by far_fade, so early tests stay off.
#include "frame.glsl"
#include "fragment_bindings.glsl"
#include "world_surface.glsl"

layout(location = 7) in float far_fade;

void main() {
    float threshold = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    if (far_fade > 0.0 && threshold > far_fade) discard;
    out_color = shade_world_surface();
}
