#version 450
// Chunk terrain into the sun's shadow maps, depth only: the vertex's place as the world vertices
// give it for a shadow view (no waves, cards, far blend or bending there) and nothing more. A
// software rasteriser runs every branch of a module for every vertex, and the shadow maps take
// every chunk face that meets the light, so the colour inputs are left out here. The casters are
// block faces, whose codes are never a swaying stalk's: the vertices read their place alone (the
// vertex fetch reads every input up to the last one a module uses).
#include "frame.glsl"
#include "vertex_common.glsl"

// The world vertex's first four words: the place's bits, then the normal bytes left unread.
layout(location = 0) in uvec4 vertex_head;

void main() {
    gl_Position = draw_clip(uintBitsToFloat(vertex_head.xyz));
}
