// The images and blocks the fragment modules sample (each module uses a subset).
layout(set = 0, binding = 1) uniform sampler2DArray tiles;
// The shadow maps are read through the comparing shadow sampler: a lookup gives the lit share.
layout(set = 0, binding = 2) uniform sampler2DShadow shadow_map;
layout(set = 0, binding = 3) uniform sampler2D scene_color;
layout(set = 0, binding = 4) uniform sampler2D scene_depth;
layout(set = 0, binding = 5) uniform sampler2DArray figure_color;
layout(set = 0, binding = 6) uniform sampler2DShadow far_shadow_map;
layout(set = 0, binding = 7) uniform sampler2DArray figure_detail;
layout(std430, set = 0, binding = 8) readonly buffer SkyCells {
    uint samples[];
} sky_cells;
layout(std430, set = 0, binding = 9) readonly buffer CameraMeter {
    vec4 measured;
};
layout(set = 0, binding = 10) uniform sampler2DArray tree_tiles;
layout(set = 0, binding = 13) uniform sampler2DArray far_map;
layout(set = 0, binding = 14) uniform sampler2DArray planet_image;
layout(set = 0, binding = 15) uniform sampler2DArray legion_color;
layout(std430, set = 0, binding = 16) readonly buffer WeatherBlock {
    vec4 rain;
    vec4 wind;
    vec4 flash;
    vec4 bolt;
    vec4 camera;
    vec4 map;
    vec4 magic;
    uint cols[16384];
} wx;

// The weather word of the column under p: the map holds 128 x 128 columns from its origin
// (map.x, map.z) while map.y says it is on; 0 (no weather) outside it.
uint wx_column(vec3 p) {
    if (wx.map.y <= 0.5) return 0u;
    ivec2 c = ivec2(floor(p.xz - wx.map.xz));
    if (any(lessThan(c, ivec2(0))) || any(greaterThanEqual(c, ivec2(128)))) return 0u;
    return wx.cols[c.y * 128 + c.x];
}

// Whether a roof keeps the rain off p: the word's low twelve bits hold the height the rain stops
// at, plus 64 (0 outside the map: nothing shelters).
bool wx_sheltered(uint word, vec3 p) { return float(int(word & 4095u) - 64) - 0.02 > p.y + 0.05; }
layout(set = 0, binding = 17) uniform sampler2DArray body_relief;

// The adapted exposure measured by the exposure pass (1 until the first measurement).
float exposure() { return measured.x > 0.0 ? measured.x : 1.0; }

// The light field: 40 x 30 x 40 cells from frame.sky_origin.xyz, one word per cell (bounce red,
// green, blue over 254 and sky over 255; all ones for an opaque cell), then one lamp byte per cell.
// frame.globe.w is the share with which the field is used.
int light_field_index(vec3 p) {
    ivec3 c = ivec3(floor(p)) - ivec3(frame.sky_origin.xyz);
    if (any(lessThan(c, ivec3(0))) || any(greaterThanEqual(c, ivec3(40, 30, 40)))) return -1;
    return c.z * 1200 + c.y * 40 + c.x;
}

// The cell's (bounce, sky) at a field index; open sky and no bounce outside the field (−1) or on
// an opaque cell.
vec4 light_cell_at(int i) {
    if (i < 0) return vec4(0.0, 0.0, 0.0, 1.0);
    uint w = sky_cells.samples[i];
    if (w == 0xFFFFFFFFu) return vec4(0.0, 0.0, 0.0, 1.0);
    vec4 v = unpackUnorm4x8(w);
    return vec4(v.rgb * (255.0 / 254.0), v.a);
}

// The lamp light at a field index, 0..1.
float lamp_cell_at(int i) {
    if (i < 0) return 0.0;
    uint w = sky_cells.samples[48000 + i / 4];
    return float((w >> (8u * uint(i % 4))) & 0xFFu) / 255.0;
}

// The field index of a world point while the field is in use, else −1.
int light_field_at(vec3 p) { return frame.globe.w > 0.0 ? light_field_index(p) : -1; }

vec4 light_cell(vec3 p) { return light_cell_at(light_field_at(p)); }

// Forward-depth shadow map lookup: 1 lit, 0 shadowed. The sampler compares (less or equal) and
// filters, so a lookup gives the lit share of the texels around the point. Points outside the map
// are lit. (A software rasteriser runs the lookup for every pixel all the same: it only masks the
// branch.)
float shadow_lookup(sampler2DShadow map, mat4 projection, vec3 p, float bias) {
    // The sun's projections are orthographic: w stays 1.
    vec3 ndc = (projection * vec4(p, 1.0)).xyz;
    vec2 uv = ndc.xy * 0.5 + 0.5;
    float lit = 1.0;
    if (!(any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))) || ndc.z > 1.0))
        lit = textureLod(map, vec3(uv, ndc.z - bias), 0.0);
    return lit;
}

// Set on the pipelines the renderer takes for surface wholly beyond the near map
// (`box_is_beyond_near_shadow`): every point of it lies outside the map, so its lookup gives
// exactly 1 and drops out.
layout(constant_id = 14) const bool beyond_near_shadow = false;

// The lit share of the point: the darker of the two maps, so where the near map already shades
// it fully the far map is not read.
float sun_shadow(vec3 p, vec3 n) {
    float bias = 0.002 * (1.0 - abs(dot(n, frame.sun.xyz))) + 0.0005;
    float near = beyond_near_shadow ? 1.0 : shadow_lookup(shadow_map, frame.sun_projection, p, bias);
    float far = 1.0;
    if (near > 0.0) far = shadow_lookup(far_shadow_map, frame.far_sun_projection, p, bias * 2.0);
    return min(near, far);
}

// The mining crack drawn on the block being mined, progress in mining.w.
float crack_pattern(vec2 uv, float progress) {
    vec2 g = abs(fract(uv * 4.0) - 0.5);
    float lines = smoothstep(0.46, 0.5, max(g.x, g.y));
    vec2 d = abs(uv - 0.5);
    float rays = smoothstep(0.03, 0.0, abs(d.x - d.y)) * step(max(d.x, d.y), progress * 0.5);
    return clamp(lines * progress + rays, 0.0, 1.0);
}

float mining_crack(vec3 p, vec2 uv) {
    if (frame.mining.w <= 0.0) return 0.0;
    vec3 b = frame.mining.xyz;
    if (any(lessThan(p, b - 0.002)) || any(greaterThan(p, b + 1.002))) return 0.0;
    return crack_pattern(fract(uv), clamp(frame.mining.w, 0.0, 1.0));
}
