// The images and blocks the fragment modules sample (each module uses a subset).
layout(set = 0, binding = 1) uniform sampler2DArray tiles;
layout(set = 0, binding = 2) uniform sampler2D shadow_map;
layout(set = 0, binding = 3) uniform sampler2D scene_color;
layout(set = 0, binding = 4) uniform sampler2D scene_depth;
layout(set = 0, binding = 5) uniform sampler2DArray figure_color;
layout(set = 0, binding = 6) uniform sampler2D far_shadow_map;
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
layout(set = 0, binding = 17) uniform sampler2DArray body_relief;

// The adapted exposure measured by the exposure pass (1 until the first measurement).
float exposure() { return measured.x > 0.0 ? measured.x : 1.0; }

// Light-field cell around a world point: packed RGBA8 sky and block light.
vec4 light_cell(vec3 p) {
    uint n = uint(sky_cells.samples.length());
    if (n == 0u) return vec4(1.0, 1.0, 1.0, 0.0);
    ivec3 c = ivec3(floor(p / 4.0));
    uint h = uint(c.x) * 73856093u ^ uint(c.y) * 19349663u ^ uint(c.z) * 83492791u;
    return unpackUnorm4x8(sky_cells.samples[h % n]);
}

// Forward-depth shadow map lookup: 1 lit, 0 shadowed.
float shadow_lookup(sampler2D map, mat4 projection, vec3 p, float bias) {
    vec4 s = projection * vec4(p, 1.0);
    vec3 ndc = s.xyz / s.w;
    vec2 uv = ndc.xy * 0.5 + 0.5;
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))) || ndc.z > 1.0) return 1.0;
    return ndc.z - bias <= textureLod(map, uv, 0.0).r ? 1.0 : 0.0;
}

float sun_shadow(vec3 p, vec3 n) {
    float bias = 0.002 * (1.0 - abs(dot(n, frame.sun.xyz))) + 0.0005;
    float near = shadow_lookup(shadow_map, frame.sun_projection, p, bias);
    float far = shadow_lookup(far_shadow_map, frame.far_sun_projection, p, bias * 2.0);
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
