#include "paint.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace mf::tools {
namespace {

// ---------------------------------------------------------------------------------------------
// Hashing and noise

uint32_t hash2(int32_t x, int32_t y, uint32_t s) {
    uint32_t h = s ^ (static_cast<uint32_t>(x) * 0x27d4eb2du) ^ (static_cast<uint32_t>(y) * 0x165667b1u);
    h ^= h >> 15;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

float unit_of(uint32_t h) {
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

float fade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float grad(uint32_t h, float x, float y) {
    switch (h & 7u) {
        case 0:
            return x;
        case 1:
            return -x;
        case 2:
            return y;
        case 3:
            return -y;
        case 4:
            return 0.70710678f * (x + y);
        case 5:
            return 0.70710678f * (x - y);
        case 6:
            return 0.70710678f * (-x + y);
        default:
            return -0.70710678f * (x + y);
    }
}

// Gradient noise, about −1 … 1.
float perlin(float x, float y, uint32_t s) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    const float tx = x - fx, ty = y - fy;
    const float n00 = grad(hash2(ix, iy, s), tx, ty);
    const float n10 = grad(hash2(ix + 1, iy, s), tx - 1.0f, ty);
    const float n01 = grad(hash2(ix, iy + 1, s), tx, ty - 1.0f);
    const float n11 = grad(hash2(ix + 1, iy + 1, s), tx - 1.0f, ty - 1.0f);
    const float u = fade(tx), v = fade(ty);
    const float a = n00 + u * (n10 - n00);
    const float b = n01 + u * (n11 - n01);
    return 1.4f * (a + v * (b - a));
}

// Fractal sum, about −1 … 1.
float fbm(float x, float y, uint32_t s, int octaves) {
    float sum = 0.0f, amp = 0.5f, norm = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * perlin(x, y, s + 977u * static_cast<uint32_t>(i));
        norm += amp;
        // A turn between octaves hides the lattice.
        const float nx = 1.6f * x - 1.2f * y, ny = 1.2f * x + 1.6f * y;
        x = nx + 17.3f;
        y = ny - 5.1f;
        amp *= 0.5f;
    }
    return sum / norm;
}

// Ridged fractal, 0 … 1, sharp crests where the noise crosses zero.
float ridged(float x, float y, uint32_t s, int octaves) {
    float sum = 0.0f, amp = 0.5f, weight = 1.0f, norm = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        float n = 1.0f - std::fabs(perlin(x, y, s + 613u * static_cast<uint32_t>(i)));
        n *= n;
        n *= weight;
        weight = std::clamp(n * 1.8f, 0.0f, 1.0f);
        sum += amp * n;
        norm += amp;
        const float nx = 1.6f * x - 1.2f * y, ny = 1.2f * x + 1.6f * y;
        x = nx + 31.7f;
        y = ny + 8.9f;
        amp *= 0.5f;
    }
    return sum / norm;
}

struct Cells {
    float f1 = 1e9f, f2 = 1e9f;  // nearest and second-nearest feature distances, in cells
    uint32_t id = 0;             // hash of the nearest cell
    float cx = 0.0f, cy = 0.0f;  // offset from the nearest feature
};

// Jittered-grid cellular noise; (sx, sy) stretch the metric.
Cells cells(float x, float y, uint32_t s, float sx = 1.0f, float sy = 1.0f) {
    const int32_t ix = static_cast<int32_t>(std::floor(x)), iy = static_cast<int32_t>(std::floor(y));
    Cells c;
    for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const uint32_t h = hash2(ix + dx, iy + dy, s);
            const float px = static_cast<float>(ix + dx) + 0.1f + 0.8f * unit_of(h);
            const float py =
                static_cast<float>(iy + dy) + 0.1f + 0.8f * unit_of(hash2(ix + dx, iy + dy, s ^ 0x9e37u));
            const float ox = (x - px) * sx, oy = (y - py) * sy;
            const float d = std::sqrt(ox * ox + oy * oy);
            if (d < c.f1) {
                c.f2 = c.f1;
                c.f1 = d;
                c.id = h;
                c.cx = ox;
                c.cy = oy;
            } else if (d < c.f2) {
                c.f2 = d;
            }
        }
    }
    return c;
}

