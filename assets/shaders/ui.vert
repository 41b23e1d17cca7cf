#version 450
// The interface painter's vertices: positions in points, mapped to clip space by a scale and a
// translation; the colour is straight-alpha RGBA bytes.
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;

layout(push_constant) uniform Push {
    vec2 scale;
    vec2 translate;
    uint srgb_target;
} push;

layout(location = 0) out vec2 out_uv;
layout(location = 1) out vec4 out_color;

void main() {
    out_uv = uv;
    out_color = color;
    gl_Position = vec4(position * push.scale + push.translate, 0.0, 1.0);
}
