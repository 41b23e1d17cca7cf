// The far terrain and distant sea of the horizon mesh, and its tree cards: the inputs and the
// colour of each, shared by the horizon's fragment modules.
#include "frame.glsl"
#include "fragment_bindings.glsl"
#include "surface_codes.glsl"
#include "far_map.glsl"
#include "near_cover.glsl"

#include "world_inputs.glsl"

layout(location = 0) out vec4 out_color;

float resolved_wave(vec2 xz, float d) {
    // Waves shrink to a flat sheen once they are smaller than a pixel.
    float fade = clamp(1.0 - d / 2000.0, 0.0, 1.0);
    return fade * 0.5 * sin(dot(xz, vec2(0.11, 0.07)) + frame.eye_time.w * 1.2);
}

float sun_glitter(vec3 n, vec3 v) {
    vec3 r = reflect(-v, n);
    return pow(max(dot(r, frame.sun.xyz), 0.0), 400.0) * 8.0;
}

vec3 sea_air(vec3 color, float d) {
    if (on_moon()) return color;
    float haze = 1.0 - exp(-d / max(frame.camera_light.x, 1.0));
    return mix(color, sky_fill(), haze);
}

vec3 distant_sea(vec3 v, float d) {
    vec3 n = normalize(vec3(resolved_wave(wpos.xz, d) * 0.05, 1.0, 0.0));
    float fresnel = 0.02 + 0.98 * pow(clamp(1.0 - dot(n, v), 0.0, 1.0), 5.0);
    vec3 deep = vec3(0.01, 0.04, 0.07) * sky_diffuse();
    return mix(deep, sky_dome(), fresnel) + frame.solar_transmittance.rgb * sun_glitter(n, v);
}

vec3 far_surface(vec3 n, vec3 albedo) {
    float lit = max(dot(n, frame.sun.xyz), 0.0) * shadow_lookup(far_shadow_map, frame.far_sun_projection, wpos, 0.003);
    return albedo * tint.rgb * (frame.solar_transmittance.rgb * lit + sky_diffuse() * shade);
}

// A far tree's card shows a picture of the card atlas, the page after the tree pages: the
// picture cell's offsets (a quarter wide, an eighth high; the row names the kind of tree) ride in
// the normal, the place on the card in the coordinates (v = 0 on the ground).
const uint CARD_CODE = 43u;
const vec2 CARD_CELL = vec2(0.25, 0.125);
vec4 card_picture(vec2 c, vec2 cell) {
    vec2 st = cell + vec2(c.x, 1.0 - c.y) * CARD_CELL;
    // The level from the texels a pixel covers, at most the one where a cell is 8 × 4 texels; the
    // lookup stays half a texel of that level inside the cell, so no neighbour bleeds in.
    vec2 texels = vec2(textureSize(tree_tiles, 0).xy);
    float lod = clamp(log2(max(max(length(dFdx(st) * texels), length(dFdy(st) * texels)), 1.0)), 0.0, 3.0);
    vec2 inset = 0.5 * exp2(lod) / texels;
    st = clamp(st, cell + inset, cell + CARD_CELL - inset);
    return textureLod(tree_tiles, vec3(st, CARD_ATLAS_LAYER), lod);
}

// The colour of the ring surface: land from the far map, or the distant sea.
vec3 horizon_ring_colour() {
    vec3 v = normalize(frame.eye_time.xyz - wpos);
    float d = distance(wpos, frame.eye_time.xyz);
    vec3 n = normalize(wnormal);
    // Where the far map reaches, its ground code says where the sea is, pixel by pixel, below
    // the sea's level: the mesh's quads are coarser than its cells, and a flat code per triangle
    // would cut the shore into teeth along the quads' diagonals. Far off, the code's coarser mips
    // mix a narrow strip of land with the sea around it; the land's height keeps it land.
    bool sea;
    vec3 albedo = vec3(0.3, 0.35, 0.25);
    if (frame.far_map.z > 0.0) {
        vec4 texel = far_map_texel(wpos.xz);
        sea = texel.a < 0.18 && wpos.y <= SEA_LEVEL + 0.01;
        albedo = pow(texel.rgb, vec3(2.2));
    } else {
        sea = wpos.y <= SEA_LEVEL + 0.01 && surface == WATER_CODE;
    }
    vec3 color = sea ? distant_sea(v, d) : far_surface(n, albedo);
    vec4 cell = light_cell(wpos);
    color *= mix(1.0, cell.a, 0.2);
    return sea_air(color, d);
}
