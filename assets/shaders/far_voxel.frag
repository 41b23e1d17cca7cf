#version 450
// The lit surface of far-voxel tiles. Inside the loaded radius the chunks are drawn instead.
#include "frame.glsl"
#include "fragment_bindings.glsl"
#include "world_surface.glsl"

void main() {
    if (distance(wpos.xz, frame.eye_time.xz) < frame.scene.x - 8.0) discard;
    if (surface == WATER_CODE) {
        // Far water is open sea seen from afar: the sky's reflection over a deep colour.
        vec3 v = normalize(frame.eye_time.xyz - wpos);
        float fresnel = 0.02 + 0.98 * pow(clamp(1.0 - v.y, 0.0, 1.0), 5.0);
        vec3 deep = vec3(0.01, 0.04, 0.07) * sky_diffuse();
        out_color = vec4(mix(deep, sky_dome(), fresnel), 1.0);
        return;
    }
    vec3 n;
    vec4 color;
    vec4 detail;
    if (!world_surface(n, color, detail)) discard;
    out_color = light_world_surface(n, color, detail);
}
