#version 450
// Sky, clouds, stars, sky bodies and planets.
#include "frame.glsl"
#include "fragment_bindings.glsl"

// Set on the sky pipelines the renderer takes under a fair sky (`sky_view_is_fair`): the cover
// leaves the altocumulus and the mantle open, and their decks drop out.
layout(constant_id = 9) const bool fair_sky = false;
#define DECKS_FAIR fair_sky
#include "cloud_decks.glsl"

layout(location = 0) in vec2 uv;
// z: the factor for the sky light of the eye's cell, the same for every pixel.
layout(location = 18) flat in vec4 frame_shade;
layout(location = 0) out vec4 out_color;

// Set on the sky pipeline the renderer takes for a plain view (`sky_view_is_plain`): on the home
// world, by day, no aurora, rainbow or sky body, the Moon's disc off the screen. Those steps then
// drop out: a software rasteriser runs every step of a shader for every pixel, taken or not.
layout(constant_id = 7) const bool plain_sky = false;

// Set on the sky pipelines the renderer takes for an eye too low to see the planet below it
// (`sky_view_is_grounded`): the share of space is 0 for every pixel, and the planet and the solar
// bodies drop out.
layout(constant_id = 12) const bool grounded_sky = false;

bool sky_on_moon() { return !plain_sky && on_moon(); }

float hash3(vec3 p) { return fract(sin(dot(p, vec3(12.9898, 78.233, 37.719))) * 43758.5453); }

vec3 view_ray() {
    vec4 far = frame.inverse_view_projection * vec4(uv * 2.0 - 1.0, 1e-6, 1.0);
    return normalize(far.xyz / far.w - frame.eye_time.xyz);
}

// Sky radiance from the 24 x 24 table: the row by the ray's height, the column by its
// horizontal angle from the sun's bearing (0 toward the sun, 23 away), blended between entries.
vec3 sky_radiance(vec3 dir) {
    vec2 sun_h = frame.sun.xz;
    vec2 dir_h = dir.xz;
    float ls = length(sun_h), ld = length(dir_h);
    float c = (ls > 1e-4 && ld > 1e-4) ? dot(sun_h, dir_h) / (ls * ld) : 1.0;
    float fc = acos(clamp(c, -1.0, 1.0)) / 3.14159265 * 23.0;
    float fr = clamp((dir.y * 0.5 + 0.5) * 24.0 - 0.5, 0.0, 23.0);
    int c0 = int(fc), r0 = int(fr);
    int c1 = min(c0 + 1, 23), r1 = min(r0 + 1, 23);
    float tc = fc - float(c0), tr = fr - float(r0);
    vec3 lo = mix(frame.sky_view[r0 * 24 + c0].rgb, frame.sky_view[r0 * 24 + c1].rgb, tc);
    vec3 hi = mix(frame.sky_view[r1 * 24 + c0].rgb, frame.sky_view[r1 * 24 + c1].rgb, tc);
    return mix(lo, hi, tr);
}

// The cloud decks seen from the eye, faded out toward the horizon below it.
float cloud_layers(vec3 dir) {
    vec3 eye = frame.eye_time.xyz;
    float low = eye.y < CUMULUS_BASE ? smoothstep(0.0, 0.06, dir.y) : 1.0;
    return deck_clouds(eye, dir, frame.weather.x) * low;
}

float star_layer(vec3 dir, float scale) {
    vec3 cell = floor(dir * scale);
    float h = hash3(cell);
    return step(0.997, h) * (h - 0.997) * 300.0;
}

float milky_way(vec3 dir) { return exp(-pow(dot(dir, normalize(vec3(0.3, 0.5, 0.81))) * 6.0, 2.0)) * 0.05; }
vec3 nebula(vec3 dir) { return vec3(0.4, 0.2, 0.5) * milky_way(dir) * hash3(floor(dir * 20.0)); }

vec3 aurora(vec3 dir) {
    float band = exp(-pow((dir.y - 0.35) * 8.0, 2.0)) * (0.5 + 0.5 * sin(dir.x * 20.0 + frame.eye_time.w * 0.3));
    return vec3(0.1, 0.8, 0.4) * band * wx.magic.x;
}

float moon_craters(vec2 p) { return 0.85 + 0.15 * hash3(vec3(floor(p * 6.0), 2.0)); }

