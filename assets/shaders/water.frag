#version 450
// Water surfaces, refracting the scene colour and depth; applies the display conversion itself.
layout(early_fragment_tests) in;
#include "frame.glsl"
#include "fragment_bindings.glsl"
#include "display.glsl"
#include "surface_codes.glsl"
#include "cloud_decks.glsl"

#include "world_inputs.glsl"
// The water mesh's vertices carry the depth under them where other faces carry the corner shade,
// and the wave's height above the still surface where others carry the tree detail.
float depth_hint = shade;
float wave_height = world_uvs.w;

layout(location = 0) out vec4 out_color;

// Waves along unrelated directions with incommensurate frequencies for the surface slope, so the
// sharp sun glint does not line up in rows.
const int WAVES = 6;
const vec3 wave_set[WAVES] = vec3[](vec3(0.31, 2.10, 1.30), vec3(1.47, 2.93, -1.00), vec3(2.39, 4.37, 1.70),
                                    vec3(3.71, 5.81, -2.10), vec3(4.93, 7.43, 2.60), vec3(5.87, 9.67, -2.90));

// One wave of the set: x the angle of its direction, y its frequency, z its speed.
vec2 wave_direction(int i) { return vec2(cos(wave_set[i].x), sin(wave_set[i].x)); }
float wave_phase(int i, vec2 p) {
    return dot(wave_direction(i), p) * wave_set[i].y + frame.eye_time.w * wave_set[i].z + float(i) * 1.618;
}

// Slope of the wave height field (amplitudes falling with frequency), about -1..1 per axis.
vec2 wave_slope(vec2 p) {
    vec2 s = vec2(0.0);
    for (int i = 0; i < WAVES; ++i)
        s += wave_direction(i) * cos(wave_phase(i, p)) / (1.0 + 0.35 * float(i));
    return s * 0.45;
}

float cell_hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

float value_noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(cell_hash(i), cell_hash(i + vec2(1, 0)), u.x),
               mix(cell_hash(i + vec2(0, 1)), cell_hash(i + 1.0), u.x), u.y);
}

// Drifting value noise in about -1..1 for foam, caustics and falls. A thresholded sum of a few
// waves peaks on a lattice; random cell values do not.
float wave_noise(vec2 p) {
    float t = frame.eye_time.w;
    float a = value_noise(p + vec2(0.31, 0.17) * t);
    float b = value_noise(mat2(0.8, -0.6, 0.6, 0.8) * p * 1.93 + vec2(-0.23, 0.29) * t + 17.0);
    return clamp((a * 0.65 + b * 0.35) * 3.0 - 1.5, -1.0, 1.0);
}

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

// The sky along the reflected ray, with the clouds the sky shows there.
vec3 reflected_clouds(vec3 r) {
    vec3 sky = mix(sky_dome(), sky_fill(), clamp(r.y, 0.0, 1.0));
    return deck_reflection(wpos, r, sky, sky_fill() * 1.2, frame.weather.x);
}

float snell_transmission(float cos_i) {
    return 1.0 - (0.02 + 0.98 * pow(clamp(1.0 - cos_i, 0.0, 1.0), 5.0));
}

float water_caustic(vec3 p) { return 0.5 + 0.5 * wave_noise(p.xz * 2.5); }

// The churned water at the foot of a fall, as white and as covering as it is foamy. Its attribute
// tells the pieces apart: the pool disc packs its sizes at 128 and above with the foam weight in
// the fraction (its u, v run 0..1 from the rim through the centre); a spray sheet carries its
// height h (u across 0..1, v up 0..h); a foam patch the same, with u, v in 2..3.
float plunge_cover(float packed) {
    float churn = 0.6 + 0.4 * wave_noise(texuv * 14.0 + vec2(0.0, -frame.eye_time.w * 0.8));
    if (packed >= 128.0) {
        float weight = clamp(fract(packed) / 0.99, 0.0, 1.0);
        float r = 2.0 * distance(texuv, vec2(0.5));
        return weight * (1.0 - smoothstep(0.25, 1.0, r)) * churn;
    }
    if (texuv.x >= 1.5) {
        float r = 2.0 * distance(texuv, vec2(2.5));
        return 0.55 * (1.0 - smoothstep(0.35, 1.0, r)) * churn;
    }
    float h = max(packed, 0.01);
    float up = clamp(texuv.y / h, 0.0, 1.0);
    float across = sin(3.14159265 * clamp(texuv.x, 0.0, 1.0));
    return 0.6 * (1.0 - up) * (1.0 - up) * across * churn;
}

