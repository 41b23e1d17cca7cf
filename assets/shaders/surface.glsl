// The surface-code rules (figure_layer, material_page, is_animated_code, is_plant_code) are
// generated from the C++ table at build time.
#include "surface_codes.glsl"

// A well-mixed value in [0, 1) for an integer cell: integer arithmetic only, much cheaper than a
// sine-based hash on a software rasteriser.
float grid_hash(vec2 cell) {
    uvec2 v = uvec2(ivec2(cell));
    uint h = (v.x * 0x8da6b343u) ^ (v.y * 0xd8163841u);
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return float(h >> 8) * (1.0 / 16777216.0);
}

// Texel-snapped coordinates: crisp texels up close, smooth edges between them.
vec2 snapped_uv(vec2 uv, float s) {
    vec2 t = uv * s;
    vec2 w = max(fwidth(t), vec2(0.0001));
    return (floor(t) + 0.5 + clamp((fract(t) - 0.5) / w, -0.5, 0.5)) / s;
}
