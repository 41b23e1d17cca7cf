// The four cloud decks, slabs of air at fixed heights as shares of where space starts: the
// cumulus, the altocumulus, the mantle that closes an overcast sky, and the thin cirrus. A view
// ray sees a deck where it crosses the slab, so the clouds stand over the land: they move across
// the sky as the eye moves, and an eye that climbs passes through them.
#include "grid_hash.glsl"

// True where the frame's cover leaves the altocumulus and the mantle open (a shader that knows so
// defines it before this file, as the sky's fair-weather pipeline does): those decks then drop out
// of the code, which a software rasteriser would run for every pixel all the same.
#ifndef DECKS_FAIR
#define DECKS_FAIR false
#endif

const float SPACE_START = 1000.0;
const float CUMULUS_BASE=SPACE_START*0.56;
const float CUMULUS_DEPTH = 108.0;
const float ALTOCUMULUS_BASE=SPACE_START*0.70;
const float ALTOCUMULUS_DEPTH = 48.0;
const float MANTLE_BASE=SPACE_START*0.78;
const float MANTLE_RISE=SPACE_START*0.12;
const float CIRRUS_BASE=SPACE_START*0.95;
const float CIRRUS_DEPTH = 10.0;

// Smooth value noise over integer cells (a wrapped grid hash, bilinear with a smooth step).
float deck_noise(vec2 p, float salt) {
    vec2 i = floor(p);
    vec2 f = p - i;
    vec2 o = vec2(salt * 37.0, salt * 91.0);
    // The corners' words share one product per axis, as (x + 1) k = x k + k: the same four
    // grid_hash values for fewer conversions and multiplications.
    uvec2 v = uvec2(ivec2(i + o));
    uint x0 = v.x * GRID_HASH_X, x1 = x0 + GRID_HASH_X;
    uint y0 = v.y * GRID_HASH_Y, y1 = y0 + GRID_HASH_Y;
    float a = grid_hash_word(x0 ^ y0);
    float b = grid_hash_word(x1 ^ y0);
    float c = grid_hash_word(x0 ^ y1);
    float d = grid_hash_word(x1 ^ y1);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

// How much of the view is hidden by one deck from `base` to `top`: the deck's clouds, about `size`
// metres across, at the middle of the ray's way through it; `cover` (0 to 1) from none to a closed
// deck, `opacity` at most. Nothing past 30 km, and the crossing fades toward there.
float deck_cover(vec3 eye, vec3 dir, float base, float top, float size, float salt, float cover, float opacity) {
    if (cover <= 0.0) return 0.0;
    float t0, t1;
    if (abs(dir.y) < 1e-5) {
        if (eye.y < base || eye.y > top) return 0.0;
        t0 = 0.0;
        t1 = 30000.0;
    } else {
        float a = (base - eye.y) / dir.y, b = (top - eye.y) / dir.y;
        t0 = max(min(a, b), 0.0);
        t1 = min(max(a, b), 30000.0);
        if (t1 <= t0) return 0.0;
    }
    vec3 mid = eye + dir * (0.5 * (t0 + t1));
    vec2 drift = vec2(frame.eye_time.w * 1.5, frame.eye_time.w * 0.6);
    vec2 q = (mid.xz + drift) / size;
    float n = 0.65 * deck_noise(q, salt) + 0.35 * deck_noise(q * 2.7 + 5.3, salt + 1.0);
    // The noise lies mostly within 0.3 to 0.7: a cover of 0.25 leaves about a third of the deck cloudy.
    float edge = 0.74 - 0.64 * cover;
    float shape = smoothstep(edge, edge + 0.08, n);
    // A long way through the slab is thick; a grazing ray into a thin deck less so.
    float thick = 1.0 - exp(-(t1 - t0) / max(top - base, 1.0) * 6.0);
    float far = 1.0 - smoothstep(12000.0, 30000.0, 0.5 * (t0 + t1));
    return shape * thick * far * opacity;
}

// The share of the sky hidden by cloud along `dir` from `eye`, for the weather's cover (0 to 1):
// fair weather has cumulus and cirrus, the altocumulus joins from a cover of 0.375 and the mantle
// closes the sky from 0.5.
float deck_clouds(vec3 eye, vec3 dir, float cover) {
    if (cover <= 0.0) return 0.0;
    float c = deck_cover(eye, dir, CUMULUS_BASE, CUMULUS_BASE + CUMULUS_DEPTH, 150.0, 24.0, cover, 1.0);
    float a = DECKS_FAIR ? 0.0
                         : deck_cover(eye, dir, ALTOCUMULUS_BASE, ALTOCUMULUS_BASE + ALTOCUMULUS_DEPTH, 420.0,
                                      3.0, clamp(cover * 1.6 - 0.6, 0.0, 1.0), 0.85);
    float m = DECKS_FAIR ? 0.0
                         : deck_cover(eye, dir, MANTLE_BASE, MANTLE_BASE + MANTLE_RISE, 2600.0, 6.0,
                                      clamp(cover * 2.0 - 1.0, 0.0, 1.0), 1.0);
    float r = deck_cover(eye, dir, CIRRUS_BASE, CIRRUS_BASE + CIRRUS_DEPTH, 3200.0, 9.0, cover, 0.35);
    return 1.0 - (1.0 - c) * (1.0 - a) * (1.0 - m) * (1.0 - r);
}

// The share of direct sunlight that reaches point `p` through the decks: the same clouds the sky
// shows, met on the way from `p` toward the sun `sun`. A closed deck takes half the sunlight; the
// rest comes through as diffuse brightness. A clear sky costs one comparison.
float deck_sunlight(vec3 p, vec3 sun, float cover) {
    if (cover <= 0.0 || sun.y <= 0.0) return 1.0;
    return 1.0 - 0.5 * deck_clouds(p, sun, cover);
}

// What a mirror at `p` shows along the reflected ray `r` over the sky colour `sky`: the decks'
// clouds, lit as the sky draws them, fading out where the ray runs along the horizon.
vec3 deck_reflection(vec3 p, vec3 r, vec3 sky, vec3 cloud, float cover) {
    if (cover <= 0.0 || r.y <= 0.0) return sky;
    return mix(sky, cloud, deck_clouds(p, r, cover) * smoothstep(0.0, 0.06, r.y));
}
