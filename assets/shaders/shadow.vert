#version 450
// Chunk terrain into the sun's shadow maps, depth only: the vertex's place as the world vertices
// give it for a shadow view (no waves, cards, far blend or bending there) and nothing more. A
// software rasteriser runs every branch of a module for every vertex, and the shadow maps take
// every chunk face that meets the light, so the colour inputs are left out here.
#include "frame.glsl"
#include "vertex_common.glsl"
#include "surface_codes.glsl"

layout(location = 0) in vec3 position;
layout(location = 1) in vec4 normal;
layout(location = 2) in vec2 uv;

void main() {
    // The fourth normal byte is the raw surface code.
    uint code = uint(int(round(normal.w * 127.0))) & 255u;
    vec3 p = position;
    // The upper half of a plant's page is the top of the stalk, which sways.
    if (is_stalk_code(code) && fract(uv.y / 512.0) < 0.5) p = deform_stalk(p, 1.0);
    gl_Position = draw_matrix() * vec4(p, 1.0);
}
