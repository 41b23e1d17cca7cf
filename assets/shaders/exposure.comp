#version 450
// Measures the scene brightness into CameraMeter and adapts the exposure toward a goal.
layout(local_size_x = 16, local_size_y = 8, local_size_z = 1) in;
#include "frame.glsl"

layout(set = 0, binding = 3) uniform sampler2D scene_color;
layout(set = 0, binding = 4) uniform sampler2D scene_depth;
// x: exposure factor 2^result, y: 2^scene_ev, z: goal in stops, w: weighted sample count
// (0 until the first measurement).
layout(std430, set = 0, binding = 9) buffer CameraMeter {
    vec4 measured;
};

const uint INVOCATIONS = 16u * 8u;
const uint SAMPLES = 32u * 24u;
// 128 bins over log2 luminance -14 to +4.
const float BINS_PER_STOP = 7.1111;
shared uint bins[128];

uint luminance_bin(vec3 rgb) {
    float y = dot(rgb, vec3(0.2126, 0.7152, 0.0722));
    return uint(clamp((log2(max(y, 6.1e-5)) + 14.0) * BINS_PER_STOP, 0.0, 127.0));
}

// The sky counts once; the ground counts 3 times at the rim up to 9 times at the centre.
uint sample_weight(vec2 uv, float depth) {
    if (depth == 0.0) return 1u;
    float a = length((uv - vec2(0.5, 0.54)) * vec2(1.55, 1.3));
    return uint(9.0 - 6.0 * smoothstep(0.03, 0.9, a));
}

// Mean log2 luminance between the 16th and 78th weighted percentiles.
float scene_ev(out float n) {
    n = 0.0;
    for (uint i = 0u; i < 128u; ++i)
        n += float(bins[i]);
    float lo = 0.16 * n;
    float hi = 0.78 * n;
    float c = 0.0;
    float logsum = 0.0;
    for (uint i = 0u; i < 128u; ++i) {
        float count = float(bins[i]);
        float inside = max(0.0, min(c + count, hi) - max(c, lo));
        logsum += inside * ((float(i) + 0.5) / BINS_PER_STOP - 14.0);
        c += count;
    }
    return logsum / (hi - lo);
}

// The exposure in stops that brings the scene to the grey of the time of day and weather.
float exposure_goal(float ev) {
    float day = smoothstep(-0.17, 0.19, frame.sun.y);
    float overcast = smoothstep(0.38, 1.0, frame.weather.x);
    float gray = mix(0.062, 0.218, day) * mix(1.0, 0.71, overcast * day);
    float lower = mix(-0.4, 0.25, day);
    float upper = mix(1.72, 1.69, day) - day * (0.31 * overcast + 0.15 * frame.weather.w);
    return clamp(log2(gray) - ev, lower, upper);
}

void main() {
    uint i = gl_LocalInvocationIndex;
    bins[i] = 0u;
    barrier();
    for (uint k = i; k < SAMPLES; k += INVOCATIONS) {
        vec2 uv = (vec2(float(k % 32u), float(k / 32u)) + 0.5) / vec2(32.0, 24.0);
        vec3 rgb = textureLod(scene_color, uv, 0.0).rgb;
        float depth = textureLod(scene_depth, uv, 0.0).r;
        atomicAdd(bins[luminance_bin(rgb)], sample_weight(uv, depth));
    }
    barrier();
    if (i != 0u) return;

    vec4 m = measured;
    bool measured_before = m.w > 0.0;
    // A lighting control frame, a lamp-light mode of 1 and the lighting diagnostics keep the
    // exposure once it exists, so the two renders of a probe pair see one exposure.
    bool hold = frame.camera_light.w != 0.0 || int(frame.moon.w + 0.5) == 1 || (int(frame.tone.z + 0.5) & 4) != 0;
    if (measured_before && hold) return;

    float n;
    float ev = scene_ev(n);
    float goal = exposure_goal(ev);
    float old = log2(max(0.01, m.x));
    float dt = frame.camera_light.z;
    float result = goal;
    if (dt > 0.0 && measured_before) {
        // Darkening follows faster than brightening.
        float rate = goal < old ? 2.5 : 1.05;
        result = mix(old, goal, 1.0 - exp(-dt * rate));
    }
    measured = vec4(exp2(result), exp2(ev), goal, n);
}