vec3 underwater_haze(vec3 color, float thickness) {
    return mix(color, vec3(0.02, 0.08, 0.1) * sky_diffuse(), 1.0 - exp(-thickness * 0.15));
}

// World depth of a reversed-depth sample along this pixel.
float linear_depth(float d) { return d > 0.0 ? 0.043 / d : 1e9; }

// The half-width of a hull's profile at station position t (0 at z_start, 7 at z_end), from the
// eight values of two vectors, straight between stations.
float hull_half_width(vec4 a, vec4 b, float t) {
    int i = clamp(int(floor(t)), 0, 6);
    float f = clamp(t - float(i), 0.0, 1.0);
    float w0 = i < 4 ? a[i] : b[i - 4];
    float w1 = i + 1 < 4 ? a[i + 1] : b[i - 3];
    return mix(w0, w1, f);
}

// Points inside one of the four nearest ships' hulls carry no water. Each slot: (position,
// waterline), the world-to-hull rows with z_start, z_end and deck_top, the low then the high
// half-widths; an empty slot is all zeros. The slots are filled from the first, nearest ship
// first, so the first empty one ends the list: as a loop condition, a software rasteriser (which
// runs a loop for a group of pixels until every pixel in it leaves) then tests no further slot.
bool in_hull(vec3 p) {
    for (int k = 0; k < 4 && dot(frame.hulls[8 * k + 1].xyz, frame.hulls[8 * k + 1].xyz) != 0.0; ++k) {
        vec4 origin = frame.hulls[8 * k];
        vec4 r0 = frame.hulls[8 * k + 1];
        vec4 r1 = frame.hulls[8 * k + 2];
        vec4 r2 = frame.hulls[8 * k + 3];
        vec3 d = p - origin.xyz;
        vec3 l = vec3(dot(r0.xyz, d), dot(r1.xyz, d), dot(r2.xyz, d));
        if (l.y < 0.0 || l.y > r2.w || l.z < r0.w || l.z > r1.w || r1.w <= r0.w) continue;
        float t = (l.z - r0.w) / (r1.w - r0.w) * 7.0;
        // Up to a little above the waterline the hull is as wide as it floats; higher, its sides.
        bool low = l.y < origin.w + 0.3;
        vec4 a = low ? frame.hulls[8 * k + 4] : frame.hulls[8 * k + 6];
        vec4 b = low ? frame.hulls[8 * k + 5] : frame.hulls[8 * k + 7];
        if (abs(l.x) <= hull_half_width(a, b, t)) return true;
    }
    return false;
}

// Wave mode 1 (camera_light y): the sea's top as its wave height, v = (h + 2) / 4 in red and
// 32 v's fraction in green, blue full and alpha 0, for the probes that read it back.
vec4 wave_code() {
    float v = clamp((wave_height + 2.0) / 4.0, 0.0, 1.0);
    vec3 code = vec3(v, fract(32.0 * v), 1.0);
    return vec4(target_encodes_srgb ? srgb_decode(code) : code, 0.0);
}

// The water readout (frame.waves z): the top's height h in red as (h − 1) / 4, blue full and
// alpha 0, so a probe can tell the sea from anything else of its colour.
vec4 readout_code() {
    vec3 code = vec3(clamp((wpos.y - 1.0) / 4.0, 0.0, 1.0), 0.0, 1.0);
    return vec4(target_encodes_srgb ? srgb_decode(code) : code, 0.0);
}

