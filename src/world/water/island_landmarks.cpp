#include "world/water/island_landmarks.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/num.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"
#include "world/relief/extreme_relief.h"

namespace mf::world {
namespace {

// The point relative to a feature: offset, distance and axis coordinates.
struct Frame {
    float dx, dz, d, along, perp;
    uint64_t s;  // seed ^ feature seed
};

Frame frame_of(uint64_t seed, const ExtremeFeature& F, float x, float z) {
    Frame f;
    f.dx = x - F.centre_x;
    f.dz = z - F.centre_z;
    f.d = std::sqrt(f.dx * f.dx + f.dz * f.dz);
    f.along = f.dx * F.dir_x + f.dz * F.dir_z;
    f.perp = f.dz * F.dir_x - f.dx * F.dir_z;
    f.s = seed ^ F.hash;
    return f;
}

float vn(const Frame& f, uint64_t salt, float a, float b) {
    return value_noise(f.s ^ salt, a, b);
}
float vn1(const Frame& f, uint64_t salt, float a) {
    return value_noise(f.s ^ salt, a, 0.0f);
}

// The larger of a and b, keeping a when b or the result is NaN.
float max_keep(float a, float b) {
    const float m = std::max(a, b);
    return std::isnan(b) || std::isnan(m) ? a : m;
}

float dist(float ax, float az, float bx, float bz) {
    const float dx = ax - bx, dz = az - bz;
    return std::sqrt(dx * dx + dz * dz);
}

float titan_tablelands(const Frame& f, const ExtremeFeature& F, float x, float z, float t) {
    const float base = t + 0.75f * (6.0f * vn(f, 0x7a01, x / 60.0f, z / 60.0f) + 7.0f - t);
    float U = base;
    if (F.pillars.empty()) return U;
    const float a = vn(f, 0x7a02, x / 13.0f, z / 13.0f);
    for (const ExtremePillar& c : F.pillars) {
        const uint64_t q = f.s ^ c.hash;
        const auto vq = [&](uint64_t salt, float u, float v) { return value_noise(q ^ salt, u, v); };
        const float e =
            dist(x, z, c.x, c.z) - (4.0f * (vq(0x42, x / 9.0f, z / 9.0f) - 0.5f) +
                                    (1.0f + 0.32f * (vq(0x41, x / 45.0f, z / 45.0f) - 0.5f)) * c.radius);
        const float apron = (1.0f - smooth01(e / 40.0f)) * 26.0f * a + base;
        const float top = c.top + 1.5f * (vq(0x43, x / 31.0f, z / 31.0f) - 0.5f);
        float V = apron + (top - apron) * (1.0f - smooth01((e + 0.75f) / 1.5f));
        if (e > 0.5f) {
            if (e < 5.0f && vq(0x44, x / 17.0f, z / 17.0f) > 0.6f)
                V = max_keep(V, base + 0.55f * (top - base));
            if (e < 6.0f && vq(0x45, x / 21.0f, z / 21.0f) > 0.62f)
                V = max_keep(V, base + 0.28f * (top - base));
        }
        U = max_keep(U, V);
    }
    return U;
}

float needle_forest(const Frame& f, const ExtremeFeature& F, float x, float z) {
    const float u38 = unit(F.hash, 38);
    float U = 8.0f + 4.0f * u38 + 4.0f * vn(f, 0x9e01, x / 50.0f, z / 50.0f);
    const float top0 = 148.0f + 4.0f * u38;
    const float fine = 1.2f * (vn(f, 0x9e02, x / 5.0f, z / 5.0f) - 0.5f);
    const int32_t gx = base::floor_to<int32_t>(x / 17.0f), gz = base::floor_to<int32_t>(z / 17.0f);
    for (int32_t j = -1; j <= 1; ++j) {
        for (int32_t i = -1; i <= 1; ++i) {
            const uint64_t v = f.s ^ widen(gz + j) * K2 ^ widen(gx + i) * K1 ^ 0x9ee0ull;
            uint64_t hp = (v ^ (v >> 30)) * 0xbf58476d1ce4e5b9ull;
            hp = (hp ^ (hp >> 27)) * 0x94d049bb133111ebull;
            if (static_cast<float>(hp >> 40) * 5.9604645e-8f > 0.64f) continue;
            const uint64_t h = hp ^ (hp >> 31);
            const float nx = 17.0f * (static_cast<float>(gx + i) + 0.2f + 0.6f * unit(h, 29));
            const float nz = 17.0f * (static_cast<float>(gz + j) + 0.2f + 0.6f * unit(h, 17));
            const float m = dist(nx, nz, F.centre_x, F.centre_z) / F.radius;
            if (m > 0.86f) continue;
            const int k = unit(h, 3) < 0.08f ? 1 : 0;
            const float A = k ? 6.0f : 5.0f, B = k ? 10.0f : 4.0f;
            const float w =
                A * unit(std::rotl(h, 43), 40) + B + 3.6f * (value_noise(f.s ^ h, x / 3.5f, z / 3.5f) - 0.5f);
            if (w > dist(x, z, nx, nz)) {
                const float V =
                    std::min(top0 + 150.0f * unit(std::rotl(h, 51), 40) + 30.0f * (1.0f - m), 759.0f) + fine;
                U = max_keep(U, V);
            }
        }
    }
    return U;
}

}  // namespace

const ExtremeFeature* landmark_at(uint64_t seed, float x, float z) {
    return extreme_relief_cell(seed, x, z);
}

float landmark_height(uint64_t seed, const ExtremeFeature& F, float x, float z, float t) {
    const Frame f = frame_of(seed, F, x, z);
    const float rho = F.radius;
    switch (F.kind) {
        case ExtremeKind::TitanTablelands:
            return titan_tablelands(f, F, x, z, t);
        case ExtremeKind::TheAbyss: {
            const float R = 0.36f * rho;
            const float ring = 32.0f + 10.0f * unit(F.hash, 38);
            if (f.d < 1.12f * R + 6.0f) return ring + 4.0f;
            return ring + 4.0f * (vn(f, 0xab11, x / 23.0f, z / 23.0f) - 0.5f) -
                   10.0f * smooth01((f.d - R) / (rho - R));
        }
        case ExtremeKind::TheCataract:
            return cataract_water_at(seed, F, x, z).height;
        case ExtremeKind::NeedleForest:
            return needle_forest(f, F, x, z);
        case ExtremeKind::GreatRift: {
            const RiftSample r = rift_bridge_at(seed, F, x, z);
            if (r.side < r.half_width) return r.floor;
            if (r.side < r.half_width + 5.0f && vn(f, 0x4f06, x / 15.0f, z / 15.0f) > 0.58f)
                return r.floor + 0.4f * (r.rim - r.floor);
            if (r.side < r.half_width + 9.0f && vn(f, 0x4f07, x / 19.0f, z / 19.0f) > 0.6f)
                return r.floor + 0.7f * (r.rim - r.floor);
            return r.rim;
        }
        case ExtremeKind::Caldera:
            return caldera_lava_at(seed, F, x, z).height;
        case ExtremeKind::SkyArches: {
            const float rr = 0.62f * rho * (1.0f + 0.4f * (vn(f, 0x5a01, x / 40.0f, z / 40.0f) - 0.5f));
            float U =
                6.0f * (vn(f, 0x5a02, x / 8.0f, z / 8.0f) - 0.5f) + rr > f.d
                    ? -3.0f - 5.0f * vn(f, 0x5a04, x / 17.0f, z / 17.0f)
                    : 52.0f + 20.0f * unit(F.hash, 38) + 12.0f * (vn(f, 0x5a03, x / 21.0f, z / 21.0f) - 0.5f);
            for (const ExtremePillar& c : F.pillars) {
                if (3.0f * (value_noise(f.s ^ c.hash, x / 4.0f, z / 4.0f) - 0.5f) + c.radius >
                    dist(x, z, c.x, c.z))
                    U = max_keep(U, c.top + 1.5f * (vn(f, 0x5a05, x / 5.0f, z / 5.0f) - 0.5f));
            }
            return U;
        }
        case ExtremeKind::CascadeTerraces:
            return terrace_water_at(seed, F, x, z).height;
    }
    return t;
}

FeatureWater caldera_lava_at(uint64_t seed, const ExtremeFeature& F, float x, float z) {
    const Frame f = frame_of(seed, F, x, z);
    const float rho = F.radius;
    const float rim = std::min(280.0f + 40.0f * unit(F.hash, 38), 757.0f);
    const float fl = static_cast<float>(round_to_i32(120.0f + 20.0f * unit(F.hash, 37)));
    const float r_in = 0.46f * rho * (1.0f + 0.24f * (vn(f, 0xca1d, x / 50.0f, z / 50.0f) - 0.5f));
    FeatureWater w;
    if (f.d > r_in) {
        const float c = smooth01((f.d - r_in) / (0.98f * rho - r_in));
        const float a = std::atan2(f.dz, f.dx);
        w.height = rim + (12.0f - rim) * std::pow(c, 0.75f) +
                   26.0f * (vn(f, 0xca1e, 9.0f * a, f.d / 40.0f) - 0.5f) * std::sin(base::kPi * c);
        return w;
    }
    if (f.d < 0.07f * rho) {
        w.height = fl + 2.0f + 40.0f * (1.0f - f.d / (0.07f * rho));
        return w;
    }
    const float r_pool = 0.28f * rho * (1.0f + 0.3f * (vn(f, 0xca1f, x / 23.0f, z / 23.0f) - 0.5f));
    if (f.d < r_pool) {
        const float b = fl - 3.0f - 2.0f * vn(f, 0xca20, x / 11.0f, z / 11.0f);
        w.inside = true;
        w.level = static_cast<int32_t>(fl);
        w.bed = base::floor_to<int32_t>(b);
        w.height = b;
        return w;
    }
    const float fw = fl + 1.0f + 4.0f * smooth01((f.d - r_pool) / 14.0f);
    const float ww = std::pow(smooth01((f.d - 0.8f * r_in) / (0.2f * r_in)), 1.6f);
    w.height = fw + (rim + 2.0f * vn(f, 0xca21, x / 9.0f, z / 9.0f) - fw) * ww;
    return w;
}

FeatureWater terrace_water_at(uint64_t seed, const ExtremeFeature& F, float x, float z) {
    const Frame f = frame_of(seed, F, x, z);
    const float rho = F.radius;
    const float rise = 20.0f + 4.0f * unit(F.hash, 38);
    const float step = 1.7f * rho / 7.0f;
    const float l = f.along - 0.35f * f.perp * f.perp / rho;
    const int32_t k = std::clamp(base::floor_to<int32_t>((l + 0.85f * rho) / step), 0, 6);
    const int32_t lv = round_to_i32(rise * static_cast<float>(k) + 8.0f);
    const float g = static_cast<float>(lv) + 1.0f + 1.2f * vn(f, 0xcc10, x / 13.0f, z / 13.0f);
    const float l_end = 0.85f * rho - 0.3f * step;
    const float e = -0.85f * rho + static_cast<float>(k + 1) * step - 6.0f;
    int32_t depth = -1;
    for (int64_t i = -1; i <= 1; ++i) {
        const float ci = 0.33f * rho * static_cast<float>(i) +
                         14.0f * (vn1(f, static_cast<uint64_t>(0xcc00 + i), f.along / 40.0f) - 0.5f);
        const float wi = 2.4f + 1.2f * vn1(f, static_cast<uint64_t>(0xcc20 + i), f.along / 30.0f);
        const bool in = std::fabs(f.perp - ci) < wi && l < l_end;
        const float px = f.perp - ci, pz = l - e;
        const bool pool = std::sqrt(px * px + pz * pz) < 5.5f;
        if (pool && (k < 6 || in)) {
            depth = k < 6 ? 4 : 2;
            break;
        }
        if (in) {
            depth = 2;
            break;
        }
    }
    FeatureWater w;
    if (depth < 0) {
        w.height = g;
        return w;
    }
    w.inside = true;
    w.level = lv;
    w.bed = lv - depth;
    w.height = static_cast<float>(lv - depth);
    return w;
}

FeatureWater cataract_water_at(uint64_t seed, const ExtremeFeature& F, float x, float z) {
    const Frame f = frame_of(seed, F, x, z);
    const float rho = F.radius;
    const float top = static_cast<float>(round_to_i32(150.0f + 20.0f * unit(F.hash, 38)));
    const float pg = top + 3.0f + 2.5f * vn(f, 0xca01, x / 29.0f, z / 29.0f);
    const float pr = f.perp / (0.22f * rho);
    const float lip = 0.08f * rho - 0.17f * rho * std::max(1.0f - pr * pr, 0.0f);
    FeatureWater w;
    if (f.along < lip) {
        const float wr = 0.4f * rho + 6.0f * (vn(f, 0xca02, x / 23.0f, z / 23.0f) - 0.5f);
        const float qa = f.perp / (0.36f * rho), qb = (f.along + 0.5f * rho) / (0.27f * rho);
        const float q = qa * qa + qb * qb + 0.15f * (vn(f, 0xca03, x / 31.0f, z / 31.0f) - 0.5f);
        const bool channel = std::fabs(f.perp) < wr && f.along > -0.55f * rho;
        const bool lake = q < 1.0f;
        const bool shelf = 0.231f * rho < f.perp && f.perp < 0.3036f * rho && -0.04f * rho < f.along &&
                           f.along < 0.08f * rho + 0.5f;
        if ((!channel && !lake) || shelf) {
            w.height = pg;
            return w;
        }
        const float r = std::min(channel ? std::fabs(f.perp) / wr : q, 1.0f);
        const float b = top - 2.0f - 2.5f * (1.0f - r * r) - 0.8f * vn(f, 0xca04, x / 7.0f, z / 7.0f);
        w.inside = true;
        w.level = static_cast<int32_t>(top);
        w.bed = base::floor_to<int32_t>(b);
        w.height = b;
        return w;
    }
    const float wg = 0.15f * rho + 6.0f * (vn(f, 0xca05, x / 40.0f, z / 40.0f) - 0.5f);
    const float m = 10.0f * (vn1(f, 0xca06, f.along / 60.0f) - 0.5f);
    const bool stream = std::fabs(f.perp - m) < wg && f.along < 0.8f * rho;
    float depth = -1.0f;
    if (std::fabs(f.perp) < 0.4f * rho + 8.0f) {
        const float pq = f.perp / (0.4f * rho + 8.0f);
        const float le = 0.38f * rho - 0.15f * rho * (pq * pq) * (pq * pq);
        if (f.along < le) {
            const float tl = clamp01((f.along - 0.08f * rho) / (0.3f * rho));
            depth = 7.0f * (1.0f - tl * tl);
        } else if (stream) {
            depth = 0.0f;
        }
    } else if (stream) {
        depth = 0.0f;
    }
    if (depth < 0.0f) {
        w.height = pg;
        return w;
    }
    const float b = 6.0f - depth - 0.8f * vn(f, 0xca07, x / 9.0f, z / 9.0f);
    w.inside = true;
    w.level = 9;
    w.bed = base::floor_to<int32_t>(b);
    w.height = b;
    return w;
}

RiftSample rift_bridge_at(uint64_t seed, const ExtremeFeature& F, float x, float z) {
    const Frame f = frame_of(seed, F, x, z);
    const float rho = F.radius;
    RiftSample r;
    const float off =
        44.0f * (vn1(f, 0x4f01, f.along / 110.0f) - 0.5f) + 12.0f * (vn1(f, 0x4f02, f.along / 30.0f) - 0.5f);
    r.side = std::fabs(f.perp - off);
    r.half_width = (8.0f + 10.0f * vn1(f, 0x4f03, f.along / 70.0f)) *
                   (1.0f - smooth01((std::fabs(f.along) - 0.66f * rho) / (0.24f * rho)));
    const float top = static_cast<float>(round_to_i32(170.0f + 40.0f * unit(F.hash, 38)));
    const float sp = 48.0f + 14.0f * unit(F.hash, 36);
    const float bp = static_cast<float>(round_to_i32((f.along + 0.6f * rho) / sp)) * sp - 0.6f * rho;
    const float db = std::fabs(f.along - bp);
    if (db < 1.2f && std::fabs(bp) < 0.62f * rho && r.half_width > 4.0f && r.side < r.half_width + 0.5f) {
        r.on_bridge = true;
        const float k = std::min(r.side / r.half_width, 1.0f);
        r.deck = round_to_i32(top - 1.0f - 2.2f * (1.0f - k * k));
    }
    r.rim = top + 6.4f * smooth01((db - 3.0f) * 0.25f) * (vn(f, 0x4f04, x / 40.0f, z / 40.0f) - 0.5f);
    r.floor = 6.0f + 2.0f * unit(F.hash, 34) + 1.5f * vn(f, 0x4f05, x / 19.0f, z / 19.0f);
    return r;
}

}  // namespace mf::world