// A sky body seen as a disc in direction `centre` with angular radius `radius`.
vec4 planet_surface(vec3 dir, vec3 centre, float radius, float layer) {
    float c = dot(dir, centre);
    if (c < cos(radius)) return vec4(0.0);
    vec3 side = normalize(cross(centre, vec3(0.0, 1.0, 0.0001)));
    vec3 up = cross(side, centre);
    vec2 p = vec2(dot(dir, side), dot(dir, up)) / sin(radius) * 0.5 + 0.5;
    // Only the home world (layer 0) has a picture; the other bodies stay dark.
    vec3 albedo = layer < 0.5 ? texture(planet_image, vec3(p, layer)).rgb : vec3(0.0);
    return vec4(albedo * moon_craters(p), 1.0);
}

float relief_height(vec2 uv) { return texture(body_relief, vec3(uv, 0.0)).a * 255.0 - 64.0; }

// A body's ground at globe normal n, from its relief map (`packed`: the body's packed id, whose
// low 16 bits are the period of its wrapped surface): the normal's place on the flat world is its
// bearing from the pole with its arc as distance, the map covers one period. Answers the albedo
// and the normal tilted by the relief's slope, raised `gain` times.
vec3 relief_ground(vec3 n, float packed, float gain, out vec3 tilted) {
    float period = mod(abs(packed), 65536.0);
    float r = period / 6.28318531;
    float theta = acos(clamp(n.y, -1.0, 1.0));
    float m = length(n.xz);
    vec2 bearing = m < 1e-6 ? vec2(1.0, 0.0) : n.xz / m;
    vec2 w = m < 1e-6 ? (n.y > 0.0 ? vec2(0.0) : vec2(3.14159265 * r, 0.0)) : bearing * theta * r;
    vec2 uv = w / period;
    vec4 texel = texture(body_relief, vec3(uv, 0.0));
    // Slope in blocks per block over about one drawn texel.
    float e = clamp(max(fwidth(uv.x), fwidth(uv.y)), 1.0 / 2048.0, 1.0 / 64.0);
    vec2 slope = vec2(relief_height(uv + vec2(e, 0.0)) - relief_height(uv - vec2(e, 0.0)),
                      relief_height(uv + vec2(0.0, e)) - relief_height(uv - vec2(0.0, e))) /
                 (2.0 * e * period) * gain;
    // The flat x and z run along the bearing (away from the pole) and across it.
    vec3 along = vec3(bearing.x * n.y, -m, bearing.y * n.y);
    vec3 across = vec3(-bearing.y, 0.0, bearing.x);
    float s_along = dot(slope, bearing), s_across = dot(slope, vec2(-bearing.y, bearing.x));
    tilted = normalize(n - s_along * along - s_across * across);
    return pow(texel.rgb, vec3(2.2));
}

// The Moon: its relief map wrapped on the globe once the map is baked (frame.solar_transmittance.w
// its packed id), grey cratered rock before; lit on the side that faces the sun, so that it shows
// its phase.
vec4 moon_body(vec3 dir, vec3 centre, float radius) {
    float c = dot(dir, centre);
    if (c < cos(radius)) return vec4(0.0);
    vec3 side = normalize(cross(centre, vec3(0.0, 1.0, 0.0001)));
    vec3 up = cross(side, centre);
    vec2 p = vec2(dot(dir, side), dot(dir, up)) / sin(radius);
    vec3 n = normalize(p.x * side + p.y * up - sqrt(max(1.0 - dot(p, p), 0.0)) * centre);
    float packed = frame.solar_transmittance.w;
    vec3 rock = vec3(0.78, 0.77, 0.72) * moon_craters(p * 0.5 + 0.5);
    // Raised so that the small globe shows its relief.
    if (packed != 0.0) rock = relief_ground(n, packed, 6.0, n);
    float lit = max(dot(n, frame.sun.xyz), 0.0);
    return vec4(rock * (0.015 + 1.6 * lit), 1.0);
}

// The sky Moon seen from near its place (frame.globe.z nonzero): the ball of radius body[0].w
// about body[0].xyz, traced from the eye, its ground from the relief map once that is on the
// device (globe.z its period), plain cratered rock before. The eye may stand in a crater below the
// sphere, so the ball shrinks to stay just under it.
vec4 sky_moon_ball(vec3 dir) {
    vec3 oc = frame.eye_time.xyz - frame.body[0].xyz;
    float d = length(oc);
    float r = min(frame.body[0].w, d - 0.5);
    float b = dot(oc, dir);
    float h = b * b - (d - r) * (d + r);
    if (r <= 0.0 || h < 0.0 || b > 0.0) return vec4(0.0);
    // A probe's capture of the ball (body[1].x set): flat magenta.
    if (frame.body[1].x > 0.5) return vec4(1.0, 0.0, 1.0, 1.0);
    vec3 n = normalize(oc + (-b - sqrt(h)) * dir);
    vec3 rock = vec3(0.78, 0.77, 0.72) * moon_craters(n.xz * 8.0 + 0.5);
    // Close by, the ground's own slopes.
    if (frame.globe.z > 1.5) rock = relief_ground(n, frame.globe.z, 1.0, n);
    float lit = max(dot(n, frame.sun.xyz), 0.0);
    return vec4(rock * (0.015 + 1.6 * lit), 1.0);
}

