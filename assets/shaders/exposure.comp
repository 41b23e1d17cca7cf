#version 450
// Measures the scene brightness into CameraMeter and adapts the exposure toward it.
layout(local_size_x = 16, local_size_y = 8, local_size_z = 1) in;
#include "frame.glsl"

layout(set = 0, binding = 3) uniform sampler2D scene_color;
layout(set = 0, binding = 4) uniform sampler2D scene_depth;
layout(std430, set = 0, binding = 9) buffer CameraMeter {
    vec4 measured;  // x: exposure, y: mean log2 luminance, z: frames measured
};

const uint INVOCATIONS = 16u * 8u;
shared float log_sum[INVOCATIONS];
shared float weight_sum[INVOCATIONS];

void main() {
    uint i = gl_LocalInvocationIndex;
    // Each invocation averages a 4 x 4 grid of samples in its cell of the screen, centre-weighted.
    vec2 cell = vec2(i % 16u, i / 16u);
    float sum = 0.0;
    float weight = 0.0;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            vec2 uv = (cell + (vec2(x, y) + 0.5) / 4.0) / vec2(16.0, 8.0);
            vec3 c = textureLod(scene_color, uv, 0.0).rgb;
            float sky = textureLod(scene_depth, uv, 0.0).r <= 0.0 ? 0.5 : 1.0;
            float lum = dot(max(c, vec3(0.0)), vec3(0.2126, 0.7152, 0.0722));
            float w = sky * (1.5 - length(uv - 0.5));
            sum += log2(max(lum, 1e-5)) * w;
            weight += w;
        }
    }
    log_sum[i] = sum;
    weight_sum[i] = weight;
    barrier();
    for (uint stride = INVOCATIONS / 2u; stride > 0u; stride >>= 1u) {
        if (i < stride) {
            log_sum[i] += log_sum[i + stride];
            weight_sum[i] += weight_sum[i + stride];
        }
        barrier();
    }
    if (i == 0u) {
        float mean = log_sum[0] / max(weight_sum[0], 1e-6);
        // Aim the mean luminance at middle grey, within limits.
        float target = clamp(0.18 / exp2(mean), 0.02, 64.0);
        float step_s = frame.camera_light.z;
        vec4 m = measured;
        bool first = !(m.x > 0.0) || step_s <= 0.0;
        float rate = 1.0 - exp(-step_s * 1.5);
        float e = first ? target : exp2(mix(log2(m.x), log2(target), rate));
        measured = vec4(e, mean, m.z + 1.0, 0.0);
    }
}
