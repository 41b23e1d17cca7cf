#version 450
// Far terrain and the distant sea out to the horizon, and the far trees' cards.
#include "horizon_surface.glsl"

void main() {
    if (surface == CARD_CODE) {
        if (under_loaded_chunks(wpos)) discard;
        vec4 picture = card_picture(clamp(texuv, 0.0, 1.0), wnormal.xy);
        if (picture.a < 0.5) discard;
        vec3 albedo = picture.rgb;
        float d = distance(wpos, frame.eye_time.xyz);
        vec3 lit = frame.solar_transmittance.rgb * 0.6 * max(frame.sun.y, 0.0) + sky_diffuse();
        out_color = vec4(sea_air(albedo * lit, d), 1.0);
        return;
    }
    // Inside the loaded chunks the blocks are drawn; the smooth surface would cut through them.
    if (under_loaded_chunks(wpos)) discard;
    out_color = vec4(horizon_ring_colour(), 1.0);
}