// The home world seen from the Moon: its map picture wrapped on a globe (16384 blocks round),
// the disc's point at radius r showing the ground asin(r) globe radii from the point under the
// disc's centre, lit on the side that faces the sun.
vec4 home_world_body(vec3 dir, vec3 centre, float radius) {
    float c = dot(dir, centre);
    if (c < cos(radius)) return vec4(0.0);
    vec3 side = normalize(cross(centre, vec3(0.0, 1.0, 0.0001)));
    vec3 up = cross(side, centre);
    vec2 p = vec2(dot(dir, side), dot(dir, up)) / sin(radius);
    float r = min(length(p), 1.0);
    vec2 ground = r > 1e-4 ? p / r * asin(r) * 2607.5945 : vec2(0.0);
    vec3 albedo = texture(planet_image, vec3((ground + 8192.0) / 16384.0, 0.0)).rgb;
    vec3 n = normalize(p.x * side + p.y * up - sqrt(max(1.0 - dot(p, p), 0.0)) * centre);
    float lit = max(dot(n, frame.sun.xyz), 0.0);
    return vec4(albedo * (0.02 + 1.4 * lit), 1.0);
}

float ring_hit(vec3 dir, vec3 centre, float radius) {
    float c = dot(dir, centre);
    float a = acos(clamp(c, -1.0, 1.0));
    return smoothstep(radius * 1.6, radius * 1.5, a) * smoothstep(radius * 1.2, radius * 1.3, a) *
           step(abs(dot(dir - centre, vec3(0.0, 1.0, 0.0))), radius * 0.2);
}

// The bow rings the point opposite the sun, violet inside at about 40 degrees, red outside at
// about 43, lit by the sunlight: it needs the sun up behind the viewer and takes the weather's
// rainbow strength (a clearing sky after rain), not the rain itself.
vec3 rainbow(vec3 dir) {
    float a = acos(clamp(dot(dir, -frame.sun.xyz), -1.0, 1.0));
    float t = (a - 0.70) / 0.05;
    if (t < 0.0 || t > 1.0) return vec3(0.0);
    vec3 band = clamp(vec3(t * 2.0 - 1.0, 1.0 - abs(t - 0.5) * 2.0, 1.0 - t * 2.0), 0.0, 1.0);
    return band * frame.solar_transmittance.rgb * (wx.magic.y * smoothstep(0.0, 0.06, frame.sun.y) * 0.2);
}

// Hell is roofed: where the roof is out of sight the sky is the ember haze of its lava, glowing
// low and darkening overhead, with no stars, sun, moon or clouds.
vec3 hell_haze(vec3 dir) {
    float low = 1.0 - smoothstep(-0.2, 0.6, dir.y);
    return mix(vec3(0.010, 0.0016, 0.0007), vec3(0.060, 0.011, 0.003), low);
}

// Over the home world the air thins with height: from 1200 m up the sky fades towards the black
// of space, gone by 8 km (dark enough that the exposure does not lift it), by 2600 m over a
// round one. Zero on the ground.
float space_share() {
    // frame.space.w: 1 on the Moon, the body byte (2 and up) on a planet's own world.
    if (on_moon() || in_hell() || frame.space.w > 0.5) return 0.0;
    // A round home world is small, its air as thin at 2600 m as a flat one's at 8 km.
    return smoothstep(1200.0, on_planet() ? 2600.0 : 8000.0, frame.eye_time.y);
}

// The radius of the home world's sphere under an eye at height y: 48 km on a flat world; on a
// round one (on_planet(): an endless world of 16,384 blocks round) it closes from 48 km at
// 1000 m to the world's own 2607.6 m at 2600 m and above.
float home_world_radius(float y) {
    if (!on_planet()) return 48000.0;
    float s = smoothstep(1000.0, 2600.0, y);
    return 1.0 / (s * 0.00036266187 + 0.000020833333);
}

