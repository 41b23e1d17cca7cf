// The per-frame uniform block, laid out member by member as the renderer writes it (16,384 bytes).
layout(std140, set = 0, binding = 0) uniform Frame {
    layout(offset = 0) mat4 view_projection;
    layout(offset = 64) mat4 inverse_view_projection;
    layout(offset = 128) mat4 sun_projection;
    layout(offset = 192) mat4 far_sun_projection;
    layout(offset = 256) vec4 eye_time;
    layout(offset = 272) vec4 sun;
    layout(offset = 288) vec4 scene;
    layout(offset = 304) vec4 tone;
    layout(offset = 320) vec4 camera_light;
    layout(offset = 336) vec4 sky_origin;
    layout(offset = 352) vec4 weather;
    layout(offset = 368) vec4 moon;
    layout(offset = 384) vec4 footprint[8];
    layout(offset = 512) vec4 solar_transmittance;
    layout(offset = 528) vec4 sky_view[576];
    layout(offset = 9744) vec4 lanterns[48];
    layout(offset = 10512) vec4 mining;
    layout(offset = 10528) vec4 occluders[7];
    layout(offset = 10640) vec4 waves;
    layout(offset = 10656) vec4 far_map;
    layout(offset = 10672) vec4 far_height;
    layout(offset = 10688) vec4 space;
    layout(offset = 10704) uvec4 planet[256];
    layout(offset = 14800) vec4 far_lights[64];
    layout(offset = 15824) vec4 hulls[32];
    layout(offset = 16336) vec4 globe;
    layout(offset = 16352) vec4 body[2];
} frame;

// The renderer's lighting control in camera_light.w: 0 normal; 1 no solar disc; 2 no lamp light
// or lamp bounce; 3 as 2 and no light-field term; 4 no close relief; 5 no light in hand; 6 model
// parts without the light-field term (the far-baked tree shading).
int lighting_control() { return int(frame.camera_light.w + 0.5); }

// The world codes carried in sky_origin.w.
bool in_hell() { return frame.sky_origin.w > -1.5 && frame.sky_origin.w < -0.5; }
bool on_moon() { return frame.sky_origin.w < -1.5; }
bool on_planet() { return frame.sky_origin.w > 0.5; }

vec3 sky_fill() { return frame.sky_view[277].rgb; }
vec3 sky_diffuse() { return frame.sky_view[396].rgb; }
vec3 sky_dome() { return frame.sky_view[420].rgb; }
