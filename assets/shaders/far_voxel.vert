#version 450
// Far-voxel tiles: the 24-byte far vertex read as position, four raw bytes (face code, two tint
// bytes, tile), two in-plane words and the packed shade word.
#include "frame.glsl"
#include "vertex_common.glsl"

layout(location = 0) in vec3 position;
layout(location = 1) in uvec4 code;
layout(location = 2) in uvec2 plane;
layout(location = 3) in float packed_shade;

layout(location = 0) out vec3 wpos;
layout(location = 1) out vec3 wnormal;
layout(location = 2) out vec2 texuv;
layout(location = 3) flat out uint surface;
layout(location = 4) out float shade;
layout(location = 5) out vec4 tint;
layout(location = 6) out vec3 tree_detail;
layout(location = 7) out float far_fade;

const vec3 face_normals[6] = vec3[6](vec3(-1.0, 0.0, 0.0), vec3(1.0, 0.0, 0.0), vec3(0.0, -1.0, 0.0),
                                     vec3(0.0, 1.0, 0.0), vec3(0.0, 0.0, -1.0), vec3(0.0, 0.0, 1.0));

float tint_scale(uint byte) { return exp2((float(byte) - 128.0) / 32.0); }

void main() {
    uint face = min(code.x & 7u, 5u);
    vec3 p = planet_bend(position);
    wpos = position;
    wnormal = face_normals[face];
    // Block textures repeat once a block across the face's plane.
    texuv = face < 2u ? position.zy : (face < 4u ? position.xz : position.xy);
    surface = code.w;
    uint w = uint(max(-packed_shade, 1.0)) - 1u;
    shade = float(w & 255u) / 255.0;
    tree_detail = vec3(float((w >> 8) & 255u) / 255.0, 0.0, 0.0);
    // On banded walls the tint bytes name the lower strata's tiles: such vertices are untinted.
    uint strata = face < 2u ? plane.x : plane.y;
    bool banded = face != 2u && face != 3u && strata != 0u;
    tint = banded ? vec4(1.0) : vec4(tint_scale(code.y), tint_scale(code.z), tint_scale(w >> 16), 1.0);
    // A fading tile's draw carries 1 + the share of its fade still to go in bits 8-15 and, when
    // it fades out, bit 16. The fragments keep the share of the pixels the tile holds now.
    uint level = (draw.shadow >> 8) & 255u;
    float to_go = float(max(level, 1u) - 1u) / 254.0;
    bool leaving = (draw.shadow & 0x10000u) != 0u;
    far_fade = level == 0u ? 0.0 : (leaving ? -max(to_go, 1.0 / 1024.0) : max(1.0 - to_go, 1.0 / 1024.0));
    gl_Position = draw_matrix() * vec4(p, 1.0);
}
