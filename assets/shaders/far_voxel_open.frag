#version 450
// Far-voxel tiles wholly beyond the loaded chunks and not fading: none of their fragments is
// discarded, so the depth test runs before the shading and a software rasteriser shades only the
// pixels that show (with a discard in the module it shades every fragment, hidden or not).
layout(early_fragment_tests) in;
#include "far_voxel_surface.glsl"

void main() {
    unpack_far_inputs();
    vec3 colour;
    far_voxel_surface(colour);
    out_color = vec4(colour, 1.0);
}
