#version 450
// The lit surface of far-voxel tiles. Inside the loaded radius the chunks are drawn instead.
#include "frame.glsl"
#include "fragment_bindings.glsl"
#include "world_surface.glsl"

void main() {
    if (distance(wpos.xz, frame.eye_time.xz) < frame.scene.x - 8.0) discard;
    vec3 n;
    vec4 color;
    vec4 detail;
    if (!world_surface(n, color, detail)) discard;
    out_color = light_world_surface(n, color, detail);
}
