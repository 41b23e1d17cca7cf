#version 450
// Chunk, far-terrain, plant, glass and water geometry; also the terrain shadow pass.
#include "frame.glsl"
#include "vertex_common.glsl"
#include "surface_codes.glsl"

layout(set = 0, binding = 13) uniform sampler2DArray far_map;
#include "far_map.glsl"

// Set on the pipelines that draw the water sub-mesh. The water codes are also block tiles (iron
// ore, slate), so only the pipeline can tell a water face from a block face.
layout(constant_id = 1) const bool water_mesh = false;
// Set on the pipelines whose draws may be far geometry (the draw word's far bit). Chunks, plants,
// glass and water never are: their vertices skip the far map's height read, which a software
// rasteriser would otherwise run for every vertex.
layout(constant_id = 2) const bool far_geometry = true;
// Set on the pipeline whose draws may hold the horizon's tree cards (its card blocks); the other
// pipelines' vertices skip the card's widening.
layout(constant_id = 4) const bool horizon_cards = true;
// Set on the plant pipelines: only the plant sub-meshes hold stalk codes (no block face takes one),
// so the other pipelines' vertices skip the sway.
layout(constant_id = 5) const bool stalk_sway = true;
// Set on the water pipeline for the faces that cannot ride the waves: a branch runs masked for a
// whole vector of vertices, so without it they would all run the wave model.
layout(constant_id = 7) const bool still_water = false;

// The 24-byte world vertex as two attributes of four and two words, unpacked here: its place's
// bits and the normal bytes (the fourth the raw surface code), then the two texture words and the
// attribute's bits. The vertex fetch reads every attribute for every vertex; two cost less than
// four. The normal bytes scale as the fetch's own signed normalised conversion does.
layout(location = 0) in uvec4 vertex_head;
layout(location = 1) in uvec2 vertex_tail;
vec3 position = uintBitsToFloat(vertex_head.xyz);
vec4 normal = vec4((ivec4(vertex_head.w) << ivec4(24, 16, 8, 0)) >> 24) * (1.0 / 127.0);
vec2 uv = vec2(vertex_tail.x & 65535u, vertex_tail.x >> 16u);
float ao = uintBitsToFloat(vertex_tail.y);

#include "world_outputs.glsl"

// Far-voxel tiles carry their level in bits 8-15 of the push constant.
float far_vertex_lod() { return float((draw.shadow >> 8) & 255u); }

float far_vertex_height(vec3 p) {
    return far_map_height(p.xz, int(far_vertex_lod()));
}

// Read at the top of the module, as eye_time: the steps below run inside branches.
vec4 camera_light = frame.camera_light;
float weather_wind = frame.weather.x;

// Far geometry blends toward the baked height as it recedes, hiding the seam between levels. The
// blend is worked out for every far vertex and chosen after: behind a branch the far map's values
// would be read lane by lane.
vec3 far_morph(vec3 p) {
    if (!far_geometry) return p;
    float d = distance(p.xz, eye_time.xz);
    float t = clamp(d / max(camera_light.x, 1.0), 0.0, 1.0);
    vec3 morphed = vec3(p.x, mix(p.y, far_vertex_height(p), t * t), p.z);
    bool far_draw = (draw.shadow & 4u) != 0u;
    bool far_map_built = !(frame.far_map.z <= 0.0);
    return far_draw && far_map_built ? morphed : p;
}

vec2 wave_wind() { return normalize(vec2(0.8, 0.6)) * (1.0 + weather_wind); }

// Sine and cosine of large angles (a wave's phase at x 8000 is some 20,000 rad): the angle is first
// taken to within π of 0 exactly in two steps, as a device's own sine may not do so well.
float reduced_angle(float a) {
    float k = round(a * 0.15915494);
    return (a - k * 6.28125) - k * 0.0019353072;
}
float wave_sin(float a) { return sin(reduced_angle(a)); }
float wave_cos(float a) { return cos(reduced_angle(a)); }

