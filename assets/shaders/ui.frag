#version 450
// Textures hold premultiplied colours; the vertex colour is straight alpha (so that the fading
// fringes of anti-aliased shapes interpolate towards transparency). The result is premultiplied,
// blended with (1, 1 - source alpha). Our colours are sRGB bytes: an sRGB target gets them
// linearised, since the hardware encodes again on write.
layout(set = 0, binding = 0) uniform sampler2D picture;

layout(push_constant) uniform Push {
    vec2 scale;
    vec2 translate;
    uint srgb_target;
} push;

layout(location = 0) in vec2 uv;
layout(location = 1) in vec4 color;
layout(location = 0) out vec4 result;

vec3 to_linear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}

void main() {
    vec4 p = vec4(color.rgb * color.a, color.a) * texture(picture, uv);
    if (push.srgb_target != 0u && p.a > 0.0) p.rgb = to_linear(p.rgb / p.a) * p.a;
    result = p;
}
