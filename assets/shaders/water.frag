#version 450
// Water surfaces, refracting the scene colour and depth; applies the display conversion itself.
layout(early_fragment_tests) in;
#include "frame.glsl"
#include "fragment_bindings.glsl"
#include "display.glsl"
#include "surface_codes.glsl"

layout(location = 0) in vec3 wpos;
layout(location = 1) in vec3 wnormal;
layout(location = 2) in vec2 texuv;
layout(location = 3) flat in uint surface_material;
layout(location = 4) in float depth_hint;
layout(location = 5) in vec4 tint;

layout(location = 0) out vec4 out_color;

float wave_noise(vec2 p) { return sin(p.x * 2.1 + frame.eye_time.w * 1.3) * sin(p.y * 1.7 - frame.eye_time.w); }

float foam_whitecaps(vec2 uv) { return smoothstep(0.85, 1.0, wave_noise(uv * 3.0)) * frame.weather.x; }
float foam_shore(float thickness) { return smoothstep(0.6, 0.0, thickness); }

// Foam trailing behind the avatar's recent steps.
float foam_wake(vec3 p) {
    float f = 0.0;
    for (int i = 1; i < 8; ++i) {
        vec4 m = frame.footprint[i];
        f = max(f, m.w * smoothstep(0.6, 0.0, distance(p.xz, m.xz)));
    }
    return f;
}

vec3 reflected_clouds(vec3 r) { return mix(sky_dome(), sky_fill(), clamp(r.y, 0.0, 1.0)); }

float snell_transmission(float cos_i) {
    return 1.0 - (0.02 + 0.98 * pow(1.0 - cos_i, 5.0));
}

float water_caustic(vec3 p) { return 0.5 + 0.5 * wave_noise(p.xz * 2.5); }

vec3 waterfall_radiance(vec3 base) { return base + vec3(0.25) * smoothstep(0.3, 1.0, wave_noise(texuv * 8.0)); }

vec3 underwater_haze(vec3 color, float thickness) {
    return mix(color, vec3(0.02, 0.08, 0.1) * sky_diffuse(), 1.0 - exp(-thickness * 0.15));
}

// World depth of a reversed-depth sample along this pixel.
float linear_depth(float d) { return d > 0.0 ? 0.043 / d : 1e9; }

// Points inside a ship's hull carry no water.
bool in_hull(vec3 p) {
    for (int i = 0; i < 16; ++i) {
        vec4 lo = frame.hulls[2 * i];
        vec4 hi = frame.hulls[2 * i + 1];
        if (hi.w > 0.0 && all(greaterThanEqual(p, lo.xyz)) && all(lessThanEqual(p, hi.xyz))) return true;
    }
    return false;
}

void main() {
    if (in_hull(wpos)) discard;
    vec3 n = normalize(gl_FrontFacing ? wnormal : -wnormal);
    n = normalize(n + vec3(wave_noise(texuv * 6.0), 0.0, wave_noise(texuv.yx * 6.0)) * 0.04);
    vec3 v = normalize(frame.eye_time.xyz - wpos);
    vec2 screen = gl_FragCoord.xy / max(frame.scene.yz, vec2(1.0));
    vec2 refr_uv = clamp(screen + n.xz * 0.02, vec2(0.0), vec2(1.0));
    float scene_d = linear_depth(textureLod(scene_depth, refr_uv, 0.0).r);
    float own_d = linear_depth(gl_FragCoord.z);
    float thickness = max(scene_d - own_d, 0.0) + depth_hint;

    vec3 below = textureLod(scene_color, refr_uv, 0.0).rgb * water_caustic(wpos);
    below = underwater_haze(below, thickness);
    float lit = sun_shadow(wpos, n);
    vec3 r = reflect(-v, n);
    float t = snell_transmission(max(dot(n, v), 0.0));
    vec3 color = mix(reflected_clouds(r), below, t) * tint.rgb;
    color += frame.solar_transmittance.rgb * lit * pow(max(dot(r, frame.sun.xyz), 0.0), 200.0) * 4.0;
    float foam = max(max(foam_whitecaps(texuv), foam_shore(thickness)), foam_wake(wpos));
    color = mix(color, sky_diffuse() + frame.solar_transmittance.rgb * lit, foam * 0.7);
    if (surface_material == WATERFALL_CODE) color = waterfall_radiance(color);
    vec4 cell = light_cell(wpos);
    color *= mix(1.0, cell.a, 0.2) * (1.0 - wx.rain.x * 0.1);
    out_color = vec4(display_exposed(color, exposure()), mix(0.85, 1.0, foam));
}
