#version 450
// The lit surface of far-voxel tiles, hazed toward the sky's horizon colour with the distance
// beyond the loaded chunks. Fading tiles dissolve by a screen pattern: one fading in keeps the
// pixels under its share, one fading out the others, so a region changing level is never doubled
// nor holed.
#include "frame.glsl"
#include "fragment_bindings.glsl"
#include "world_surface.glsl"
#include "near_cover.glsl"

layout(location = 7) in float far_fade;

// 0 where the loaded chunks end, growing with the square of the distance beyond them to 0.85 at
// the far distance, where the tiles end against the sky.
float far_haze(float d) {
    float near = frame.scene.x;
    float t = clamp((d - near) / max(frame.camera_light.x - near, 1.0), 0.0, 1.0);
    return 0.85 * t * t;
}

void main() {
    // A wall standing on a chunk edge is judged a quarter block behind its face: a wall facing
    // back into the loaded disc from its −x or −z edge would otherwise count as inside (the floor
    // puts the edge plane in the chunk on its + side) and leave the sky showing up a slope.
    if (under_loaded_chunks(wpos - 0.25 * vec3(wnormal.x, 0.0, wnormal.z))) discard;
    if (far_fade != 0.0) {
        float threshold = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
        if (far_fade > 0.0 ? threshold >= far_fade : threshold < 1.0 + far_fade) discard;
    }
    float d = distance(wpos.xz, frame.eye_time.xz);
    vec3 lit;
    if (surface == WATER_CODE) {
        // Far water is open sea seen from afar: the sky's reflection over the colour that deep
        // water takes in the near water pass, so the sea keeps its tone where the chunks end.
        vec3 v = normalize(frame.eye_time.xyz - wpos);
        float fresnel = 0.02 + 0.98 * pow(clamp(1.0 - v.y, 0.0, 1.0), 5.0);
        vec3 deep = vec3(0.02, 0.08, 0.1) * sky_diffuse();
        vec3 sky = mix(sky_dome(), sky_fill(), clamp(v.y, 0.0, 1.0));
        lit = mix(deep, sky, fresnel);
    } else {
        vec3 n;
        vec4 color;
        vec4 detail;
        if (!world_surface(n, color, detail)) discard;
        lit = light_world_surface(n, color, detail).rgb;
    }
    out_color = vec4(mix(lit, sky_fill(), far_haze(d)), 1.0);
}
