// Translucent glass, smoke and the mining crack, shared by the glass and front glass modules.
#include "surface.glsl"
// A module whose vertices pack these values more tightly defines them itself.
#ifndef SURFACE_INPUTS_DEFINED
#include "world_inputs.glsl"
#endif

layout(location = 0) out vec4 out_color;


float smoke_puff(vec2 uv) {
    vec2 d = uv - 0.5;
    return clamp(1.0 - dot(d, d) * 4.0, 0.0, 1.0) * 0.6;
}

vec4 shade_glass() {
    vec3 n = normalize(gl_FrontFacing ? wnormal : -wnormal);
    float crack = mining_crack(wpos, texuv);
    int body = int(round(frame.space.w));
    int index = material_page(surface, abs(n.y) > 0.5, body, in_hell());
    float facing = max(dot(n, frame.sun.xyz), 0.0);
    float shadow = sun_shadow(wpos, n);
    // Surfaces without a material page are smoke: its own colour, lit softly (a puff scatters
    // the sun on every side, half as much on the side away from it).
    if (index < 0) {
        vec3 smoke_light =
            frame.solar_transmittance.rgb * ((0.5 + 0.5 * facing) * shadow) + sky_diffuse() * shade;
        return vec4(tint.rgb * smoke_light, smoke_puff(fract(texuv)) * tint.a);
    }
    vec3 light = frame.solar_transmittance.rgb * (facing * shadow) + sky_diffuse() * shade;
    vec4 page = texture(tiles, vec3(texuv, float(index)));
    vec3 color = page.rgb * tint.rgb * light;
    float alpha = clamp(page.a * tint.a, 0.15, 0.9);
    return vec4(mix(color, vec3(0.02), crack), max(alpha, crack));
}
