#include "world/hell/hell.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/num.h"
#include "world/core/noise.h"
#include "world/core/seeded_cell.h"
#include "world/core/terrain_hash.h"
#include "world/hell/hell_land.h"
#include "world/hell/hell_relief.h"

namespace mf::world {
namespace {

using base::floor_div;
using base::floor_to;
using base::saturating_cast;

float dist2d(float ax, float az, float bx, float bz) {
    return std::sqrt((ax - bx) * (ax - bx) + (az - bz) * (az - bz));
}

int32_t trunc_i32(float v) {
    return saturating_cast<int32_t>(v);
}

// The noise fallback of a relief factor.
float relief_noise(uint64_t s1, uint64_t s2, float x, float z) {
    const float n1 = value_noise(s1, 0.004f * x, 0.004f * z);
    const float n2 = value_noise(s2, 0.011f * x, 0.011f * z);
    const float r = 1.0f - std::fabs(2.0f * n2 - 1.0f);
    return std::clamp(0.45f * r * r + 0.55f * n1, 0.0f, 1.0f);
}

// A pillar of the 104 m grid, shared by the base column and the rock spans.
struct Pillar {
    bool present = false;
    float x = 0.0f;
    float z = 0.0f;
    float radius = 0.0f;
};

Pillar pillar_of(uint64_t seed, int32_t i, int32_t j) {
    const uint64_t h = hash2(seed, i, j, 0xD809A1F684948C85ull);
    if (unit_float(h) > 0.5f) return {};
    const float r = 9.0f * unit(h, 11) + (unit(h, 33) < 0.12f ? 19.0f : 5.0f);
    return {true, (static_cast<float>(i) + 0.2f + 0.6f * unit(h, 23)) * 104.0f,
            (static_cast<float>(j) + 0.2f + 0.6f * rotated_unit_float(h, 41)) * 104.0f, r};
}

// Calls visit(i, j, pillar) for each present pillar of the 3 × 3 pillar cells around (fx, fz), row
// by row.
template <class Visit>
void visit_pillars_near(uint64_t seed, float fx, float fz, Visit&& visit) {
    const int32_t ci = floor_to<int32_t>(fx / 104.0f);
    const int32_t cj = floor_to<int32_t>(fz / 104.0f);
    for (int32_t j = cj - 1; j <= cj + 1; ++j) {
        for (int32_t i = ci - 1; i <= ci + 1; ++i) {
            const Pillar p = pillar_of(seed, i, j);
            if (p.present) visit(i, j, p);
        }
    }
}

// ---- Per-thread caches of cell verdicts ----

struct CellSlot {
    uint64_t seed = 0;
    int32_t cx = 0;
    int32_t cz = 0;
    HellCell cell{2, 0, 0, 0};  // found 2: vacant
};

struct HellLake {
    int32_t valid = 2;  // 2: vacant
    int32_t level = 0;
};

struct LakeSlot {
    uint64_t seed = 0;
    int32_t i = 0;
    int32_t j = 0;
    HellLake lake;
};

HellCell compute_cell(uint64_t seed, int32_t cx, int32_t cz) {
    const uint64_t h = hash2(seed, cx, cz, 0x74E1FDEB79DF825Full);
    const int32_t x0 = 352 * cx + trunc_i32(256.0f * unit_float(h)) + 48;
    const int32_t z0 = 352 * cz + trunc_i32(256.0f * unit(h, 21)) + 48;
    constexpr int32_t kOffsets[9][2] = {{0, 0},   {24, 0},    {0, 24},   {-24, 0}, {0, -24},
                                        {24, 24}, {-24, -24}, {24, -24}, {-24, 24}};
    for (const auto& [dx, dz] : kOffsets) {
        const int32_t px = x0 + dx;
        const int32_t pz = z0 + dz;
        const HellColumnBase b = hell_column_base(seed, px, pz);
        if (b.solid || b.floor < -9 || b.floor > 224 || b.ceiling - b.floor < 16) continue;
        if (hell_column_base(seed, px + 8, pz).solid || hell_column_base(seed, px - 8, pz).solid ||
            hell_column_base(seed, px, pz + 8).solid || hell_column_base(seed, px, pz - 8).solid)
            continue;
        return {1, px, b.floor, pz};
    }
    return {0, 0, 0, 0};
}

HellLake compute_lake(uint64_t seed, float cx, float cz, float r) {
    const int32_t ic = trunc_i32(cx);
    const int32_t jc = trunc_i32(cz);
    HellColumnBase b = hell_column_base(seed, ic, jc);
    if (b.solid) return {0, 0};
    int32_t m = b.floor;
    for (int k = 1; k <= 8; ++k) {
        const float theta = static_cast<float>(k) * base::kQuarterPi;
        b = hell_column_base(seed, trunc_i32(cx + 0.92f * r * std::cos(theta)),
                             trunc_i32(cz + 0.92f * r * std::sin(theta)));
        if (b.solid) return {0, 0};
        m = std::min(m, b.floor);
    }
    if (m < -8 || m > 209) return {0, 0};
    const HellCell c = hell_cell(seed, floor_div(ic, 352), floor_div(jc, 352));
    if (c.found == 1 && dist2d(static_cast<float>(c.x), static_cast<float>(c.z), cx, cz) < r + 14.0f)
        return {0, 0};
    return {1, m - 1};
}

HellLake lake_of(uint64_t seed, int32_t i, int32_t j, float cx, float cz, float r) {
    thread_local std::array<LakeSlot, 64> cache{};
    LakeSlot& e = cache[hash2(0, i, j, 0x4E6C2DFA4F91DEB7ull) & 63];
    if (e.lake.valid != 2 && e.seed == seed && e.i == i && e.j == j) return e.lake;
    const HellLake lake = compute_lake(seed, cx, cz, r);
    e = LakeSlot{seed, i, j, lake};
    return lake;
}

struct Band {
    int32_t bottom = 0;
    int32_t top = 0;
};

// Bridges and ledges of the pillars around the point; the band with the greatest top.
std::optional<Band> pillar_band(uint64_t seed, float fx, float fz) {
    const float n = value_noise(seed ^ 0xB21Eull, 0.17f * fx, 0.17f * fz);
    const float w_b = 1.4f * (n - 0.5f);
    const float w_t = 1.2f * (n - 0.5f);
    std::optional<Band> kept;
    auto offer = [&](float bottom, float top) {
        const Band b{round_to_i32(bottom), round_to_i32(top)};
        if (b.top - b.bottom < 2) return;
        if (!kept || b.top > kept->top) kept = b;
    };
    visit_pillars_near(seed, fx, fz, [&](int32_t i, int32_t j, const Pillar& p0) {
        for (int32_t k = 0; k < 2; ++k) {
            const uint64_t hb = hash2(seed, 2 * i + k, j, 0x61A715F2B91B6B2Bull);
            if (unit_float(hb) > 0.62f) continue;
            const Pillar p1 = k == 0 ? pillar_of(seed, i + 1, j) : pillar_of(seed, i, j + 1);
            if (!p1.present) continue;
            const float ex = p1.x - p0.x;
            const float ez = p1.z - p0.z;
            const float s =
                std::clamp(((fx - p0.x) * ex + (fz - p0.z) * ez) / (ex * ex + ez * ez), 0.0f, 1.0f);
            const float dist = dist2d(fx, fz, p0.x + s * ex, p0.z + s * ez);
            const float h = 2.6f + 2.6f * unit(hb, 27) + w_b;
            if (dist > h) continue;
            const float q = dist / h;
            const float a = 2.0f * s - 1.0f;
            // Bridges arch 3 levels at mid-span and thicken towards the pillars.
            const float deck =
                3.0f * (1.0f - a * a) + 12.0f + 46.0f * unit(hb, 11) - (q > 0.8f ? 1.0f : 0.0f);
            const float thickness = std::max(1.5f, (1.0f - 0.55f * q * q) * (6.0f * a * a + 2.2f) + w_t);
            offer(deck - thickness, deck);
        }
        const float len = dist2d(fx, fz, p0.x, p0.z);
        const float g = len - p0.radius;
        if (g < -1.0f) return;
        const float dx = len == 0.0f ? 0.0f : (fx - p0.x) / len;
        const float dz = len == 0.0f ? 0.0f : (fz - p0.z) / len;
        for (int32_t a = 0; a < 2; ++a) {
            const uint64_t ha = hash3(seed, i, 11 + a, j, 0x1ED9Eull);
            if (unit_float(ha) > 0.7f) continue;
            const float reach = 3.0f + 6.0f * unit(ha, 17);
            if (g >= reach) continue;
            // Each ledge runs round its pillar with gaps.
            if (value_noise(seed ^ 0x1ED9Full ^ static_cast<uint64_t>(a),
                            9.0f * static_cast<float>(a) + 2.6f * dx, 17.0f + 2.6f * dz) < 0.42f)
                continue;
            const float y = 10.0f + 48.0f * unit(ha, 35);
            const float thickness = 1.5f + 3.5f * (1.0f - std::clamp(g / reach, 0.0f, 1.0f));
            offer(y - thickness, y);
        }
    });
    return kept;
}

}  // namespace

HellColumnBase hell_column_base(uint64_t seed, int32_t x, int32_t z) {
    const auto fx = static_cast<float>(x);
    const auto fz = static_cast<float>(z);
    const auto [region, rh] = hell_relief_height(seed, fx, fz);

    const std::optional<float> relief = hell_floor_relief(seed, fx, fz);
    const float t = relief ? *relief : relief_noise(seed ^ 0x3A11ull, seed ^ 0x3A12ull, fx, fz);
    const float tl = region == HellRegion::CrystalWastes ? 0.74f * t + 0.26f : t;
    float f = rh + (40.0f * tl - 24.0f) +
              2.6f * (value_noise(seed ^ 0x5D01ull, 0.08f * fx, 0.08f * fz) - 0.5f) +
              1.2f * (value_noise(seed ^ 0x5D02ull, 0.27f * fx, 0.27f * fz) - 0.5f);

    if (region == HellRegion::BasaltTerraces) {
        // Each basalt cell stands one level below, at or above an even height.
        const int32_t bi = floor_to<int32_t>(fx / 2.6f);
        const int32_t bj = floor_to<int32_t>(fz / 2.6f);
        uint64_t nearest = 0;
        float best = 0.0f;
        bool any = false;
        for (int32_t j = bj - 1; j <= bj + 1; ++j) {
            for (int32_t i = bi - 1; i <= bi + 1; ++i) {
                const uint64_t h = hash2(seed, i, j, 0xBA5Aull);
                const float px = (static_cast<float>(i) + unit_float(h)) * 2.6f;
                const float pz = (static_cast<float>(j) + unit(h, 17)) * 2.6f;
                const float d2 = (px - fx) * (px - fx) + (pz - fz) * (pz - fz);
                if (!any || d2 < best) {
                    any = true;
                    best = d2;
                    nearest = h;
                }
            }
        }
        f = 2.0f * std::round(f / 2.0f) + static_cast<float>(nearest % 3) - 1.0f;
    }

    // The roof pattern is turned a quarter turn, shrunk and shifted against the floor's.
    const float ru = 0.9f * fz + 1711.0f;
    const float rv = 1711.0f - 0.9f * fx;
    const std::optional<float> roof = hell_ceiling_relief(seed, ru, rv);
    const float c = roof ? *roof : relief_noise(seed ^ 0x3A18ull, seed ^ 0x3A1Bull, ru, rv);

    float s = 0.0f;
    const int32_t si = floor_to<int32_t>(fx / 9.0f);
    const int32_t sj = floor_to<int32_t>(fz / 9.0f);
    for (int32_t j = sj - 1; j <= sj + 1; ++j) {
        for (int32_t i = si - 1; i <= si + 1; ++i) {
            const uint64_t h = hash2(seed, i, j, 0xEB4489EEEEB5194Aull);
            if (unit_float(h) > 0.3f) continue;
            const float r = 1.6f + 2.2f * rotated_unit_float(h, 47);
            const float d = dist2d(fx, fz, (static_cast<float>(i) + unit(h, 27)) * 9.0f,
                                   (static_cast<float>(j) + unit(h, 9)) * 9.0f);
            if (d >= r) continue;
            const float q = rotated_unit_float(h, 53);
            s = std::max(s, std::pow(1.0f - d / r, 1.4f) * (9.0f * q * q + 3.0f));
        }
    }
    float g = 252.0f - 14.0f * c -
              86.0f * c * (0.5f + 0.5f * value_noise(seed ^ 0x5D04ull, 0.006f * fx, 0.006f * fz)) -
              2.5f * value_noise(seed ^ 0x5D03ull, 0.05f * fx, 0.05f * fz) - s;

    f = shape_hell_floor(seed, fx, fz, t, f, g);

    bool solid = region == HellRegion::CrystalWastes && t > 0.9f;
    const float w_n = 1.6f * (value_noise(seed ^ 0x9112ull, 0.21f * fx, 0.21f * fz) - 0.5f);
    visit_pillars_near(seed, fx, fz, [&](int32_t, int32_t, const Pillar& p) {
        const float e = dist2d(fx, fz, p.x, p.z) + w_n;
        if (e < p.radius) {
            solid = true;
            return;
        }
        // Skirts flare the pillar into floor and roof, each from the gap the previous left.
        const float w = std::min(1.5f * p.radius, 22.0f);
        if (e < p.radius + w) {
            const float k = 0.3f * std::pow(1.0f - (e - p.radius) / w, 2.2f);
            const float a = (g - f) * k;
            f += a;
            g -= a;
        }
    });

    const int32_t floor = std::clamp(round_to_i32(f), -25, 214);
    const int32_t o = round_to_i32(g);
    const int32_t ceiling = std::min(solid ? o : std::max(o, floor + 40), 254);
    return {solid ? floor : hell_floor_spires(seed, fx, fz, floor, ceiling), ceiling, region, solid};
}

std::optional<HellLavafall> hell_lavafall(uint64_t seed, int32_t i, int32_t j) {
    const uint64_t h = hash2(seed, i, j, 0xFE7F71E758CDFA26ull);
    if (unit_float(h) >= 0.5f) return std::nullopt;
    return HellLavafall{(static_cast<float>(i) + 0.2f + 0.6f * unit(h, 29)) * 44.0f,
                        (static_cast<float>(j) + 0.2f + 0.6f * rotated_unit_float(h, 43)) * 44.0f,
                        1.1f + 1.4f * unit(h, 13)};
}

HellCell hell_cell(uint64_t seed, int32_t cx, int32_t cz) {
    thread_local std::array<CellSlot, 64> cache{};
    CellSlot& e = cache[hash2(0, cx, cz, 0x899D73FC350B82B8ull) & 63];
    if (e.cell.found != 2 && e.seed == seed && e.cx == cx && e.cz == cz) return e.cell;
    const HellCell cell = compute_cell(seed, cx, cz);
    e = CellSlot{seed, cx, cz, cell};
    return cell;
}

std::optional<std::pair<int32_t, int32_t>> hell_land_span(uint64_t seed, const HellLandMass& mass, float fx,
                                                          float fz) {
    const float w = 3.5f * (value_noise(seed ^ mass.key ^ 0x15A2ull, 0.09f * fx, 0.09f * fz) - 0.5f);
    const float e = dist2d(fx, fz, mass.centre_x, mass.centre_z) + w;
    if (e >= mass.radius) return std::nullopt;
    const float l = 1.0f - e / mass.radius;
    // An inverted cone under a gently domed top.
    const int32_t top =
        mass.height + round_to_i32(2.5f * l * value_noise(seed ^ 0x15A3ull, 0.11f * fx, 0.11f * fz) +
                                   (l < 0.12f ? -1.0f : 0.0f));
    const int32_t bottom =
        round_to_i32(static_cast<float>(mass.height) -
                     (1.15f * mass.radius * std::pow(l, 1.4f) + 2.0f) *
                         (0.75f + 0.5f * value_noise(seed ^ 0x15A4ull, 0.3f * fx, 0.3f * fz)));
    if (top - bottom < 2) return std::nullopt;
    return std::pair{bottom, top};
}

HellColumn hell_column(uint64_t seed, int32_t x, int32_t z) {
    const auto fx = static_cast<float>(x);
    const auto fz = static_cast<float>(z);
    const HellColumnBase b = hell_column_base(seed, x, z);
    HellColumn c;
    c.floor = b.floor;
    c.ceiling = b.ceiling;
    c.region = b.region;

    // The arrival platform wins even over a solid base column.
    const int32_t mx = base::floor_mod(x, 352);
    const int32_t mz = base::floor_mod(z, 352);
    if (mx >= 12 && mx <= 339 && mz >= 12 && mz <= 339) {
        const HellCell cell = hell_cell(seed, floor_div(x, 352), floor_div(z, 352));
        if (cell.found == 1 &&
            dist2d(fx, fz, static_cast<float>(cell.x), static_cast<float>(cell.z)) <= 10.0f) {
            c.floor = cell.floor;
            c.ceiling = std::min(std::max(b.ceiling, cell.floor + 16), 254);
            c.platform = true;
            return c;
        }
    }
    if (b.solid) {
        c.solid = true;
        return c;
    }

    bool lakes = true;
    const std::optional<HellLavafall> fall =
        hell_lavafall(seed, floor_to<int32_t>(fx / 44.0f), floor_to<int32_t>(fz / 44.0f));
    if (fall) {
        const float d = dist2d(fx, fz, fall->x, fall->z);
        if (d < 5.0f) {
            const HellColumnBase s = hell_column_base(seed, trunc_i32(fall->x), trunc_i32(fall->z));
            if (!s.solid && s.ceiling - s.floor >= 21) {
                if (d < fall->radius) {
                    c.floor = std::min(s.floor - 2, b.floor);
                    c.lava_column = true;
                    return c;
                }
                // The pool at the fall's foot.
                if (s.floor >= -11 && b.floor >= s.floor - 1) {
                    c.floor = s.floor - 2 - (d < 3.0f ? 1 : 0);
                    c.lava_level = s.floor - 1;
                }
                lakes = false;
            }
        }
    }
    if (lakes && b.floor >= -10) {
        bool in_lake = false;
        const int32_t i = floor_to<int32_t>(fx / 150.0f);
        const int32_t j = floor_to<int32_t>(fz / 150.0f);
        const uint64_t h = hash2(seed, i, j, 0x9B57CDDBF7F09067ull);
        if (unit_float(h) < 0.6f) {
            const float lx = (static_cast<float>(i) + 0.25f + 0.5f * unit(h, 31)) * 150.0f;
            const float lz = (static_cast<float>(j) + 0.25f + 0.5f * unit(h, 3)) * 150.0f;
            const float r = 16.0f + 24.0f * rotated_unit_float(h, 51);
            const float e = dist2d(fx, fz, lx, lz) +
                            5.0f * (value_noise(seed ^ 0x1A4Full, 0.06f * fx, 0.06f * fz) - 0.5f);
            if (e < r) {
                const HellLake lake = lake_of(seed, i, j, lx, lz, r);
                if (lake.valid == 1) {
                    in_lake = true;
                    if (e > 0.84f * r) {
                        c.floor = std::max(c.floor, lake.level + 1);
                    } else if (c.floor <= lake.level + 3) {
                        const int32_t k = round_to_i32((1.0f - e / (0.84f * r)) * 4.0f + 1.0f);
                        c.lava_level = lake.level;
                        c.floor = std::min(lake.level - k, c.floor);
                    }
                }
            }
        }
        if (!in_lake) {
            const int32_t pi = floor_to<int32_t>(fx / 26.0f);
            const int32_t pj = floor_to<int32_t>(fz / 26.0f);
            const uint64_t hp = hash2(seed, pi, pj, 0x11BA59DFC2E42182ull);
            const bool wet = b.region == HellRegion::LavaSea || b.region == HellRegion::BasaltTerraces;
            if (unit_float(hp) < (wet ? 0.55f : 0.38f)) {
                const float px = (static_cast<float>(pi) + 0.2f + 0.6f * unit(hp, 31)) * 26.0f;
                const float pz = (static_cast<float>(pj) + 0.2f + 0.6f * unit(hp, 3)) * 26.0f;
                const float r = 2.2f + 5.3f * rotated_unit_float(hp, 51);
                const float e = dist2d(fx, fz, px, pz) +
                                0.9f * (value_noise(seed ^ 0x9002ull, 0.4f * fx, 0.4f * fz) - 0.5f);
                if (e < r) {
                    const HellColumnBase s = hell_column_base(seed, trunc_i32(px), trunc_i32(pz));
                    if (s.floor >= -10 && c.floor >= s.floor - 1 && c.floor <= s.floor + 2) {
                        c.floor = s.floor - 2 - (e < 0.55f * r ? 1 : 0);
                        c.lava_level = s.floor - 1;
                    }
                }
            }
        }
    }

    if (c.floor < c.ceiling) {
        const int32_t m = std::max(c.floor, c.lava_level);
        const std::optional<Band> band = pillar_band(seed, fx, fz);
        if (band && m + 4 < band->bottom && band->top < c.ceiling - 4) {
            c.has_span = 1;
            c.span_bottom = band->bottom;
            c.span_top = band->top;
        } else {
            const HellLandMass mass = hell_land_mass(seed, floor_div(x, 88), floor_div(z, 88), 254);
            if (mass.present == 1) {
                if (const auto span = hell_land_span(seed, mass, fx, fz);
                    span && span->first > m + 2 && span->second < c.ceiling - 4) {
                    c.has_span = 1;
                    c.span_bottom = span->first;
                    c.span_top = span->second;
                }
            }
        }
    }
    return c;
}

}  // namespace mf::world
