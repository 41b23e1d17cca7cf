// What the vertex modules share: the draw push constant, the view selection and the bending of
// the world on round worlds.
layout(push_constant) uniform Draw {
    uint shadow;
} draw;

// Bits 0-1 of `shadow`: 0 the camera, 1 the near shadow map, 2 the far shadow map, 3 the camera
// through a viewport four times the target's width and height, centred on it (its clip x and y
// quartered: a power of two, so every pixel lands where view 0 puts it). A software rasteriser
// clips every triangle that crosses the viewport's edge; through the wide one only those reaching
// far beyond the picture are clipped, and the scissor keeps the rest to the target.
// A depth-only pipeline draws the shadow views alone, the others the camera views alone: each
// works out only its own products, as a software rasteriser computes every one it is given.
layout(constant_id = 6) const bool shadow_views = false;

// The clip place of `p` in the draw's view. Each matrix is read from its own fixed place in the
// frame block and the draw word picks among the products: a matrix picked first would be read
// from a place the draw word chooses, which a software rasteriser gathers lane by lane for every
// vertex.
vec4 draw_clip(vec3 p) {
    vec4 v = vec4(p, 1.0);
    uint view = draw.shadow & 3u;
    if (shadow_views) {
        vec4 near_sun = frame.sun_projection * v;
        vec4 far_sun = frame.far_sun_projection * v;
        return view == 2u ? far_sun : near_sun;
    }
    vec4 camera = frame.view_projection * v;
    vec4 guarded = vec4(camera.xy * 0.25, camera.zw);
    return view == 3u ? guarded : camera;
}

bool draw_is_shadow() { return shadow_views; }

// The eye's place and the time, read once at the top of the module: a software rasteriser runs a
// branch as a mask over its lanes and reads a uniform inside one lane by lane, outside it once.
vec4 eye_time = frame.eye_time;

// Curvature coefficient of the current round world (0 on flat worlds).
float planet_curvature() { return frame.globe.x; }

// Lowers a point by k * horizontal distance² from the eye, which shows a round world's horizon.
vec3 planet_bend(vec3 p) {
    float k = planet_curvature();
    if (k <= 0.0 || draw_is_shadow()) return p;
    vec2 d = p.xz - eye_time.xz;
    return vec3(p.x, p.y - k * dot(d, d), p.z);
}

// Plants lean with the wind; the sway grows with height above the stalk's root.
vec3 deform_stalk(vec3 p, float height) {
    float t = eye_time.w;
    float phase = p.x * 0.37 + p.z * 0.29;
    vec2 sway = vec2(sin(t * 1.7 + phase), cos(t * 1.3 + phase * 1.1)) * 0.06 * height * height;
    return vec3(p.x + sway.x, p.y, p.z + sway.y);
}
