#version 450
// One triangle that covers the screen, from the vertex index alone; with it what is the same for
// every pixel: the screen places of the far-light pools (the display's halos read them, where a
// pixel would otherwise project every pool itself), the measured exposure and the eye's light-field
// cell (a pixel would gather them from storage).
#include "frame.glsl"
#include "fragment_bindings.glsl"

layout(location = 0) out vec2 uv;
// Pools 2k and 2k + 1: xy and zw.
layout(location = 1) flat out vec4 pool_places[16];
// Bit i: pool i has a size and lies ahead of the eye.
layout(location = 17) flat out uint pools_ahead;
// x: the measured exposure; y and z: the display's and the sky's factor for the sky light of the
// eye's cell.
layout(location = 18) flat out vec4 frame_shade;

void main() {
    uv = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
    gl_Position = vec4(uv * 2.0 - 1.0, 0.0, 1.0);
    uint ahead = 0u;
    for (int i = 0; i < 32; ++i) {
        vec4 pool = frame.far_lights[2 * i];
        vec4 clip = frame.view_projection * vec4(pool.xyz, 1.0);
        vec2 s = clip.xy / clip.w * 0.5 + 0.5;
        if (!(pool.w <= 0.0) && !(clip.w <= 0.0)) ahead |= 1u << uint(i);
        if ((i & 1) == 0)
            pool_places[i >> 1].xy = s;
        else
            pool_places[i >> 1].zw = s;
    }
    pools_ahead = ahead;
    float eye_sky = light_cell(frame.eye_time.xyz).a;
    frame_shade = vec4(exposure(), mix(1.0, eye_sky, 0.05), mix(1.0, eye_sky, 0.1), 0.0);
}