// The home world seen from high above: a sphere whose top touches y = 0 under the eye, wearing
// its map picture (laid on by arc from the point below the eye) and lit on the side facing the
// sun. Only where nothing nearer was drawn: above 2600 m no chunk or far terrain is, and lower
// the far terrain covers the ground.
vec4 home_world_below(vec3 dir) {
    vec3 eye = frame.eye_time.xyz;
    float R = home_world_radius(eye.y);
    float lifted = R + max(eye.y, 0.0);
    float p = dir.y * lifted;
    float q = p * p + R * R - lifted * lifted;
    float t = -p - sqrt(max(q, 0.0));
    if (q < 0.0 || t <= 0.0) return vec4(0.0);
    vec3 n = normalize(vec3(0.0, lifted, 0.0) + t * dir);
    float m = length(n.xz);
    vec2 ground = eye.xz + (m > 1e-6 ? n.xz / m * acos(clamp(n.y, -1.0, 1.0)) * R : vec2(0.0));
    vec3 albedo = texture(planet_image, vec3((ground + 8192.0) / 16384.0, 0.0)).rgb;
    float lit = max(dot(n, frame.sun.xyz), 0.0);
    return vec4(albedo * (0.02 + 1.4 * lit), 1.0);
}

// The solar bodies of the home world's sky as seen from above its air: the five walkable planets
// and the two gas giants (the Belt is its rocks, drawn apart), lit spheres in the solar table's
// colours, the giants banded and ringed. Premultiplied: the nearest sphere along the ray with the
// rings in front of it laid over, nothing when the ray misses them all.
const vec4 SOLAR_SPHERES[7] = vec4[7](vec4(-9000.0, 23000.0, 7000.0, 1412.0), vec4(4000.0, 28000.0, 15000.0, 1190.0),
                                      vec4(-14000.0, 30000.0, -9000.0, 1293.0),
                                      vec4(9000.0, 21000.0, -15000.0, 1134.0), vec4(13000.0, 12000.0, 6000.0, 1021.0),
                                      vec4(17000.0, 25000.0, -3000.0, 3000.0),
                                      vec4(-23000.0, 22000.0, 9000.0, 2200.0));
const vec3 SOLAR_COLOURS[7] = vec3[7](vec3(70.0, 170.0, 150.0), vec3(150.0, 96.0, 190.0), vec3(190.0, 220.0, 240.0),
                                      vec3(196.0, 98.0, 52.0), vec3(120.0, 60.0, 40.0), vec3(214.0, 150.0, 90.0),
                                      vec3(96.0, 190.0, 214.0));
// Inner and outer radii of Tharros' and Nereon's rings.
const vec2 SOLAR_RINGS[2] = vec2[2](vec2(4200.0, 6800.0), vec2(3000.0, 4400.0));
vec4 solar_body(vec3 dir) {
    vec3 eye = frame.eye_time.xyz;
    float nearest = 1e30;
    vec4 found = vec4(0.0);
    for (int i = 0; i < 7; ++i) {
        vec3 oc = eye - SOLAR_SPHERES[i].xyz;
        float r = SOLAR_SPHERES[i].w;
        float b = dot(oc, dir);
        float h = b * b - dot(oc, oc) + r * r;
        if (h < 0.0 || b > 0.0) continue;
        float t = -b - sqrt(h);
        if (t <= 0.0 || t >= nearest) continue;
        nearest = t;
        vec3 n = normalize(oc + t * dir);
        vec3 albedo = pow(SOLAR_COLOURS[i] / 255.0, vec3(2.2));
        if (i >= 5) albedo *= 0.82 + 0.18 * sin(n.y * 23.0 + 2.0 * sin(n.x * 7.0));
        float lit = max(dot(n, frame.sun.xyz), 0.0);
        found = vec4(albedo * (0.12 + 1.3 * lit), 1.0);
    }
    // The giants' rings lie flat in the plane of their centres, thin bands in the body's colour,
    // denser at both edges than between; Nereon's are faint and dark. The farther ring first.
    vec4 ring[2];
    float ring_t[2];
    for (int k = 0; k < 2; ++k) {
        vec4 body = SOLAR_SPHERES[5 + k];
        vec2 span = SOLAR_RINGS[k];
        ring[k] = vec4(0.0);
        ring_t[k] = 0.0;
        if (abs(dir.y) < 1e-6) continue;
        float t = (body.y - eye.y) / dir.y;
        if (t <= 0.0 || t >= nearest) continue;
        float r = length(eye.xz + t * dir.xz - body.xz);
        if (r < span.x || r > span.y) continue;
        float u = (r - span.x) / (span.y - span.x);
        float a = mix(0.43, 0.27, 1.0 - abs(2.0 * u - 1.0)) * (0.85 + 0.15 * sin(u * 41.0));
        vec3 albedo = pow(SOLAR_COLOURS[5 + k] / 255.0, vec3(2.2));
        if (k == 1) {
            albedo *= 0.45;
            a *= 0.6;
        }
        ring[k] = vec4(albedo * (0.12 + 1.3 * abs(frame.sun.y)) * a, a);
        ring_t[k] = t;
    }
    int first = ring_t[0] >= ring_t[1] ? 0 : 1;
    found = found * (1.0 - ring[first].a) + ring[first];
    found = found * (1.0 - ring[1 - first].a) + ring[1 - first];
    return found;
}

