#version 450
// Far-voxel tiles that reach under the loaded chunks or fade. Fading tiles dissolve by a screen
// pattern: one fading in keeps the pixels under its share, one fading out the others, so a region
// changing level is never doubled nor holed.
#include "far_voxel_surface.glsl"
#include "screen_door.glsl"

void main() {
    unpack_far_inputs();
    // A wall standing on a chunk edge is judged a quarter block behind its face: a wall facing
    // back into the loaded disc from its −x or −z edge would otherwise count as inside (the floor
    // puts the edge plane in the chunk on its + side) and leave the sky showing up a slope.
    if (under_loaded_chunks(wpos - 0.25 * vec3(wnormal.x, 0.0, wnormal.z))) discard;
    if (far_fade != 0.0) {
        float threshold = screen_door_threshold();
        if (far_fade > 0.0 ? threshold >= far_fade : threshold < 1.0 + far_fade) discard;
    }
    vec3 colour;
    if (!far_voxel_surface(colour)) discard;
    out_color = vec4(colour, 1.0);
}
