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

layout(location = 0) in vec3 position;
layout(location = 1) in vec4 normal;
layout(location = 2) in vec2 uv;
layout(location = 3) in float ao;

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

float wave_height(vec2 xz) {
    if (camera_light.y > 1.5) return 0.0;  // waves switched off
    float t = eye_time.w;
    vec2 w = wave_wind();
    return 0.05 * sin(dot(xz, w) * 0.9 + t * 1.6) + 0.03 * sin(dot(xz, vec2(-w.y, w.x)) * 1.7 + t * 2.3);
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
    if (water) {
        p.y += wave_height(p.xz);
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

    vec3 wnormal = normalize(normal.xyz + vec3(0.0, 1e-6, 0.0));
    float shade;
    vec2 tree_detail;
    if (water || ao >= 0.0) {
        // Water: the depth under the vertex, read by the water module as its depth hint.
        shade = ao;
        tree_detail = vec2(1.0, 0.0);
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
    float far_fade = far_geometry && (draw.shadow & 4u) != 0u ? 1.0 : 0.0;
    world_place = vec4(p, shade);
    world_normal = vec4(wnormal, far_fade);
    world_uvs = vec4(coords / 512.0, tree_detail);
    surface = code;
    tint = vec4(1.0);
    gl_Position = draw_clip(p);
}