// Each step that adds nothing to a pixel adds exactly nothing, so a plain view's pipeline, which
// leaves those steps out, draws the same sky.
void main() {
    vec3 dir = view_ray();
    if (!plain_sky && in_hell()) {
        out_color = vec4(hell_haze(dir), 1.0);
        return;
    }
    // The airless Moon's sky is black: its table carries only the light bounced off the ground.
    vec3 color = sky_on_moon() ? frame.sky_view[0].rgb : sky_radiance(dir);
    float space = grounded_sky ? 0.0 : space_share();
    // From high up the cloud decks lie on the planet: rays that miss it see none.
    float cloud_cover = 1.0;
    if (space > 0.0) {
        // The planet below keeps a thin veil of the air it is seen through.
        vec4 below = home_world_below(dir);
        vec3 ground = mix(below.rgb, color, 0.25 * (1.0 - space) + 0.08);
        float shown = smoothstep(1000.0, 2600.0, frame.eye_time.y);
        color *= 1.0 - 0.998 * space;
        vec4 solar = solar_body(dir);
        color = color * (1.0 - solar.a * space) + solar.rgb * space;
        color = mix(color, ground, below.a * shown);
        cloud_cover = mix(1.0, below.a, shown);
    }
    // Without air the stars shine by day too.
    float night = sky_on_moon() ? 1.0 : clamp(-frame.sun.y * 4.0, 0.0, 1.0);
    vec3 above = vec3(0.0);
    if (!plain_sky && night > 0.0)
        above = night * (vec3(star_layer(dir, 300.0) + milky_way(dir)) + nebula(dir));
    if (!plain_sky && wx.magic.x != 0.0) above += aurora(dir);
    color += above;
    float sun_disc = lighting_control() == 1 ? 0.0 : smoothstep(0.9995, 0.9998, dot(dir, frame.sun.xyz));
    color += frame.solar_transmittance.rgb * sun_disc * 20.0;
    // From the Moon the body in that place of the sky is the home world.
    vec3 moon_centre = frame.moon.xyz;
    float moon_radius = sky_on_moon() ? 0.06 : 0.03;
    // Near the sky Moon it is a ball at its place, not a disc that follows the clock.
    bool moon_ball = !plain_sky && frame.globe.z != 0.0 && !on_moon();
    if (!plain_sky && !moon_ball && dot(dir, moon_centre) >= cos(moon_radius)) {
        vec4 moon_disc =
            on_moon() ? home_world_body(dir, moon_centre, moon_radius) : moon_body(dir, moon_centre, moon_radius);
        color = mix(color, color * 0.2 + moon_disc.rgb, moon_disc.a);
    }
    // On the Moon the body is the ground underfoot, not a disc in its sky.
    float ball_hit = 0.0;
    if (moon_ball) {
        vec4 ball = sky_moon_ball(dir);
        color = mix(color, ball.rgb, ball.a);
        ball_hit = ball.a;
    } else if (!plain_sky && frame.body[0].w > 0.5 && !on_moon()) {
        vec3 to_body = normalize(frame.body[0].xyz - frame.eye_time.xyz + vec3(0.0, 1e-4, 0.0));
        vec4 body = planet_surface(dir, to_body, 0.2, 1.0);
        color = mix(color, body.rgb, body.a) + vec3(0.3) * ring_hit(dir, to_body, 0.2);
    }
    // Clear skies have no cloud; below the lowest deck neither do rays below the horizon. The
    // decks lie far below the ball's ground.
    if (!sky_on_moon() && ball_hit == 0.0 && frame.weather.x > 0.0 && (dir.y > 0.0 || frame.eye_time.y > CUMULUS_BASE))
        color = mix(color, sky_fill() * 1.2, cloud_layers(dir) * cloud_cover);
    if (!plain_sky && wx.magic.y > 0.0 && frame.sun.y > 0.0) color += rainbow(dir);
    color *= frame_shade.z;
    out_color = vec4(color, 1.0);
}