float sm(float e0, float e1, float x) {
    float t = (x - e0) / (e1 - e0);
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

float mixf(float a, float b, float t) {
    return a + (b - a) * t;
}

float frac(float x) {
    return x - std::floor(x);
}

// Steps of height 1/steps whose risers take `riser` of each step.
float terrace(float h, float steps, float riser) {
    const float k = h * steps;
    const float base = std::floor(k);
    const float f = k - base;
    return (base + sm(1.0f - riser, 1.0f, f)) / steps;
}

// A smooth 0 … 1 … 0 wave of period 1.
float wave(float t) {
    const float tri = 1.0f - std::fabs(2.0f * frac(t) - 1.0f);
    return tri * tri * (3.0f - 2.0f * tri);
}

float len(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// A bowl crater of radius 1 at distance r (in radii): −depth at the centre, a rim of `rim`,
// ejecta falling off outside.
float crater(float r, float depth, float rim) {
    if (r < 1.0f) return -depth * (1.0f - r * r) + rim * sm(0.55f, 1.0f, r);
    const float t = std::max(0.0f, 1.0f - (r - 1.0f) / 0.8f);
    return rim * t * t;
}

// ---------------------------------------------------------------------------------------------
// Tile context

struct Tile {
    uint32_t seed;
    float size;            // tile side in metres
    float c;               // centre in metres
    float ca, sa;          // a random direction
    float r0, r1, r2, r3;  // random numbers in [0, 1)

    // Along and across the tile's direction, centred.
    float along(float x, float y) const { return ca * (x - c) + sa * (y - c); }
    float across(float x, float y) const { return ca * (y - c) - sa * (x - c); }
};

Tile make_tile(std::string_view name, uint32_t serial, float size) {
    uint32_t h = 2166136261u;
    for (const char ch : name)
        h = (h ^ static_cast<uint8_t>(ch)) * 16777619u;
    Tile t;
    t.seed = hash2(static_cast<int32_t>(serial), 0x5eed, h);
    t.size = size;
    t.c = 0.5f * size;
    // A direction from a point on the unit square's rim, normalised without trigonometry.
    const float dx = 2.0f * unit_of(hash2(1, 2, t.seed)) - 1.0f;
    const float dy = 2.0f * unit_of(hash2(3, 4, t.seed)) - 1.0f;
    const float l = std::max(len(dx, dy), 1e-3f);
    t.ca = dx / l;
    t.sa = dy / l;
    t.r0 = unit_of(hash2(5, 6, t.seed));
    t.r1 = unit_of(hash2(7, 8, t.seed));
    t.r2 = unit_of(hash2(9, 10, t.seed));
    t.r3 = unit_of(hash2(11, 12, t.seed));
    return t;
}

// Distance from the point to a centre near the middle of the tile, warped a little.
float warped_radius(const Tile& t, float x, float y, float warp, float scale) {
    const float ox = t.c + (t.r0 - 0.5f) * 0.2f * t.size;
    const float oy = t.c + (t.r1 - 0.5f) * 0.2f * t.size;
    const float wx = x + warp * fbm(x / scale, y / scale, t.seed + 11u, 3);
    const float wy = y + warp * fbm(x / scale + 5.2f, y / scale + 1.3f, t.seed + 12u, 3);
    return len(wx - ox, wy - oy);
}

// Signed distance to a wavy coastline across the tile (positive on land).
float coast_distance(const Tile& t, float x, float y, float offset) {
    const float a = t.along(x, y);
    const float b = t.across(x, y);
    return a + offset + 90.0f * fbm(b / 320.0f, a / 900.0f, t.seed + 21u, 4) +
           25.0f * fbm(x / 70.0f, y / 70.0f, t.seed + 22u, 3);
}

using Painter = float (*)(const Tile&, float, float);

// --- overworld -------------------------------------------------------------------------------

float p_alpine(const Tile& t, float x, float y) {
    const float s = 300.0f + 120.0f * t.r2;
    const float r = ridged(x / s, y / s, t.seed, 6);
    const float massif = 0.5f + 0.5f * fbm(x / 900.0f, y / 900.0f, t.seed + 1u, 2);
    return r * r * (0.55f + 0.45f * massif) + 0.15f * massif;
}

float p_badlands(const Tile& t, float x, float y) {
    const float base = 0.5f + 0.5f * fbm(x / 320.0f, y / 320.0f, t.seed, 4);
    const float g = ridged(x / 110.0f, y / 110.0f, t.seed + 3u, 4);
    const float h = base - 0.35f * g * g * sm(0.2f, 0.6f, base);
    return terrace(std::clamp(h, 0.0f, 1.0f), 9.0f + 4.0f * t.r0, 0.3f) +
           0.02f * fbm(x / 20.0f, y / 20.0f, t.seed + 4u, 2);
}

float p_hills(const Tile& t, float x, float y) {
    const float s = 280.0f + 140.0f * t.r0;
    return 0.5f + 0.5f * fbm(x / s, y / s, t.seed, 5);
}

float p_volcanic(const Tile& t, float x, float y) {
    float h = 0.1f * fbm(x / 200.0f, y / 200.0f, t.seed, 4);
    const int cones = 1 + static_cast<int>(t.r3 * 3.0f);
    for (int i = 0; i < cones; ++i) {
        const uint32_t k = hash2(i, 77, t.seed);
        const float cx = t.size * (0.25f + 0.5f * unit_of(k));
        const float cy = t.size * (0.25f + 0.5f * unit_of(hash2(i, 78, t.seed)));
        const float R = (i == 0 ? 300.0f : 150.0f) * (0.8f + 0.4f * unit_of(hash2(i, 79, t.seed)));
        const float d = len(x - cx, y - cy) +
                        25.0f * fbm(x / 90.0f, y / 90.0f, t.seed + 5u + static_cast<uint32_t>(i), 3);
        const float r = d / R;
        float cone = std::max(0.0f, 1.0f - r);
        cone = cone * cone * (1.6f - 0.6f * cone) * (i == 0 ? 1.0f : 0.6f);
        const float crater_r = 0.16f;
        if (r < crater_r) cone -= (i == 0 ? 0.35f : 0.2f) * (1.0f - (r / crater_r) * (r / crater_r));
        // Lava flows and gullies down the flanks.
        const float gully = ridged((x - cx) / 60.0f, (y - cy) / 60.0f, t.seed + 9u, 2);
        h += cone - 0.05f * gully * sm(0.1f, 0.6f, cone);
    }
    return h;
}

float p_fjord(const Tile& t, float x, float y) {
    const float land = 0.45f + 0.55f * ridged(x / 260.0f, y / 260.0f, t.seed, 5);
    const float wx = x + 120.0f * fbm(x / 500.0f, y / 500.0f, t.seed + 1u, 3);
    const float wy = y + 120.0f * fbm(x / 500.0f + 3.0f, y / 500.0f, t.seed + 2u, 3);
    const float a = t.along(wx, wy), b = t.across(wx, wy);
    const float branch = std::fabs(perlin(a / 700.0f, b / 420.0f, t.seed + 3u));
    const float main = std::fabs(b + 40.0f * perlin(a / 300.0f, 0.5f, t.seed + 4u)) / 70.0f;
    const float c = std::min(main, branch * 3.0f);
    const float walls = sm(0.25f, 1.1f, c);
    return 0.02f + (land - 0.02f) * walls;
}

float p_valley(const Tile& t, float x, float y) {
    const float a = t.along(x, y), b = t.across(x, y);
    const float m = b + 70.0f * fbm(a / 420.0f, 0.3f, t.seed, 3);
    const float v = sm(0.0f, 260.0f, std::fabs(m));
    const float side = 0.5f + 0.5f * fbm(x / 220.0f, y / 220.0f, t.seed + 1u, 5);
    const float bed = std::fabs(m) < 6.0f ? 0.02f : 0.06f;
    return bed + v * (0.35f + 0.6f * side) + 0.04f * (1.0f - v) * fbm(x / 60.0f, y / 60.0f, t.seed + 2u, 2);
}

float p_plateau(const Tile& t, float x, float y) {
    const float m = fbm(x / 420.0f, y / 420.0f, t.seed, 4) + 0.15f * (t.r0 - 0.5f);
    const float top = sm(0.02f, 0.09f, m);
    const float rough = 0.5f + 0.5f * fbm(x / 120.0f, y / 120.0f, t.seed + 1u, 4);
    return 0.15f + 0.2f * rough * (1.0f - top) + top * (0.72f + 0.08f * rough);
}

float dune_profile(float phase) {
    const float f = frac(phase);
    const float p = f < 0.72f ? f / 0.72f : (1.0f - f) / 0.28f;
    return p * p * (3.0f - 2.0f * p);
}

float p_dunes(const Tile& t, float x, float y) {
    const float a = t.along(x, y), b = t.across(x, y);
    const float lambda = 42.0f + 24.0f * t.r0;
    const float phase = a / lambda + 1.6f * fbm(b / 260.0f, a / 600.0f, t.seed, 3);
    const float amp = 0.55f + 0.45f * fbm(x / 240.0f, y / 240.0f, t.seed + 1u, 3);
    return 0.25f * (0.5f + 0.5f * fbm(x / 500.0f, y / 500.0f, t.seed + 2u, 2)) +
           0.75f * amp * dune_profile(phase);
}

float p_karst(const Tile& t, float x, float y) {
    const float s = 55.0f + 30.0f * t.r0;
    const float wx = x + 12.0f * fbm(x / 40.0f, y / 40.0f, t.seed + 1u, 2);
    const float wy = y + 12.0f * fbm(x / 40.0f + 7.0f, y / 40.0f, t.seed + 2u, 2);
    const Cells c = cells(wx / s, wy / s, t.seed);
    const float towers = sm(0.62f, 0.12f, c.f1);
    const float height = 0.45f + 0.55f * unit_of(c.id);
    const float sink = sm(0.05f, 0.0f, c.f2 - c.f1) * 0.08f;
    return 0.1f + 0.85f * towers * height * (towers * 0.4f + 0.6f) - sink +
           0.05f * fbm(x / 150.0f, y / 150.0f, t.seed + 3u, 3);
}

float p_glacial(const Tile& t, float x, float y) {
    const float peaks = ridged(x / 330.0f, y / 330.0f, t.seed, 6);
    const float wx = x + 90.0f * fbm(x / 600.0f, y / 600.0f, t.seed + 1u, 2);
    const float wy = y + 90.0f * fbm(x / 600.0f, y / 600.0f + 4.0f, t.seed + 2u, 2);
    const float v = std::fabs(perlin(wx / 650.0f, wy / 650.0f, t.seed + 3u));
    const float u = sm(0.03f, 0.3f, v);  // a U-shaped trough: flat floor, steep walls
    return 0.08f + 0.92f * (0.25f + 0.75f * peaks * peaks) * std::sqrt(u);
}

float p_archipelago(const Tile& t, float x, float y) {
    const float n = fbm(x / 210.0f, y / 210.0f, t.seed, 5) + 0.1f * (t.r0 - 0.5f);
    const float land = sm(-0.02f, 0.35f, n);
    return 0.1f + 0.15f * sm(-0.4f, 0.0f, n) + 0.75f * land * land;
}

float cliff_land(const Tile& t, float x, float y, float d) {
    const float plateau = 0.5f + 0.5f * fbm(x / 260.0f, y / 260.0f, t.seed + 30u, 4);
    if (d > 0.0f) return 0.23f + 0.4f * sm(0.0f, 14.0f, d) + 0.37f * plateau * sm(0.0f, 200.0f, d);
    return 0.22f * (1.0f - sm(0.0f, 180.0f, -d)) +
           0.05f * (0.5f + 0.5f * fbm(x / 80.0f, y / 80.0f, t.seed + 31u, 2));
}

float p_cliffcoast(const Tile& t, float x, float y) {
    return cliff_land(t, x, y, coast_distance(t, x, y, 40.0f * (t.r2 - 0.5f)));
}

float p_headland(const Tile& t, float x, float y) {
    // A promontory reaching from the mainland on one side toward the middle of the tile.
    const float a = t.along(x, y), b = t.across(x, y);
    const float mainland = -a - 0.22f * t.size;
    const float reach = t.size * (0.05f + 0.2f * t.r3);
    const float width = 90.0f + 60.0f * t.r0;
    const float ap = std::clamp(a, -0.3f * t.size, reach);
    const float arm = width - len(a - ap, b);
    const float d = std::max(mainland, arm) + 45.0f * fbm(x / 150.0f, y / 150.0f, t.seed + 1u, 4);
    return cliff_land(t, x, y, d);
}

float p_islets(const Tile& t, float x, float y) {
    const float s = 80.0f + 40.0f * t.r0;
    const Cells c = cells(x / s, y / s, t.seed, 1.0f, 1.0f);
    const float keep = unit_of(c.id) < 0.55f ? 1.0f : 0.0f;
    const float rock = sm(0.5f, 0.1f, c.f1 + 0.12f * fbm(x / 25.0f, y / 25.0f, t.seed + 1u, 3)) * keep;
    const float tall = 0.5f + 0.5f * unit_of(c.id * 2654435761u);
    return 0.05f + 0.2f * (0.5f + 0.5f * fbm(x / 300.0f, y / 300.0f, t.seed + 2u, 3)) + 0.75f * rock * tall;
}

float p_falls(const Tile& t, float x, float y) {
    const float a = t.along(x, y), b = t.across(x, y);
    const float ramp = 0.5f + a / t.size + 0.08f * fbm(x / 200.0f, y / 200.0f, t.seed, 3);
    const float steps = terrace(std::clamp(ramp, 0.0f, 1.0f), 3.0f + std::floor(2.0f * t.r0), 0.12f);
    const float m = b + 40.0f * fbm(a / 260.0f, 0.7f, t.seed + 1u, 3);
    const float gorge = 1.0f - sm(8.0f, 45.0f, std::fabs(m));
    const float side = 0.1f * (0.5f + 0.5f * fbm(x / 90.0f, y / 90.0f, t.seed + 2u, 3));
    return 0.05f + 0.8f * steps + side - 0.12f * gorge;
}

float p_canyonlands(const Tile& t, float x, float y) {
    const float wx = x + 40.0f * fbm(x / 200.0f, y / 200.0f, t.seed, 3);
    const float wy = y + 40.0f * fbm(x / 200.0f + 2.0f, y / 200.0f, t.seed + 1u, 3);
    const float c1 = 1.0f - std::fabs(perlin(wx / 380.0f, wy / 380.0f, t.seed + 2u));
    const float c2 = 1.0f - std::fabs(perlin(wx / 150.0f, wy / 150.0f, t.seed + 3u));
    const float cut = std::max(sm(0.86f, 0.97f, c1), 0.7f * sm(0.9f, 0.98f, c2) * sm(0.6f, 0.85f, c1));
    const float depth = terrace(cut, 4.0f, 0.25f);
    return 0.92f + 0.05f * fbm(x / 120.0f, y / 120.0f, t.seed + 4u, 3) - 0.85f * depth;
}

float p_ricehills(const Tile& t, float x, float y) {
    const float h = 0.5f + 0.5f * fbm(x / 260.0f, y / 260.0f, t.seed, 4);
    return terrace(h, 22.0f + 8.0f * t.r0, 0.18f);
}

float p_tropicvolcano(const Tile& t, float x, float y) {
    const float d = warped_radius(t, x, y, 30.0f, 150.0f);
    const float R = t.size * (0.36f + 0.06f * t.r2);
    const float r = d / R;
    float cone = std::max(0.0f, 1.0f - r);
    cone = cone * cone * (2.0f - cone);
    const float caldera = r < 0.14f ? 0.3f * (1.0f - (r / 0.14f) * (r / 0.14f)) : 0.0f;
    const float ribs = ridged(x / 45.0f, y / 45.0f, t.seed + 1u, 2);
    return 0.03f + 0.97f * cone - caldera - 0.06f * ribs * sm(0.05f, 0.5f, cone);
}

float p_atoll(const Tile& t, float x, float y) {
    const float d = warped_radius(t, x, y, 40.0f, 180.0f);
    const float R = t.size * (0.3f + 0.06f * t.r2);
    const float ring = 1.0f - sm(0.0f, 28.0f, std::fabs(d - R));
    const float motu = 0.55f + 0.45f * fbm(x / 60.0f, y / 60.0f, t.seed + 1u, 3);
    const float lagoon = d < R ? 0.3f + 0.04f * fbm(x / 50.0f, y / 50.0f, t.seed + 2u, 2)
                               : 0.3f * (1.0f - sm(R, R + 220.0f, d));
    return std::max(lagoon, ring * (0.25f + 0.75f * motu));
}

float p_tepui(const Tile& t, float x, float y) {
    const float d = warped_radius(t, x, y, 90.0f, 220.0f) / (t.size * (0.28f + 0.08f * t.r2));
    const float m = 1.0f - d + 0.25f * fbm(x / 300.0f, y / 300.0f, t.seed, 3);
    const float top = sm(0.0f, 0.04f, m);
    const float low = 0.5f + 0.5f * fbm(x / 110.0f, y / 110.0f, t.seed + 1u, 4);
    return 0.08f + 0.15f * low * (1.0f - top) + top * (0.82f + 0.08f * low);
}

float p_cirque(const Tile& t, float x, float y) {
    const float mount = 0.55f + 0.45f * ridged(x / 280.0f, y / 280.0f, t.seed, 5);
    // The bowl opens toward the tile's direction.
    const float a = t.along(x, y), b = t.across(x, y);
    const float R = 170.0f + 60.0f * t.r0;
    const float open = std::max(a, 0.0f) * 0.45f;
    const float r = len(0.9f * a - open, b) / R;
    const float bowl = sm(0.55f, 1.05f, r + 0.08f * fbm(x / 70.0f, y / 70.0f, t.seed + 1u, 3));
    const float tarn = r < 0.3f ? -0.1f * (1.0f - r / 0.3f) : 0.0f;
    const float floor_h = 0.18f + 0.2f * sm(0.0f, 400.0f, a);
    return mixf(floor_h + tarn, mount, bowl);
}

float p_dunesea(const Tile& t, float x, float y) {
    const float a = t.along(x, y), b = t.across(x, y);
    const float l1 = 95.0f + 40.0f * t.r0, l2 = 130.0f + 50.0f * t.r1;
    const float p1 = dune_profile(a / l1 + 1.2f * fbm(b / 300.0f, 0.1f, t.seed, 3));
    const float p2 = dune_profile(b / l2 + 1.2f * fbm(a / 300.0f, 0.9f, t.seed + 1u, 3));
    const float amp = 0.6f + 0.4f * fbm(x / 400.0f, y / 400.0f, t.seed + 2u, 2);
    return amp * (0.65f * std::max(p1, p2) + 0.35f * p1 * p2);
}

float p_saltflat(const Tile& t, float x, float y) {
    // A dead-flat pan with a faint net of salt ridges, rising gently toward higher ground.
    const Cells c = cells(x / 14.0f, y / 14.0f, t.seed);
    const float ridge = sm(0.08f, 0.0f, c.f2 - c.f1);
    const float shore = sm(0.2f, 0.6f, fbm(x / 700.0f, y / 700.0f, t.seed + 2u, 2) + 0.3f * t.r0);
    return 0.02f * fbm(x / 300.0f, y / 300.0f, t.seed + 1u, 3) + 0.015f * ridge + 0.25f * shore;
}

float p_steppe(const Tile& t, float x, float y) {
    return 0.5f + 0.45f * fbm(x / 700.0f, y / 700.0f, t.seed, 3) +
           0.05f * fbm(x / 90.0f, y / 90.0f, t.seed + 1u, 2);
}

float p_ridgevalley(const Tile& t, float x, float y) {
    const float a = t.along(x, y), b = t.across(x, y);
    const float lambda = 130.0f + 60.0f * t.r0;
    const float w = wave(b / lambda + 0.5f * fbm(a / 500.0f, 0.3f, t.seed, 3));
    const float strength = 0.7f + 0.3f * fbm(x / 300.0f, y / 300.0f, t.seed + 1u, 3);
    return 0.1f + 0.7f * w * strength + 0.2f * (0.5f + 0.5f * fbm(x / 90.0f, y / 90.0f, t.seed + 2u, 3)) * w;
}

float p_delta(const Tile& t, float x, float y) {
    const float a = t.along(x, y), b = t.across(x, y);
    const float land = 0.5f - a / t.size;  // land upstream, sea downstream
    float chan = 1e9f;
    for (int i = 0; i < 4; ++i) {
        const float spread = (static_cast<float>(i) - 1.5f) * 0.35f;
        const float line = spread * std::max(a + t.size * 0.3f, 0.0f) +
                           30.0f * fbm(a / 200.0f, static_cast<float>(i), t.seed + 1u, 3);
        chan = std::min(chan, std::fabs(b - line));
    }
    const float c = 1.0f - sm(3.0f, 14.0f, chan);
    const float h = 0.02f + 0.35f * sm(-0.1f, 0.6f, land) +
                    0.06f * (0.5f + 0.5f * fbm(x / 60.0f, y / 60.0f, t.seed + 2u, 3));
    return h - c * 0.12f * sm(-0.2f, 0.2f, land);
}

float p_swamp(const Tile& t, float x, float y) {
    const float n = fbm(x / 120.0f, y / 120.0f, t.seed, 4);
    const float pools = sm(-0.05f, -0.2f, n);
    const float tussock = 0.5f + 0.5f * fbm(x / 14.0f, y / 14.0f, t.seed + 1u, 2);
    return 0.12f + 0.1f * n + 0.05f * tussock - 0.12f * pools;
}

float p_mesaisles(const Tile& t, float x, float y) {
    const float m = fbm(x / 280.0f, y / 280.0f, t.seed, 4) + 0.1f * (t.r0 - 0.5f);
    const float top = sm(0.12f, 0.16f, m);
    const float talus = sm(0.0f, 0.12f, m);
    const float tier = terrace(0.5f + 0.5f * fbm(x / 400.0f, y / 400.0f, t.seed + 1u, 2), 3.0f, 0.1f);
    return 0.05f + 0.2f * talus + top * (0.5f + 0.3f * tier);
}

float p_seastacks(const Tile& t, float x, float y) {
    const float d = coast_distance(t, x, y, t.size * 0.15f);
    float h = cliff_land(t, x, y, d);
    if (d < 0.0f && d > -260.0f) {
        const Cells c = cells(x / 70.0f, y / 70.0f, t.seed + 7u);
        if (unit_of(c.id) < 0.4f) {
            const float stack = sm(0.32f, 0.18f, c.f1);
            h = std::max(h, stack * (0.55f + 0.4f * unit_of(c.id * 747796405u)));
        }
    }
    return h;
}

float p_downs(const Tile& t, float x, float y) {
    const float h = 0.5f + 0.5f * fbm(x / 560.0f, y / 560.0f, t.seed, 3);
    const float dry = ridged(x / 380.0f, y / 380.0f, t.seed + 1u, 2);
    return h - 0.2f * dry * dry * h;
}

float p_drumlins(const Tile& t, float x, float y) {
    const float a = t.along(x, y), b = t.across(x, y);
    const Cells c = cells(a / 150.0f, b / 55.0f, t.seed, 2.6f, 1.0f);
    const float hill = sm(1.0f, 0.0f, c.f1 * 1.3f);
    const float drum = hill * hill * (0.6f + 0.4f * unit_of(c.id));
    return 0.15f + 0.65f * drum + 0.15f * (0.5f + 0.5f * fbm(x / 400.0f, y / 400.0f, t.seed + 1u, 2));
}

float p_gullies(const Tile& t, float x, float y) {
    const float a = t.along(x, y), b = t.across(x, y);
    const float slope = 0.75f - 0.5f * (a / t.size + 0.5f);
    const float g = ridged(b / 70.0f, a / 260.0f, t.seed, 4);
    const float fine = ridged(x / 30.0f, y / 30.0f, t.seed + 1u, 2);
    return slope + 0.2f * fbm(x / 300.0f, y / 300.0f, t.seed + 2u, 2) - 0.28f * g * g - 0.06f * fine;
}

float p_lavaplateau(const Tile& t, float x, float y) {
    const float n = 0.5f + 0.5f * fbm(x / 330.0f, y / 330.0f, t.seed, 5);
    const float flows = terrace(n, 5.0f, 0.08f);
    const float pressure = ridged(x / 35.0f, y / 35.0f, t.seed + 1u, 2);
    return 0.15f + 0.75f * flows + 0.04f * pressure;
}

float p_lakebasin(const Tile& t, float x, float y) {
    const float d = warped_radius(t, x, y, 70.0f, 200.0f) / (t.size * (0.24f + 0.06f * t.r2));
    const float rim = sm(0.75f, 1.5f, d);
    const float hills = 0.45f + 0.55f * ridged(x / 240.0f, y / 240.0f, t.seed, 5);
    const float lake = d < 0.8f ? 0.0f : 0.07f + 0.03f * fbm(x / 50.0f, y / 50.0f, t.seed + 1u, 2);
    return std::max(lake, 0.0f) * (1.0f - rim) + rim * hills;
}

// --- Moon ------------------------------------------------------------------------------------

float crater_field(const Tile& t, float x, float y, float scale, float density, uint32_t salt,
                   float strength) {
    const Cells c = cells(x / scale, y / scale, t.seed + salt);
    if (unit_of(c.id) > density) return 0.0f;
    const float size = 0.18f + 0.3f * unit_of(c.id * 2246822519u);
    return strength * crater(c.f1 / size, 0.5f, 0.22f);
}

float p_complexcrater(const Tile& t, float x, float y) {
    const float d = warped_radius(t, x, y, 18.0f, 120.0f);
    const float R = t.size * (0.33f + 0.05f * t.r2);
    const float r = d / R;
    float h = 0.55f + 0.05f * fbm(x / 200.0f, y / 200.0f, t.seed, 4);
    if (r < 1.0f) {
        // Terraced walls, a flat floor, a central peak.
        const float wall = terrace(sm(0.45f, 1.0f, r), 4.0f, 0.3f);
        h = 0.12f + 0.68f * wall +
            0.25f * sm(0.16f, 0.0f, r) * (0.7f + 0.3f * ridged(x / 40.0f, y / 40.0f, t.seed + 1u, 2));
    } else {
        h += 0.25f * crater(r, 0.0f, 1.0f);
    }
    return h + crater_field(t, x, y, 70.0f, 0.3f, 5u, 0.1f);
}

float p_highlands(const Tile& t, float x, float y) {
    float h = 0.5f + 0.25f * fbm(x / 300.0f, y / 300.0f, t.seed, 5);
    h += crater_field(t, x, y, 260.0f, 0.8f, 1u, 0.35f);
    h += crater_field(t, x, y, 110.0f, 0.7f, 2u, 0.2f);
    h += crater_field(t, x, y, 40.0f, 0.6f, 3u, 0.08f);
    return h;
}

float p_mare(const Tile& t, float x, float y) {
    const float wrinkle = ridged(x / 160.0f, y / 500.0f, t.seed, 3);
    float h = 0.45f + 0.03f * fbm(x / 400.0f, y / 400.0f, t.seed + 1u, 3) + 0.05f * wrinkle * wrinkle;
    h += crater_field(t, x, y, 120.0f, 0.25f, 2u, 0.25f);
    h += crater_field(t, x, y, 45.0f, 0.3f, 3u, 0.1f);
    return h;
}

float p_rille(const Tile& t, float x, float y) {
    const float a = t.along(x, y), b = t.across(x, y);
    const float m = b + 80.0f * fbm(a / 300.0f, 0.2f, t.seed, 4);
    const float channel = 1.0f - sm(10.0f, 30.0f, std::fabs(m));
    float h = 0.5f + 0.04f * fbm(x / 300.0f, y / 300.0f, t.seed + 1u, 3) - 0.3f * channel;
    h += crater_field(t, x, y, 60.0f, 0.3f, 3u, 0.1f);
    return h;
}

// --- Hell ------------------------------------------------------------------------------------

float p_basalt(const Tile& t, float x, float y) {
    const Cells c = cells(x / 9.0f, y / 9.0f, t.seed, 1.0f, 1.0f);
    const float base = 0.5f + 0.5f * fbm(x / 260.0f, y / 260.0f, t.seed + 1u, 4);
    const float col = terrace(base, 7.0f, 0.15f) + 0.06f * unit_of(c.id);
    return col - 0.03f * sm(0.06f, 0.0f, c.f2 - c.f1);
}

float p_chasm(const Tile& t, float x, float y) {
    const float a = t.along(x, y), b = t.across(x, y);
    const float m = b + 60.0f * fbm(a / 350.0f, 0.4f, t.seed, 4);
    const float w = 45.0f + 25.0f * t.r0;
    const float cut = 1.0f - sm(w, w + 20.0f, std::fabs(m));
    const float land = 0.75f + 0.2f * fbm(x / 200.0f, y / 200.0f, t.seed + 1u, 4);
    return land - 0.75f * cut;
}

float p_hellcliffs(const Tile& t, float x, float y) {
    const float r = ridged(x / 320.0f, y / 320.0f, t.seed, 5);
    return terrace(r, 5.0f, 0.1f) + 0.03f * fbm(x / 30.0f, y / 30.0f, t.seed + 1u, 2);
}

float p_lavachannels(const Tile& t, float x, float y) {
    const float wx = x + 30.0f * fbm(x / 150.0f, y / 150.0f, t.seed, 3);
    const float wy = y + 30.0f * fbm(x / 150.0f + 9.0f, y / 150.0f, t.seed + 1u, 3);
    const float c = std::fabs(perlin(wx / 260.0f, wy / 260.0f, t.seed + 2u));
    const float chan = 1.0f - sm(0.02f, 0.08f, c);
    return 0.6f + 0.15f * fbm(x / 200.0f, y / 200.0f, t.seed + 3u, 4) - 0.5f * chan;
}

float p_spires(const Tile& t, float x, float y) {
    const Cells c = cells(x / 50.0f, y / 50.0f, t.seed);
    const float s = std::max(0.0f, 1.0f - c.f1 / (0.25f + 0.2f * unit_of(c.id)));
    const float spire = s * s * s * (0.4f + 0.6f * unit_of(c.id * 2654435761u));
    return 0.1f + 0.1f * fbm(x / 200.0f, y / 200.0f, t.seed + 1u, 4) + 0.8f * spire;
}

struct Entry {
    std::string_view name;
    Painter paint;
    float lo, hi;  // the range the tile is stretched to
};

constexpr Entry kPainters[] = {
    {"alpine", p_alpine, 0.0f, 1.0f},
    {"badlands", p_badlands, 0.0f, 1.0f},
    {"hills", p_hills, 0.0f, 1.0f},
    {"volcanic", p_volcanic, 0.0f, 1.0f},
    {"fjord", p_fjord, 0.0f, 1.0f},
    {"valley", p_valley, 0.0f, 1.0f},
    {"plateau", p_plateau, 0.0f, 1.0f},
    {"dunes", p_dunes, 0.0f, 1.0f},
    {"karst", p_karst, 0.0f, 1.0f},
    {"glacial", p_glacial, 0.0f, 1.0f},
    {"archipelago", p_archipelago, 0.0f, 1.0f},
    {"cliffcoast", p_cliffcoast, 0.0f, 1.0f},
    {"headland", p_headland, 0.0f, 1.0f},
    {"islets", p_islets, 0.0f, 1.0f},
    {"falls", p_falls, 0.0f, 1.0f},
    {"canyonlands", p_canyonlands, 0.0f, 1.0f},
    {"ricehills", p_ricehills, 0.0f, 1.0f},
    {"tropicvolcano", p_tropicvolcano, 0.0f, 1.0f},
    {"atoll", p_atoll, 0.0f, 1.0f},
    {"tepui", p_tepui, 0.0f, 1.0f},
    {"cirque", p_cirque, 0.0f, 1.0f},
    {"dunesea", p_dunesea, 0.0f, 1.0f},
    {"saltflat", p_saltflat, 0.3f, 0.7f},
    {"steppe", p_steppe, 0.1f, 0.9f},
    {"ridgevalley", p_ridgevalley, 0.0f, 1.0f},
    {"delta", p_delta, 0.0f, 0.6f},
    {"swamp", p_swamp, 0.0f, 0.45f},
    {"mesaisles", p_mesaisles, 0.0f, 1.0f},
    {"seastacks", p_seastacks, 0.0f, 1.0f},
    {"downs", p_downs, 0.0f, 1.0f},
    {"drumlins", p_drumlins, 0.0f, 1.0f},
    {"gullies", p_gullies, 0.0f, 1.0f},
    {"lavaplateau", p_lavaplateau, 0.0f, 1.0f},
    {"lakebasin", p_lakebasin, 0.0f, 1.0f},
    {"complexcrater", p_complexcrater, 0.0f, 1.0f},
    {"highlands", p_highlands, 0.0f, 1.0f},
    {"mare", p_mare, 0.2f, 0.7f},
    {"rille", p_rille, 0.1f, 0.8f},
    {"basalt", p_basalt, 0.0f, 1.0f},
    {"chasm", p_chasm, 0.0f, 1.0f},
    {"hellcliffs", p_hellcliffs, 0.0f, 1.0f},
    {"lavachannels", p_lavachannels, 0.0f, 1.0f},
    {"spires", p_spires, 0.0f, 1.0f},
};

const Entry* find(std::string_view name) {
    for (const Entry& e : kPainters) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

}  // namespace

bool has_painter(std::string_view archetype) {
    return find(archetype) != nullptr;
}

void paint_tile(std::string_view archetype, uint32_t serial, uint32_t side, float texel_m, uint8_t* out) {
    const Entry* e = find(archetype);
    const Tile t = make_tile(archetype, serial, static_cast<float>(side) * texel_m);
    std::vector<float> h(static_cast<size_t>(side) * side);
    float lo = 1e30f, hi = -1e30f;
    for (uint32_t v = 0; v < side; ++v) {
        for (uint32_t u = 0; u < side; ++u) {
            const float x = (static_cast<float>(u) + 0.5f) * texel_m;
            const float y = (static_cast<float>(v) + 0.5f) * texel_m;
            const float value = e->paint(t, x, y);
            h[static_cast<size_t>(v) * side + u] = value;
            lo = std::min(lo, value);
            hi = std::max(hi, value);
        }
    }
    // Stretch to the landform's range so that every tile uses its heights in full.
    const float span = hi > lo ? hi - lo : 1.0f;
    for (size_t i = 0; i < h.size(); ++i) {
        const float n = e->lo + (e->hi - e->lo) * ((h[i] - lo) / span);
        out[i] = static_cast<uint8_t>(std::clamp(std::floor(n * 255.0f + 0.5f), 0.0f, 255.0f));
    }
}

}  // namespace mf::tools
