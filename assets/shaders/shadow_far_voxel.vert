#version 450
// Far-voxel tiles into the far shadow map, depth only: the vertex's place as the far-voxel
// vertices give it, without the shading inputs a software rasteriser would unpack for nothing.
#include "frame.glsl"
#include "vertex_common.glsl"

// The far vertex's first four words: the position's bits, then the codes left unread.
layout(location = 0) in uvec4 vertex_head;

void main() {
    gl_Position = draw_clip(planet_bend(uintBitsToFloat(vertex_head.xyz)));
}