float spectrum_smoothstep(float t) {
    t = clamp(t, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// The world's wave model at a water-surface corner, step for step as the game's water tests take
// it (wave_height_at_vertex in world/gen/waters/waves.cpp), so the drawn sea stands where a swimmer or a
// boat finds it. The mesh carries the corner's openness and mean depth; frame.waves the wind and
// the clock. `slope` is the surface's rise along x and z, for the normal.
float sea_wave_height(vec2 corner, float open, float depth, out vec2 slope) {
    slope = vec2(0.0);
    float wind = frame.waves.x;
    if (!(wind > 0.0)) return 0.0;  // calm air: flat water
    float v = min(wind / 2.5, 7.9999);
    int row = int(floor(v));
    float f = v - float(row);
    float clock = frame.waves.y;
    float t = clock - 1024.0 * floor(clock / 1024.0);
    float u = -0.70271301 * corner.x + 0.71147341 * corner.y;
    float w = -0.71147341 * corner.x - 0.70271301 * corner.y;
    float s1 = wave_sin(0.035 * u + 0.06 * w);
    float s2 = wave_sin(0.15 * u - 0.085 * w + 1.7);
    float px = u - 2.0736 * s1 + 0.493 * s2;
    float pz = w + 1.2096 * s1 + 0.87 * s2;

    float amp[WAVE_USED];
    float energy = 0.0;
    for (int i = 0; i < WAVE_USED; ++i) {
        float a0 = WAVE_AMPLITUDE[row * WAVE_USED + i];
        float a1 = WAVE_AMPLITUDE[(row + 1) * WAVE_USED + i];
        float base = a0 + (a1 - a0) * f;
        float c = WAVE_NUMBER[i].y;
        float shelter = c + (1.0 - c) * open;
        float shoal = 1.0 + 0.4 * (1.0 - spectrum_smoothstep((WAVE_NUMBER[i].x * depth - 0.3) / 1.3));
        amp[i] = base * shelter * shoal;
        energy += amp[i] * amp[i];
    }
    float hs = 4.0 * sqrt(0.5 * energy);
    float limit = min(1.0, 0.55 * depth / max(hs, 0.001));
    float sum = 0.0;
    float half_a2k = 0.0;
    vec2 g = vec2(0.0);
    vec2 d = vec2(0.0);
    for (int i = 0; i < WAVE_USED; ++i) {
        vec4 c = WAVE_COMPONENT[i];
        float k = WAVE_NUMBER[i].x;
        float a = amp[i] * limit;
        float theta = c.x * px + c.y * pz - c.z * t + c.w;
        float sn = wave_sin(theta);
        sum += a * wave_cos(theta);
        half_a2k += 0.5 * a * a * k;
        g += a * sn * c.xy;
        d += a * sn * c.xy / k;
    }
    // The rise along the model's turned axes, back to x and z (the warp's own slope left out).
    slope = -vec2(-0.70271301 * g.x - 0.71147341 * g.y, 0.71147341 * g.x - 0.70271301 * g.y);
    return sum - 0.6 * (dot(g, d) - half_a2k);
}

vec2 water_vertex_uv(vec3 p) { return p.xz * 0.25 + wave_wind() * eye_time.w * 0.02; }

// Horizon draws carry bit 3; their tree cards stand as four vertices on one ground point and are
// widened here across the line of sight, as wide as 0.6 of their height (kept in the value).
const uint HORIZON_CARD_CODE = 43u;
bool horizon_card(uint code) { return horizon_cards && (draw.shadow & 8u) != 0u && code == HORIZON_CARD_CODE; }
vec3 widen_card(vec3 p, float card_u, float height) {
    vec2 away = p.xz - eye_time.xz;
    vec2 side = length(away) > 1e-3 ? normalize(vec2(-away.y, away.x)) : vec2(1.0, 0.0);
    return p + vec3(side.x, 0.0, side.y) * (card_u - 0.5) * 0.6 * height;
}

void main() {
    // The fourth normal byte is the raw surface code.
    uint code = uint(int(round(normal.w * 127.0))) & 255u;
    vec3 p = far_morph(position);
    vec2 coords = uv;
    // Water faces, stream columns and waterfall sheets carry water data instead of packed light.
    bool water = water_mesh && (code == WATER_CODE || code == STREAM_CODE || code == WATERFALL_CODE);
    // The still surfaces' tops ride the waves (the mesh packs their openness into u; camera_light y
    // 2 holds them flat); streams, falls and the sides keep their place.
    float wave = 0.0;
    vec2 wave_slope = vec2(0.0);
    if (!still_water && water && code == WATER_CODE && normal.y > 0.5 && camera_light.y < 1.5)
        wave = sea_wave_height(round(position.xz), mod(uv.x, 1024.0) / 512.0, ao, wave_slope);
    if (water) {
        p.y += wave;
        // The pool, spray and foam at a fall's foot keep their own coordinates: the fragment reads
        // its place on the pool disc or up a spray sheet from them.
        if (code != WATERFALL_CODE) coords = water_vertex_uv(p) * 512.0;
    } else if (horizon_card(code)) {
        float u = uv.x / 512.0;
        u -= 2.0 * floor(u * 0.5);
        p = widen_card(p, u, ao);
        coords = vec2(u, uv.y / 512.0) * 512.0;
    } else if (stalk_sway && is_stalk_code(code) && fract(uv.y / 512.0) < 0.5) {
        // The upper half of a plant's page is the top of the stalk, which sways; the root stays
        // (its sway would be zero), so only top vertices run the sway.
        p = deform_stalk(p, 1.0);
    }
    p = planet_bend(p);

    vec3 wnormal = normalize(normal.xyz + vec3(-wave_slope.x, 1e-6, -wave_slope.y));
    float shade;
    vec2 tree_detail;
    if (water || ao >= 0.0) {
        // Water: the depth under the vertex, read by the water module as its depth hint, and the
        // wave's height above the still surface.
        shade = ao;
        tree_detail = vec2(1.0, wave);
        // A falling sheet (a stream face whose attribute packs drop + 4096 repeat) hands on how far
        // down the sheet the vertex lies, for the fall's code colours.
        if (code == STREAM_CODE && ao >= 4096.0) tree_detail.y = uv.y / 512.0;
    } else {
        // Packed light: -(1 + shade + 256 sky + 65536 depth), bytes of 0..255.
        uint w = uint(-ao) - 1u;
        shade = float(w & 255u) / 255.0;
        tree_detail = vec2(float((w >> 8) & 255u) / 255.0, float(w >> 16) / 255.0);
    }
    if (horizon_card(code)) {
        // The card's picture offsets ride in the normal; its light is the sky's.
        wnormal = normal.xyz;
        shade = 1.0;
    }
    world_place = vec4(p, shade);
    world_normal = vec4(wnormal, float(code));
    world_uvs = vec4(coords / 512.0, tree_detail);
    gl_Position = draw_clip(p);
}
