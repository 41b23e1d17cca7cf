#version 450
// Turns the HDR scene into the display image with the measured exposure, and draws the
// screen-space weather and underwater effects.
#include "frame.glsl"
#include "fragment_bindings.glsl"
#include "display.glsl"
#include "surface.glsl"

layout(location = 0) in vec2 uv;
// The far-light pools' screen places and which lie ahead, from the vertex stage.
layout(location = 1) flat in vec4 pool_places[16];
layout(location = 17) flat in uint pools_ahead;
// The measured exposure (x) and the factor for the sky light of the eye's cell (y).
layout(location = 18) flat in vec4 frame_shade;
layout(location = 0) out vec4 out_color;

// Set on the display pipeline the renderer takes for a calm view: no rain, no lightning flash, the
// eye above water. The weather and underwater steps then drop out (a software rasteriser would
// run them for every pixel whatever the weather).
layout(constant_id = 3) const bool calm_view = false;

// Set on the display pipeline the renderer takes for a view without halos: no lantern and no far
// light. The halo steps then add nothing, and drop out (a software rasteriser runs each loop body
// at least once for every pixel).
layout(constant_id = 6) const bool bare_view = false;

// Set on the display pipeline the renderer takes for a view without lanterns: the flame halos add
// nothing, and drop out.
layout(constant_id = 8) const bool flameless_view = false;

bool underwater() { return !calm_view && frame.scene.w > 0.5; }
// The eye inside lava (tone y: the scene's state byte 1, or 2): the frame takes no calm variant then.
bool in_lava() { return !calm_view && frame.tone.y > 0.5; }

// Whether rain drops on the lens bend the view (the same for every pixel): not under a roof.
bool lens_wet() {
    return !calm_view && wx.rain.x > 0.0 && !underwater() &&
           !wx_sheltered(wx_column(frame.eye_time.xyz), frame.eye_time.xyz);
}

// Whether rain falls in front of the pixel: the point a few blocks along its ray, or the surface
// it shows when nearer, lies under the open sky. Seen from under a roof, the rain shows only
// beyond the eaves.
bool rain_in_view(vec2 p, float depth) {
    vec2 ndc = p * 2.0 - 1.0;
    vec4 near_point = frame.inverse_view_projection * vec4(ndc, 1.0, 1.0);
    vec3 eye = frame.eye_time.xyz;
    vec3 ray = normalize(near_point.xyz / near_point.w - eye);
    float reach = 6.0;
    if (depth > 1e-6) {
        vec4 hit = frame.inverse_view_projection * vec4(ndc, depth, 1.0);
        reach = min(reach, distance(hit.xyz / hit.w, eye));
    }
    vec3 q = eye + ray * reach;
    return !wx_sheltered(wx_column(q), q);
}

vec2 lens_drops(vec2 p) {
    if (!lens_wet()) return p;
    vec2 cell = floor(p * vec2(24.0, 14.0));
    float h = grid_hash(cell + floor(frame.eye_time.w * 0.5));
    vec2 d = fract(p * vec2(24.0, 14.0)) - 0.5;
    return p + d * 0.01 * step(0.97, h) * wx.rain.x;
}

float rainfall(vec2 p, float depth) {
    if (calm_view || !(wx.rain.x > 0.0) || !rain_in_view(p, depth)) return 0.0;
    vec2 q = vec2(p.x * 120.0 + p.y * 12.0 * wx.wind.x, p.y * 8.0 + frame.eye_time.w * 14.0);
    return step(0.985, grid_hash(floor(q))) * wx.rain.x * 0.15;
}

// The bolt of the brightest strike: a jagged line on the screen from its top down to the struck
// point, shaped by its seed, and a flash that lights the whole view (the sky most).
float lightning_bolt(vec2 p) {
    if (calm_view || wx.flash.x <= 0.0 || wx.flash.y <= 0.0) return 0.0;
    vec4 a = frame.view_projection * vec4(wx.bolt.x, wx.bolt.w, wx.bolt.z, 1.0);
    vec4 b = frame.view_projection * vec4(wx.bolt.xyz, 1.0);
    if (a.w <= 0.0 || b.w <= 0.0) return 0.0;
    vec2 sa = a.xy / a.w * 0.5 + 0.5, sb = b.xy / b.w * 0.5 + 0.5;
    float len = max(abs(sb.y - sa.y), 1e-4);
    float t = clamp((p.y - min(sa.y, sb.y)) / len, 0.0, 1.0);
    if (p.y < min(sa.y, sb.y) || p.y > max(sa.y, sb.y)) return 0.0;
    float along = sa.y < sb.y ? t : 1.0 - t;
    float seed = wx.flash.z;
    float jag = 0.012 * (sin(along * 37.0 + seed) + 0.5 * sin(along * 91.0 + seed * 1.7));
    float x = mix(sa.x, sb.x, along) + jag;
    float width = 0.0025 / max(a.w * 0.002, 1.0) + 0.0012;
    return wx.flash.x * wx.flash.y * smoothstep(width, 0.0, abs(p.x - x));
}

