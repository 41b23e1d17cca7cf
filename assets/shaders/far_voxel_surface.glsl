// The lit surface of far-voxel tiles, hazed toward the sky's horizon colour with the distance
// beyond the loaded chunks; shared by the far-voxel fragment modules.
#include "frame.glsl"

// The far vertices hand over two slots only: a software rasteriser sets up every input slot of
// every triangle. The place and the corner shade are interpolated; the face, the surface code, the
// face's sky exposure, the fade and the tint are the quad's own (far_voxel.vert packs them).
layout(location = 0) in vec4 far_place;
layout(location = 1) flat in uvec4 far_codes;

// What the shared surface code reads, rebuilt from those slots by unpack_far_inputs.
#define SURFACE_INPUTS_DEFINED
vec3 wpos;
vec3 wnormal;
vec2 texuv;
uint surface;
float shade;
vec4 tint;
vec3 tree_detail;
float far_fade;

const vec3 far_face_normals[6] = vec3[6](vec3(-1.0, 0.0, 0.0), vec3(1.0, 0.0, 0.0), vec3(0.0, -1.0, 0.0),
                                         vec3(0.0, 1.0, 0.0), vec3(0.0, 0.0, -1.0), vec3(0.0, 0.0, 1.0));

void unpack_far_inputs() {
    uint face = far_codes.x & 7u;
    wpos = far_place.xyz;
    wnormal = far_face_normals[face];
    // Block textures repeat once a block across the face's plane.
    texuv = face < 2u ? wpos.zy : (face < 4u ? wpos.xz : wpos.xy);
    surface = far_codes.x >> 8;
    shade = far_place.w;
    // Each tint byte t scales its linear colour channel by 2^((t - 128) / 32); 128 leaves it.
    uvec3 t = (uvec3(far_codes.w) >> uvec3(0u, 8u, 16u)) & 255u;
    tint = vec4(exp2((vec3(t) - 128.0) / 32.0), 1.0);
    tree_detail = vec3(uintBitsToFloat(far_codes.y), 0.0, 0.0);
    far_fade = uintBitsToFloat(far_codes.z);
}

#include "fragment_bindings.glsl"
#include "world_surface.glsl"
#include "near_cover.glsl"

// 0 where the loaded chunks end, growing with the square of the distance beyond them to 0.85 at
// the far distance, where the tiles end against the sky. The airless Moon has no haze.
float far_haze(float d) {
    if (on_moon()) return 0.0;
    float near = frame.scene.x;
    float t = clamp((d - near) / max(frame.camera_light.x - near, 1.0), 0.0, 1.0);
    return 0.85 * t * t;
}

// The pixel's colour; false where the surface is cut away (far-voxel surfaces are opaque: never).
bool far_voxel_surface(out vec3 colour) {
    float d = distance(wpos.xz, frame.eye_time.xz);
    vec3 lit;
    if (surface == WATER_CODE) {
        // Far water is open sea seen from afar: the sky's reflection over the colour that deep
        // water takes in the near water pass, so the sea keeps its tone where the chunks end.
        vec3 v = normalize(frame.eye_time.xyz - wpos);
        float fresnel = 0.02 + 0.98 * pow(clamp(1.0 - v.y, 0.0, 1.0), 5.0);
        vec3 deep = vec3(0.02, 0.08, 0.1) * sky_diffuse();
        vec3 sky = mix(sky_dome(), sky_fill(), clamp(v.y, 0.0, 1.0));
        lit = mix(deep, sky, fresnel);
    } else {
        vec3 n;
        vec4 color;
        vec4 detail;
        if (!world_surface(n, color, detail)) return false;
        // The shared surface tints model parts only; far land takes its quad's tint (forest
        // colours over the tops, leaf colours on canopy and crowns).
        color.rgb *= tint.rgb;
        lit = light_world_surface(n, color, detail).rgb;
    }
    colour = mix(lit, sky_fill(), far_haze(d));
    return true;
}
