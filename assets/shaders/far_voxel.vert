#version 450
// Far-voxel tiles: the 24-byte far vertex (FarVoxelVertex) read as two attributes of four and two
// words, unpacked here: its position's bits and four raw bytes (face code, two tint bytes, tile),
// then the in-plane words (which mark banded walls) and the packed shade's bits. The vertex fetch
// reads every attribute for every vertex; two cost less than four.
#include "frame.glsl"
#include "vertex_common.glsl"

layout(location = 0) in uvec4 vertex_head;
layout(location = 1) in uvec2 vertex_tail;
vec3 position = uintBitsToFloat(vertex_head.xyz);
uvec4 code = (uvec4(vertex_head.w) >> uvec4(0u, 8u, 16u, 24u)) & 255u;
uvec2 plane = uvec2(vertex_tail.x & 65535u, vertex_tail.x >> 16u);
float packed_shade = uintBitsToFloat(vertex_tail.y);

// Two slots to the fragments: place and corner shade, then the quad's own codes (face | surface
// code << 8, the face's sky exposure and the fade as float bits, the three tint bytes).
layout(location = 0) out vec4 far_place;
layout(location = 1) flat out uvec4 far_codes;

void main() {
    uint face = min(code.x & 7u, 5u);
    vec3 p = planet_bend(position);
    uint w = uint(max(-packed_shade, 1.0)) - 1u;
    far_place = vec4(position, float(w & 255u) / 255.0);
    // A fading tile's draw carries 1 + the share of its fade still to go in bits 8-15 and, when
    // it fades out, bit 16. The fragments keep the share of the pixels the tile holds now.
    uint level = (draw.shadow >> 8) & 255u;
    float to_go = float(max(level, 1u) - 1u) / 254.0;
    bool leaving = (draw.shadow & 0x10000u) != 0u;
    float far_fade = level == 0u ? 0.0 : (leaving ? -max(to_go, 1.0 / 1024.0) : max(1.0 - to_go, 1.0 / 1024.0));
    // A quad has one tint. On banded walls the tint bytes name the lower strata's tiles: such
    // quads are untinted.
    uint strata = face < 2u ? plane.x : plane.y;
    bool banded = face != 2u && face != 3u && strata != 0u;
    uint tint_bytes = banded ? 0x808080u : (code.y | (code.z << 8) | ((w >> 16) << 16));
    far_codes = uvec4(face | (code.w << 8), floatBitsToUint(float((w >> 8) & 255u) / 255.0),
                      floatBitsToUint(far_fade), tint_bytes);
    gl_Position = draw_clip(p);
}
