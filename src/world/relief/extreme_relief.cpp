#include "world/relief/extreme_relief.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/num.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"
#include "world/relief/extreme_relief_islands.h"

namespace mf::world {
namespace {

constexpr int kMaxSteps = 4096;

constexpr std::array<ExtremeKindInfo, 8> kKinds = {{
    {"titan-tablelands", "Titan Tablelands", 150.0f, 270.0f},
    {"the-abyss", "The Abyss", 140.0f, 240.0f},
    {"the-cataract", "The Cataract", 170.0f, 260.0f},
    {"needle-forest", "Needle Forest", 110.0f, 230.0f},
    {"great-rift", "Great Rift", 150.0f, 290.0f},
    {"caldera", "Caldera", 140.0f, 240.0f},
    {"sky-arches", "Sky Arches", 100.0f, 210.0f},
    {"cascade-terraces", "Cascade Terraces", 160.0f, 270.0f},
}};

// 24 bits of v from bit k.
float U(uint64_t v, int k) {
    return unit(v, k);
}

// The low 24 bits of v rotated left by k.
float R(uint64_t v, int k) {
    return static_cast<float>(std::rotl(v, k) & 0xFFFFFFull) * 5.9604645e-8f;
}

struct V2 {
    float x, z;
};

V2 operator+(V2 a, V2 b) {
    return {a.x + b.x, a.z + b.z};
}
V2 operator-(V2 a, V2 b) {
    return {a.x - b.x, a.z - b.z};
}
V2 operator*(V2 a, float s) {
    return {a.x * s, a.z * s};
}
float len(V2 a) {
    return std::sqrt(a.x * a.x + a.z * a.z);
}
V2 rot(V2 v, float t) {
    const float c = std::cos(t), s = std::sin(t);
    return {v.x * c - v.z * s, v.x * s + v.z * c};
}
V2 perp(V2 v) {
    return {-v.z, v.x};
}
V2 normalise(V2 v) {
    const float inv = 1.0f / len(v);
    if (!std::isfinite(inv) || !(inv > 0.0f)) return {1.0f, 0.0f};
    return {v.x * inv, v.z * inv};
}

void tablelands(ExtremeFeature& f, V2 C, V2 D, float r, uint64_t h) {
    f.pillars.push_back(
        {C.x + D.x * 0.06f * r, C.z + D.z * 0.06f * r, h ^ 1, 0.4f * r, 300.0f + 40.0f * U(h, 39)});
    const float t1 = 1.9f + 0.6f * U(h, 35);
    const V2 p1 = C + rot(D, t1) * (0.58f * r);
    f.pillars.push_back({p1.x, p1.z, h ^ 2, r * (0.22f + 0.08f * U(h, 31)), 220.0f + 80.0f * U(h, 27)});
    const float t2 = 1.9f + 0.6f * U(h, 34);
    const V2 p2 = C + rot(D, -t2) * (0.58f * r);
    f.pillars.push_back({p2.x, p2.z, h ^ 3, r * (0.22f + 0.08f * U(h, 30)), 220.0f + 80.0f * U(h, 26)});
    constexpr float b[4] = {0.8f, 2.37f, 3.94f, 5.51f};
    for (int j = 0; j < 4; ++j) {
        const float t = b[j] + 0.5f * U(h, 23 - j);
        const V2 p = C + rot(D, t) * (r * (0.72f + 0.1f * U(h, 19 - j)));
        f.pillars.push_back({p.x, p.z, h ^ (0xAull + static_cast<uint64_t>(j)), 7.0f + 7.0f * U(h, 15 - j),
                             140.0f + 100.0f * U(h, 11 - j)});
    }
}

float rim_fixed_point(const ExtremeFeature& f, uint64_t seed, V2 C, V2 u) {
    float t = 0.36f * f.radius;
    for (int k = 0; k < 4; ++k) {
        const V2 p = C + u * t;
        t = abyss_rim_distance(f, seed, p.x, p.z);
    }
    return t;
}

void abyss(ExtremeFeature& f, uint64_t seed, V2 C, float r, uint64_t h) {
    const float L = 32.0f + 10.0f * U(h, 38);
    FloatingIsland centre;
    centre.x = C.x + (U(h, 37) - 0.5f) * 12.0f;
    centre.z = C.z + (U(h, 36) - 0.5f) * 12.0f;
    centre.hash = h ^ 0xF0;
    centre.radius = 6.0f + 0.13f * r;
    centre.top = 70.0f + L + 30.0f * U(h, 35);
    centre.extent = 16.0f + 0.3f * r;
    f.floating_islands.push_back(centre);
    for (uint64_t i = 1; i <= 199 && f.floating_islands.size() < 13; ++i) {
        const uint64_t g = mix(i * K1 ^ h ^ 0x469D1836F8137A23ull);
        const float phi = U(g, 40) * base::kTwoPi;
        const float dist = (0.18f + 0.78f * U(g, 23)) * r;
        const V2 P = C + V2{std::cos(phi), std::sin(phi)} * dist;
        const float rho = 6.0f + (6.0f + 0.07f * r) * U(g, 11);
        bool clash = false;
        for (const FloatingIsland& p : f.floating_islands) {
            if (p.radius + rho + 7.0f > len(P - V2{p.x, p.z})) {
                clash = true;
                break;
            }
        }
        if (clash) continue;
        f.floating_islands.push_back(
            {P.x, P.z, g, rho, std::min(L + 130.0f * R(g, 1), 755.0f), (1.0f + 0.8f * R(g, 13)) * rho});
    }
    const int32_t T = base::saturating_cast<int32_t>(L - 5.0f);
    for (int j = 0; j < 6; ++j) {
        const float theta = base::kTwoPi * (static_cast<float>(j) + 0.4f * U(h, 33 - j)) / 6.0f;
        const V2 u{std::cos(theta), std::sin(theta)};
        const float t = rim_fixed_point(f, seed, C, u);
        const V2 S = C + u * (t - 0.3f);
        const V2 E = S - u * 12.0f;
        f.falls.push_back({S.x, S.z, -u.x, -u.z, E.x, E.z, 1.6f * (1.0f + U(h, 29 - j)), T, -130, 0.0f, 2});
    }
    int inner = 0;
    const std::vector<FloatingIsland> islands = f.floating_islands;
    for (const FloatingIsland& p : islands) {
        const V2 pc{p.x, p.z};
        if (!(len(pc - C) < 0.36f * r + 0.5f * p.radius)) continue;
        if (inner++ >= 4) break;
        const float phi = U(p.hash, 33) * base::kTwoPi;
        const V2 u{std::cos(phi), std::sin(phi)};
        const V2 Q = pc + u * (0.8f * p.radius);
        const V2 F = Q + u * 4.0f;
        const float dF = len(F - C);
        if (dF < 1.12f * (0.36f * r) + 4.0f && abyss_rim_distance(f, seed, F.x, F.z) > dF) {
            const V2 E = Q + u * 8.0f;
            f.falls.push_back(
                {Q.x, Q.z, u.x, u.z, E.x, E.z, 1.2f, base::saturating_cast<int32_t>(p.top), -130, 0.0f, 2});
        }
    }
}

void cataract(ExtremeFeature& f, V2 C, V2 D, float r, uint64_t h) {
    const float L = 0.22f * r;
    const int32_t T = round_to_i32(150.0f + 20.0f * U(h, 38));
    const V2 n = perp(D);
    // A huge radius would stop t from advancing: the count of steps is capped.
    int steps = 0;
    for (float t = 1.4f - 0.4f * r; t < 0.4f * r - 1.4f && steps < kMaxSteps; t += 2.6f, ++steps) {
        if (t > 1.02f * L && t < 1.41f * L) continue;
        const float q = t / L;
        const float s = 0.08f * r - 0.17f * r * std::max(0.0f, 1.0f - q * q);
        const float m = std::fabs(t) < L ? 0.34f * r * t / (L * L) : 0.0f;
        const V2 e = normalise(D - n * m);
        const V2 S = C + D * s + n * t + e * 0.05f;
        const bool central = std::fabs(t) < 0.6f * L;
        const V2 E = S + e * (central ? 14.0f : 9.0f);
        f.falls.push_back({S.x, S.z, e.x, e.z, E.x, E.z, 1.5f, T, 9, central ? 8.0f : 4.5f, 1});
    }
}

void needles(ExtremeFeature& f, uint64_t seed, V2 C, float r, uint64_t h) {
    const int32_t x0 = base::floor_to<int32_t>((C.x - r) / 17.0f);
    const int32_t x1 = base::floor_to<int32_t>((C.x + r) / 17.0f);
    const int32_t z0 = base::floor_to<int32_t>((C.z - r) / 17.0f);
    const int32_t z1 = base::floor_to<int32_t>((C.z + r) / 17.0f);
    // Features are a few hundred metres wide; a radius beyond any island makes no needles.
    if (int64_t{x1} - x0 > kMaxSteps || int64_t{z1} - z0 > kMaxSteps) return;
    for (int64_t iz = z0; iz <= z1; ++iz) {
        for (int64_t ix = x0; ix <= x1; ++ix) {
            const uint64_t g =
                mix(static_cast<uint64_t>(ix) * K1 ^ static_cast<uint64_t>(iz) * K2 ^ seed ^ h ^ 0x9EE0ull);
            if (U(g, 40) > 0.64f) continue;
            const V2 P{(static_cast<float>(ix) + 0.2f + 0.6f * U(g, 29)) * 17.0f,
                       (static_cast<float>(iz) + 0.2f + 0.6f * U(g, 17)) * 17.0f};
            const float q = len(P - C) / r;
            if (q > 0.86f) continue;
            const bool giant = U(g, 3) < 0.08f;
            const float radius = giant ? 10.0f + 6.0f * R(g, 3) : 4.0f + 5.0f * R(g, 3);
            const float top =
                std::min(148.0f + 4.0f * U(h, 38) + 150.0f * R(g, 11) + 30.0f * (1.0f - q), 759.0f);
            f.pillars.push_back({P.x, P.z, g, radius, top});
        }
    }
}

void sky_arches(ExtremeFeature& f, uint64_t seed, V2 C, V2 D, float r, uint64_t h) {
    for (uint64_t i = 1; i <= 79 && f.pillars.size() < 6; ++i) {
        const uint64_t g = mix(i * K1 ^ h ^ 0x30AD63555315152Eull);
        const float phi = U(g, 40) * base::kTwoPi;
        const float dist = (0.12f + 0.36f * U(g, 31)) * r;
        const V2 P = C + V2{std::cos(phi), std::sin(phi)} * dist;
        const float rho = 5.0f + 6.0f * U(g, 21);
        bool clash = false;
        for (const ExtremePillar& c : f.pillars) {
            if (c.radius + rho + 14.0f > len(P - V2{c.x, c.z})) {
                clash = true;
                break;
            }
        }
        if (!clash) f.pillars.push_back({P.x, P.z, g, rho, 60.0f + 90.0f * U(g, 9)});
    }
    if (f.pillars.size() >= 2) {
        std::vector<ExtremePillar> by_top = f.pillars;
        std::stable_sort(by_top.begin(), by_top.end(),
                         [](const ExtremePillar& a, const ExtremePillar& b) { return a.top > b.top; });
        const auto between = [&](const ExtremePillar& a, const ExtremePillar& b, float drop, float major,
                                 float minor) {
            f.arches.push_back({a.x, a.z, b.x, b.z, std::min(a.top, b.top) - drop, major, minor});
        };
        between(by_top[0], by_top[1], 9.0f, 5.0f, 3.2f);
        if (by_top.size() >= 4) between(by_top[2], by_top[3], 7.0f, 4.0f, 2.6f);
        const ExtremePillar& p = by_top.back();
        const auto [rx, rz] = arch_rim_point(f, seed, std::atan2(p.z - C.z, p.x - C.x));
        f.arches.push_back({p.x, p.z, rx, rz, std::min(p.top - 6.0f, 50.0f), 4.0f, 2.8f});
    }
    const float b = std::atan2(D.z, D.x);
    const auto [ax, az] = arch_rim_point(f, seed, b - 0.6f);
    const auto [bx, bz] = arch_rim_point(f, seed, b + 0.6f);
    f.arches.push_back({ax, az, bx, bz, 40.0f + 20.0f * U(h, 34), 6.0f, 3.5f});
}

void cascade(ExtremeFeature& f, uint64_t seed, V2 C, V2 D, float r, uint64_t h) {
    const float H = 20.0f + 4.0f * U(h, 38);
    const V2 n = perp(D);
    for (int k = -1; k <= 1; ++k) {
        const uint64_t salt = 0xCC00ull + static_cast<uint64_t>(static_cast<int64_t>(k));
        for (int step = 1; step <= 6; ++step) {
            const float fn = static_cast<float>(step);
            const float a = fn * (1.7f * r / 7.0f) - 0.85f * r;
            float t = a;
            float w = 0.0f;
            for (int i = 0; i < 4; ++i) {
                const float v = value_noise(seed ^ h ^ salt, t / 40.0f, 0.0f);
                w = 0.33f * static_cast<float>(k) * r + 14.0f * (v - 0.5f);
                const float q = w / r;
                t = a + 0.35f * r * (q * q);
            }
            const float m = -0.7f * w / r;
            const V2 e0 = normalise(D + n * m);
            const V2 e{-e0.x, -e0.z};
            const V2 S = C + D * t + n * w + e * 0.05f;
            const V2 E = S + e * 6.0f;
            f.falls.push_back({S.x, S.z, e.x, e.z, E.x, E.z, 2.4f, round_to_i32(8.0f + fn * H),
                               round_to_i32(8.0f + (fn - 1.0f) * H), 4.5f, 0});
        }
    }
}

}  // namespace

const ExtremeKindInfo& extreme_kind_info(ExtremeKind kind) {
    return kKinds[static_cast<std::size_t>(kind) & 7u];
}

float abyss_rim_distance(const ExtremeFeature& f, uint64_t seed, float px, float pz) {
    const uint64_t s = seed ^ f.hash;
    return 0.36f * f.radius * (1.0f + 0.22f * (value_noise(s ^ 0xAB01ull, px / 38.0f, pz / 38.0f) - 0.5f)) +
           5.0f * (value_noise(s ^ 0xAB02ull, px / 9.0f, pz / 9.0f) - 0.5f);
}

std::pair<float, float> arch_rim_point(const ExtremeFeature& f, uint64_t seed, float theta) {
    const uint64_t s = seed ^ f.hash;
    const V2 C{f.centre_x, f.centre_z};
    const V2 u{std::cos(theta), std::sin(theta)};
    const float base = 0.62f * f.radius;
    float t = base;
    for (int k = 0; k < 4; ++k) {
        const V2 P = C + u * t;
        t = base * (1.0f + 0.4f * (value_noise(s ^ 0x5A01ull, P.x / 40.0f, P.z / 40.0f) - 0.5f)) +
            6.0f * (value_noise(s ^ 0x5A02ull, P.x / 8.0f, P.z / 8.0f) - 0.5f);
    }
    const V2 out = C + u * (t + 5.0f);
    return {out.x, out.z};
}

ExtremeFeature build_extreme_feature(uint64_t seed, ExtremeKind kind, const ExtremeCandidate& c, float radius,
                                     bool forced) {
    const int32_t xi = base::saturating_cast<int32_t>(c.x);
    const int32_t zi = base::saturating_cast<int32_t>(c.z);
    const uint64_t h =
        mix(widen(xi) * K1 ^ static_cast<uint64_t>(kind) * K3 ^ widen(zi) * K2 ^ seed ^ 0xE47EE3E0ull);
    const float a = U(h, 37) * base::kTwoPi;
    V2 D0{std::cos(a), std::sin(a)};
    if (kind == ExtremeKind::TheCataract) {
        const auto [dx, dz] = extreme_island_center_direction(seed, c.x, c.z);
        D0 = {-dx, -dz};
    }
    const V2 D = normalise(D0);

    ExtremeFeature f;
    f.centre_x = c.x;
    f.centre_z = c.z;
    f.dir_x = D.x;
    f.dir_z = D.z;
    f.hash = h;
    f.island_id = c.island_id;
    f.radius = radius;
    f.biome = c.biome;
    f.biome_variant = c.biome_variant;
    f.forced = forced;
    f.island_size = c.island_size;
    f.kind = kind;
    const V2 C{c.x, c.z};
    switch (kind) {
        case ExtremeKind::TitanTablelands:
            tablelands(f, C, D, radius, h);
            break;
        case ExtremeKind::TheAbyss:
            abyss(f, seed, C, radius, h);
            break;
        case ExtremeKind::TheCataract:
            cataract(f, C, D, radius, h);
            break;
        case ExtremeKind::NeedleForest:
            needles(f, seed, C, radius, h);
            break;
        case ExtremeKind::SkyArches:
            sky_arches(f, seed, C, D, radius, h);
            break;
        case ExtremeKind::CascadeTerraces:
            cascade(f, seed, C, D, radius, h);
            break;
        case ExtremeKind::GreatRift:
        case ExtremeKind::Caldera:
            break;
    }
    return f;
}

}  // namespace mf::world
