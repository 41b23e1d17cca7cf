// The surface-code rules (figure_layer, material_page, is_animated_code, is_plant_code) are
// generated from the C++ table at build time.
#include "surface_codes.glsl"

#include "grid_hash.glsl"

// Texel-snapped coordinates: crisp texels up close, smooth edges between them.
vec2 snapped_uv(vec2 uv, float s) {
    vec2 t = uv * s;
    vec2 w = max(fwidth(t), vec2(0.0001));
    return (floor(t) + 0.5 + clamp((fract(t) - 0.5) / w, -0.5, 0.5)) / s;
}