vec3 lightning_flash(float depth) {
    if (calm_view) return vec3(0.0);
    float sky = depth <= 1e-4 ? 1.0 : 0.35;
    return vec3(0.55, 0.6, 0.75) * wx.flash.x * 0.12 * sky;
}

vec3 underwater_shafts(vec2 p) {
    float s = 0.5 + 0.5 * sin(p.x * 30.0 + frame.eye_time.w * 0.7);
    return vec3(0.02, 0.06, 0.07) * s * (1.0 - p.y);
}

float underwater_motes(vec2 p) { return step(0.998, grid_hash(floor(p * 300.0 + frame.eye_time.w * 3.0))) * 0.2; }

// Inside molten rock: its own glow, a churning orange as bright whatever the exposure, hides
// everything beyond a metre or so; yellower where it churns, deeper red toward the edges.
vec3 lava_immersion(vec3 hdr, vec2 p, float depth, float exposure) {
    float t = frame.eye_time.w;
    vec2 q = p * vec2(6.0, 4.0);
    float churn = 0.5 + 0.25 * sin(q.x * 2.1 + t * 0.9 + sin(q.y * 1.7 - t * 0.6)) +
                  0.25 * sin(q.y * 2.6 - t * 0.7 + sin(q.x * 1.3 + t * 0.4));
    float edge = length(p - 0.5) * 1.4;
    vec3 glow = mix(vec3(0.55, 0.07, 0.005), vec3(0.9, 0.28, 0.02), churn) * (1.0 - 0.35 * edge);
    float distance_m = 0.043 / max(depth, 1e-6);
    float cover = max(1.0 - exp(-distance_m / 0.5), 0.95);
    return mix(hdr, glow / max(exposure, 1e-3), cover);
}

// A soft glow around each near flame, projected to the screen.
vec3 flame_halos(vec2 p) {
    vec3 sum = vec3(0.0);
    int count = min(int(frame.tone.w), 16);
    for (int i = 0; i < count; ++i) {
        vec4 source = frame.lanterns[3 * i];
        vec4 clip = frame.view_projection * vec4(source.xyz, 1.0);
        if (clip.w <= 0.0) continue;
        vec2 s = clip.xy / clip.w * 0.5 + 0.5;
        float d = length((p - s) * vec2(frame.scene.y / max(frame.scene.z, 1.0), 1.0));
        sum += lantern_colour(int(frame.lanterns[3 * i + 2].w)) * source.w * exp(-d * 60.0) * 0.006;
    }
    return sum;
}

// Far-light halos show on the sky only, around each pool's screen place (projected once, in the
// vertex stage). The pools are packed from slot 0 and every pool has a colour, so the first
// colourless slot ends the list. A software rasteriser runs a loop for a
// group of pixels until every pixel in it leaves, so both exits are loop conditions: ground
// pixels and empty slots then cost nothing.
vec3 far_light_halos(vec2 p, float depth) {
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 32 && depth <= 1e-4; ++i) {
        if (frame.far_lights[2 * i + 1].rgb == vec3(0.0)) break;
        if ((pools_ahead & (1u << uint(i))) == 0u) continue;
        vec4 two = pool_places[i >> 1];
        vec2 s = (i & 1) == 0 ? two.xy : two.zw;
        sum += frame.far_lights[2 * i + 1].rgb * exp(-length(p - s) * 200.0) * 0.02;
    }
    return sum;
}

void main() {
    vec2 p = lens_drops(uv);
    // Each pixel reads its own texel, with less work for a software rasteriser than a filtered lookup
    // (which blends in a sliver of a neighbour where the interpolated place misses the texel's centre
    // by a rounding); only the drops on a wet lens need the filter.
    // The pixel's scene depth becomes the pass's depth, which the water and glass after it test
    // against: written by the rasterisers with the picture, where a copy would stall the queue.
    const float pixel_depth = texelFetch(scene_depth, ivec2(gl_FragCoord.xy), 0).r;
    gl_FragDepth = pixel_depth;
    vec3 hdr;
    float depth;
    if (lens_wet()) {
        hdr = textureLod(scene_color, p, 0.0).rgb;
        depth = textureLod(scene_depth, p, 0.0).r;
    } else {
        hdr = texelFetch(scene_color, ivec2(gl_FragCoord.xy), 0).rgb;
        depth = pixel_depth;
    }
    if (!bare_view) hdr += (flameless_view ? vec3(0.0) : flame_halos(p)) + far_light_halos(p, depth);
    if (underwater()) {
        hdr += underwater_shafts(p) + vec3(underwater_motes(p));
        hdr = mix(hdr, vec3(0.01, 0.05, 0.06) * sky_diffuse(), clamp(0.043 / max(depth, 1e-6) / 40.0, 0.0, 0.9));
    } else {
        hdr += sky_fill() * rainfall(p, depth);
    }
    hdr *= frame_shade.y;
    if (in_lava()) hdr = lava_immersion(hdr, p, depth, frame_shade.x);
    vec3 color = display_exposed(hdr, frame_shade.x);
    color += vec3(0.85, 0.9, 1.0) * lightning_bolt(p) + lightning_flash(depth);
    out_color = vec4(color, 1.0);
}
