#version 450
// Grass blades built from one patch record per instance and the vertex index.
#include "frame.glsl"
#include "vertex_common.glsl"
#include "surface_codes.glsl"

layout(location = 0) in vec4 patch_root;

layout(location = 0) out vec3 wpos;
layout(location = 1) out vec3 wnormal;
layout(location = 2) out vec2 texuv;
layout(location = 3) flat out uint surface;
layout(location = 4) out float shade;
layout(location = 5) out vec4 tint;
layout(location = 6) out vec3 tree_detail;

const int BLADES = 16;  // blades per patch, 3 vertices each

float hash(float n) { return fract(sin(n) * 43758.5453); }

void main() {
    int blade = gl_VertexIndex / 3;
    int corner = gl_VertexIndex % 3;
    float seed = patch_root.x * 12.9898 + patch_root.z * 78.233 + float(blade) * 3.17;
    float size = patch_root.w;
    float r = (2.02 * size + 0.54) * sqrt(hash(seed));
    float a = 6.2831853 * hash(seed + 1.0);
    vec3 root = patch_root.xyz + vec3(cos(a) * r, 0.0, sin(a) * r);
    float turn = 6.2831853 * hash(seed + 2.0);
    vec3 side = vec3(cos(turn), 0.0, sin(turn)) * 0.05;
    float height = 1.36 * size * (0.6 + 0.4 * hash(seed + 3.0));

    vec3 p = root;
    float up = 0.0;
    if (corner == 0) p -= side;
    else if (corner == 1) p += side;
    else { p.y += height; up = 1.0; }
    p = deform_stalk(p, up);
    p = planet_bend(p);

    wpos = p;
    wnormal = vec3(0.0, 1.0, 0.0);
    texuv = vec2(corner == 1 ? 1.0 : 0.0, up);
    surface = GRASS_CODE;
    shade = mix(0.55, 1.0, up);
    tint = vec4(1.0);
    tree_detail = vec3(0.0);
    gl_Position = draw_matrix() * vec4(p, 1.0);
}