// Wave mode 1 for falling water, blue 128 and alpha 0: the sheet with green 192 and its depth down
// the sheet in red (below 204 the body, from there the foot), the spray sheets as mist (green 128)
// and the pool disc and foam patches as pool foam (green 64), both with red full.
vec4 fall_code(bool sheet) {
    vec3 code;
    if (sheet) {
        code = vec3(clamp(wave_height, 0.0, 1.0), 192.0 / 255.0, 128.0 / 255.0);
    } else {
        bool foam = depth_hint >= 128.0 || texuv.x >= 1.5;
        code = vec3(1.0, (foam ? 64.0 : 128.0) / 255.0, 128.0 / 255.0);
    }
    return vec4(target_encodes_srgb ? srgb_decode(code) : code, 0.0);
}

void main() {
    if (in_hull(wpos)) discard;
    bool sheet = surface == STREAM_CODE && depth_hint >= 4096.0;
    if ((sheet || surface == WATERFALL_CODE) && abs(frame.camera_light.y - 1.0) < 0.5) {
        out_color = fall_code(sheet);
        return;
    }
    bool top = (surface == WATER_CODE || surface == STREAM_CODE) && !sheet && wnormal.y > 0.3;
    if (top && frame.waves.z > 0.5) {
        out_color = readout_code();
        return;
    }
    if (top && abs(frame.camera_light.y - 1.0) < 0.5) {
        out_color = wave_code();
        return;
    }
    vec3 n = normalize(gl_FrontFacing ? wnormal : -wnormal);
    vec2 slope = wave_slope(texuv * 6.0);
    n = normalize(n + vec3(slope.x, 0.0, slope.y) * 0.04);
    vec3 v = normalize(frame.eye_time.xyz - wpos);
    vec2 screen = gl_FragCoord.xy / max(frame.scene.yz, vec2(1.0));
    vec2 refr_uv = clamp(screen + n.xz * 0.02, vec2(0.0), vec2(1.0));
    float scene_d = linear_depth(textureLod(scene_depth, refr_uv, 0.0).r);
    float own_d = linear_depth(gl_FragCoord.z);
    bool plunge = surface == WATERFALL_CODE;
    // The pieces at a fall's foot carry their own attribute, not the depth under them.
    float path = max(scene_d - own_d, 0.0);
    float thickness = path + (plunge ? 0.0 : depth_hint);

    // The haze is that of the path through the water to what is seen below: a plant standing in
    // the water hazes by the water in front of it, not by the whole depth of the column.
    vec3 below = textureLod(scene_color, refr_uv, 0.0).rgb * water_caustic(wpos);
    below = underwater_haze(below, scene_d < 1e8 ? path : thickness);
    float lit = sun_shadow(wpos, n);
    vec3 r = reflect(-v, n);
    float t = snell_transmission(max(dot(n, v), 0.0));
    vec3 color = mix(reflected_clouds(r), below, t) * tint.rgb;
    color += frame.solar_transmittance.rgb * lit * pow(max(dot(r, frame.sun.xyz), 0.0), 200.0) * 4.0;
    float foam = max(max(foam_whitecaps(texuv), foam_shore(thickness)), foam_wake(wpos));
    color = mix(color, sky_diffuse() + frame.solar_transmittance.rgb * lit, foam * 0.7);
    float alpha = mix(0.85, 1.0, foam);
    if (plunge) {
        float cover = plunge_cover(depth_hint);
        color = mix(color, sky_diffuse() + frame.solar_transmittance.rgb * lit, cover);
        alpha = cover;
    }
    vec4 cell = light_cell(wpos);
    color *= mix(1.0, cell.a, 0.2) * (1.0 - wx.rain.x * 0.1);
    out_color = vec4(display_exposed(color, exposure()), alpha);
}
