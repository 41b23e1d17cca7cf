// Island columns: one position, then its neighbours, then the last edits.
#include "world/water/island_column.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>

#include "base/num.h"
#include "world/climate/ext_biomes.h"
#include "world/climate/island_climate.h"
#include "world/climate/islands.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"
#include "world/core/thread_modes.h"
#include "world/relief/extreme_relief.h"
#include "world/relief/extreme_relief_weight.h"
#include "world/relief/relief_height.h"
#include "world/water/coast.h"
#include "world/water/crevasse.h"
#include "world/water/forest_density.h"
#include "world/water/island_landmarks.h"
#include "world/water/island_water.h"
#include "world/water/rivers.h"
#include "world/water/sea.h"

namespace mf::world {
namespace {

using BK = BiomeKind;

float T(uint64_t h) {
    return unit(h, 40);
}

// Neighbouring columns mostly read one lattice cell of each octave, so each salt keeps on its
// thread the cell it last read. Salts that share a slot only cost each other a lookup.
thread_local std::array<ValueNoiseCell, 128> t_column_cells;

ValueNoiseCell& column_cell(uint64_t salt) {
    return t_column_cells[(salt * 0x9E3779B97F4A7C15ull) >> 57];
}

// noise(salt, s) at a point: value noise of seed ^ salt at the point divided by s.
float nd(uint64_t seed, uint64_t salt, float s, float x, float z) {
    return column_cell(salt).sample(seed ^ salt, x / s, z / s);
}
// noise(salt, ×k) at a point: value noise at the point times k.
float nm(uint64_t seed, uint64_t salt, float k, float x, float z) {
    return column_cell(salt).sample(seed ^ salt, k * x, k * z);
}

// What crevasse carving reads of the relief code's crevasse at a column.
struct CrevasseCut {
    int32_t kind = 2;  // 2 none, 1 rock bridge, 0 open crevasse
    int32_t bridge_level = 0;
    bool wet = false;
    int32_t water_level = 0;
    bool styled = false;
    float across = 1.0f;
    float depth = 0.0f;
    float core = 0.0f;
    float taper_a = 0.0f, taper_b = 0.0f;
    int32_t floor_level = 0;
    bool snowy = false;
    bool covered = false;
};

CrevasseCut crevasse_cut_at(uint64_t seed, int32_t x, int32_t z, Biome biome) {
    const std::optional<CrevasseSample> s = crevasse_at(seed, x, z, biome);
    CrevasseCut c;
    if (!s) return c;
    c.kind = s->boulder_bridge ? 1 : 0;
    c.bridge_level = s->boulder_top;
    c.wet = s->wet;
    c.water_level = s->water_top;
    // Great crevasses carry ledges and ramps: the styled cut.
    c.styled = s->crevasse.great;
    c.across = s->rel_offset;
    c.depth = s->cut_depth;
    c.core = s->core_fraction;
    c.taper_a = s->ledge_factor;
    c.taper_b = s->ramp_factor;
    c.floor_level = s->floor;
    c.snowy = s->icy_ground;
    c.covered = s->ice_bridge;
    return c;
}

const RegionalProfile& plains_row() {
    return regional_profiles()[8];
}

// The row a blend entry reads its column parameters from.
const RegionalProfile& params_row(Biome b) {
    if (b.kind == BK::Ext) return extended_profiles()[b.ext % kExtBiomeCount];
    if (b.kind == BK::Peaks || b.kind == BK::Valley || b.kind == BK::AlpineMeadow || b.kind == BK::Oasis ||
        static_cast<uint8_t>(b.kind) < static_cast<uint8_t>(BK::Plains))
        return plains_row();
    for (const RegionalProfile& p : regional_profiles())
        if (p.biome.kind == b.kind) return p;
    return plains_row();
}

const RegionalProfile& crags_row() {
    return regional_profiles()[2];
}

// Adds a row's eight column parameters (hills .. salt) with weight w.
void add_row(BiomeParams& p, const RegionalProfile& row, float w) {
    float* sums[8] = {&p.hills, &p.mountains, &p.badlands, &p.crags, &p.swamp, &p.dunes, &p.forest, &p.salt};
    for (size_t i = 0; i < 8; ++i)
        *sums[i] += w * row.w[3 + i];
}

bool one_of(BK k, std::initializer_list<BK> list) {
    return std::find(list.begin(), list.end(), k) != list.end();
}

// One terrace family on height t.
struct Terrace {
    float t;
    float edge;
    bool gap = false;
    int32_t lower = 0, upper = 0;
};
Terrace terrace(uint64_t seed, float t, float w, float p, float r, float xf, float zf) {
    const float base = std::floor(t / p) * p;
    const float f = (t - base) / p;
    const float m = f - (1.0f - r);
    const float c = smooth01((t - 6.0f) / 6.0f) * std::min(w, 1.0f);
    Terrace out;
    out.t = t + c * (base + p * smooth01(m / r) - t);
    out.edge = c * smooth01(m / (0.5f * r));
    if (c > 0.85f && p >= 5.0f && f >= 0.62f - r && nd(seed, 0x11b5, 13.0f, xf, zf) > 0.47f) {
        out.t = base + p;
        out.gap = true;
        out.lower = round_to_i32(base);
        out.upper = round_to_i32(base + p);
    }
    return out;
}

// Surfaces of bare rock and ice carry no soil.
bool rock_surface(Block b) {
    switch (b) {
        case Block::Stone:
        case Block::Basalt:
        case Block::Granite:
        case Block::Andesite:
        case Block::Tuff:
        case Block::Deepslate:
        case Block::MossyStone:
        case Block::PackedIce:
            return true;
        default:
            return false;
    }
}

uint8_t ext_ground_class(uint8_t payload) {
    return extended_biome(payload).surface_class;
}

}  // namespace

BiomeParams island_biome_params(const IslandBlendEntry (&entries)[3], float a, float b) {
    BiomeParams out;
    const float g = smooth01((b - 0.15f) / 0.35f) * smooth01((a - 0.63f) / 0.110000014f);
    const float h = 1.0f - g;
    float largest = -std::numeric_limits<float>::infinity();
    bool any_crags = false;
    for (const IslandBlendEntry& e : entries) {
        if (!(e.weight > 0.0f)) continue;
        const bool crags = e.biome.kind == BK::Crags;
        any_crags = any_crags || crags;
        const float B = crags ? std::max(e.weight, g) : e.weight * h;
        add_row(out, params_row(e.biome), B);
        if (e.biome.kind == BK::Badlands) out.badlands_weight += B;
        if (B > largest) {
            largest = B;
            out.dominant = e.biome;
        }
    }
    if (!any_crags) {
        add_row(out, crags_row(), g);
        if (g > largest) out.dominant = {BK::Crags, 0};
    }
    out.crag_weight = g;
    return out;
}

namespace {

// The column, or with `before_rivers` only the ground handed to the river carver: the column
// then stops there (the carver, its height and the column are not made).
Column column_stages(uint64_t seed, int32_t x, int32_t z, std::optional<GroundBeforeRivers>* before_rivers) {
    const float xf = static_cast<float>(x), zf = static_cast<float>(z);
    const float px = xf / 1.6f, pz = zf / 1.6f;
    const IslandHit hit = island_at(seed, xf, zf);
    const float land = hit.land;
    const float wx = hit.wx, wz = hit.wz;
    const uint64_t jv = mix(seed ^ 0x5bac0001ull);
    const float jx = static_cast<float>(static_cast<int32_t>(jv % 41) - 20);
    const float jz = static_cast<float>(static_cast<int32_t>((jv >> 16) % 41) - 20);
    const float er = extreme_relief_weight(seed, xf, zf, land, jx, jz);
    float R0 = 0.0f, Rf = 0.0f, R8 = 0.0f;
    if (!(land < -0.14f)) {
        const ReliefSample rs = relief_height_at(seed, xf, zf, er);
        R0 = rs.height;
        Rf = rs.rock;
        R8 = rs.slope;
    }
    const float nw = value_noise(seed ^ 0x7a31, wx / 1.6f / 300.0f, wz / 1.6f / 300.0f);

    // The spine: the island's, in scaled world coordinates; off islands a fallback per 640-block cell.
    IslandSpine spine;
    bool home = false;
    if (hit.found) {
        spine = hit.island().spine;
        spine.centre_x -= hit.ox / 1.6f;
        spine.centre_z -= hit.oz / 1.6f;
        home = hit.island().home;
    } else {
        const int32_t cx = base::floor_div<int32_t>(base::floor_to<int32_t>(wx / 1.6f) + 320, 640);
        const int32_t cz = base::floor_div<int32_t>(base::floor_to<int32_t>(wz / 1.6f) + 320, 640);
        const uint64_t f = hash2(seed, cx, cz, 0xb7a3ull);
        const float a = T(f) * base::kTwoPi;
        spine = {static_cast<float>(cx) * 640.0f + 72.0f * (unit(f, 24) - 0.5f),
                 static_cast<float>(cz) * 640.0f + 72.0f * (unit(f, 1) - 0.5f),
                 std::cos(a),
                 std::sin(a),
                 201.0f + 43.0f * unit(f, 31),
                 130.0f + 61.0f * unit(f, 13),
                 f};
    }
    const IslandBlend blend = island_blend(seed, hit);
    const float w_land = 0.9f * smooth01(land / (0.35f + 0.6f * nw));
    const ClimateSample climate = climate_at(seed, blend, xf, zf);
    const float Tc = climate.temperature;
    float a = climate.relief;
    {
        const float r = 0.7f * R8 * smooth01((w_land - 0.3f) / 0.39999998f);
        if (r > a) a = r;
    }
    const float b = std::max(smooth01(land / 0.33f), 0.0f);
    const BiomeParams prm = island_biome_params(blend.entries, a, b);
    const float np = nm(seed, 0x3a56, 0.063f, xf, zf);
    const int8_t variation =
        static_cast<int8_t>(std::clamp(round_to_i32(16.0f * (nm(seed, 0x9d31, 0.00625f, xf, zf) - 0.5f) +
                                                    4.0f * (nm(seed, 0x9d32, 0.027027028f, xf, zf) - 0.5f)),
                                       -128, 127));
    const bool cold = Tc < 0.2f;

    Column c;
    c.strata_offset = variation;
    c.has_water = true;
    if (land < -0.14f) {
        const SeaFloor sea = island_sea_floor(seed, xf, zf, land, cold);
        const Block block = sea.block;
        c.height = round_to_i32(sea.floor);
        c.soil_depth = 4;
        c.biome = {BK::Ocean, 0};
        c.water_level = kSeaLevel;
        c.terrain_class = 0;
        c.surface = block;
        return c;
    }

    float base_h = 3.0f;
    if (land < 0.0f) {
        const float h = island_sea_floor(seed, xf, zf, std::min(land, -0.14f), cold).floor;
        base_h = h + (3.0f - h) * smooth01((land + 0.14f) / 0.14f);
    }
    const float sdx = px - spine.centre_x, sdz = pz - spine.centre_z;
    const float along = spine.dir_x * sdx + spine.dir_z * sdz;
    const float perp = spine.dir_x * sdz - spine.dir_z * sdx;
    const float Lp = spine.long_half, Sp = spine.short_half;
    const float u_along = along / Lp;

    const float E = er > 0.0f ? (170.0f * nd(seed, 0x4a9e05, 640.0f, xf, zf) + 180.0f) * smooth01(er) : 0.0f;
    const float rm = smooth01((nm(seed, 0x8ac7, 0.014f, px, pz) - 0.6f) * 4.0f);
    const float rn = value_noise(spine.hash ^ 0x89c1, 0.012f * along, 0.0f);
    const float k_perp = (perp + Sp * (0.31f + 0.21f * (rn - 0.5f))) / (0.57f * Sp);
    const float ridge = (1.0f - smooth01((std::fabs(u_along) - 0.29f) / 0.65f)) *
                        (1.0f - smooth01((std::fabs(k_perp) - 0.06f) / 0.94f));
    const float m1 = 1.0f - std::fabs(2.0f * nm(seed, 0x1638, 0.017f, px, pz) - 1.0f);
    const float M = ridge * prm.mountains *
                    (31.0f + 30.0f * m1 * m1 + 19.0f * nm(seed, 0x58a4, 0.009f, px, pz)) * (1.0f + 2.0f * er);
    const float Hs = prm.hills * (16.0f * nm(seed, 0x5073, 0.013f, px, pz) + 4.0f +
                                  8.0f * nm(seed, 0xe842, 0.019375f, xf, zf)) +
                     3.0f * prm.hills * (nm(seed, 0x11a3, 0.07f, xf, zf) - 0.5f) + M;
    const float h1 = base_h + (1.0f - w_land) * b * Hs + R0 * w_land / 0.9f;
    const float h2 = h1 + 9.0f * rm * smooth01((land - 0.015f) / 0.075f) + 4.8f * smooth01(land / 0.11f);
    const float h3 = h2 + E * b;
    const float P1 = 10.0f * std::min(ridge, 1.0f) * b * prm.mountains;
    const float m9 = 1.0f - std::fabs(2.0f * nd(seed, 0x9e11, 36.0f, xf, zf) - 1.0f);
    float t = h3 + (m9 * m9 - 0.35f) * P1 * (1.0f - w_land);

    if (prm.dunes > 0.01f) {
        const float d = 1.0f - std::fabs(2.0f * nd(seed, 0x6d11, 23.0f, xf, zf) - 1.0f);
        t += prm.dunes * b * (3.0f * nd(seed, 0x6d12, 61.0f, xf, zf) + 5.0f * d * d);
    }
    bool mesa_edge = false, crag_edge = false;
    if (prm.badlands > 0.01f) {
        const float J = smooth01(
            (0.8f * nd(seed, 0x3e11, 95.0f, xf, zf) + 0.2f * nd(seed, 0x3e12, 29.0f, xf, zf) - 0.5f) /
            0.045000017f);
        t += (1.0f - 0.6f * w_land) * (15.0f * nd(seed, 0x3e13, 230.0f, xf, zf) + 17.0f) * b * prm.badlands *
             J;
        mesa_edge = (1.0f - J) * J * 4.0f > 0.5f;
    }
    if (prm.crags > 0.01f) {
        const float J = smooth01(
            (0.75f * nd(seed, 0x5ca1, 150.0f, xf, zf) + 0.25f * nd(seed, 0x5ca2, 43.0f, xf, zf) - 0.47f) /
            0.059999973f);
        t += (1.0f - 0.6f * w_land) * (18.0f * nd(seed, 0x5ca3, 300.0f, xf, zf) + 22.0f) * b * prm.crags * J;
        crag_edge = (1.0f - J) * J * 4.0f > 0.45f;
    }
    if (prm.swamp > 0.01f) {
        const float target = 3.3f + 2.4f * (nd(seed, 0x51a3, 14.0f, xf, zf) - 0.55f) +
                             1.2f * (nd(seed, 0x51a4, 41.0f, xf, zf) - 0.5f);
        const float Rr =
            clamp01(smooth01((land - 0.05f) / 0.15f) * (1.0f - smooth01((t - 12.0f) / 15.0f)) * prm.swamp);
        t += (target - t) * Rr;
    }
    if (prm.salt > 0.01f) {
        const float K = clamp01(smooth01((land - 0.05f) / 0.35f) * prm.salt);
        t += (0.8f * nd(seed, 0x5a17, 53.0f, xf, zf) + 4.6f - t) * K;
    }
    const BK dom = prm.dominant.kind;
    float oasis = 0.0f;
    if (one_of(dom, {BK::Desert, BK::Savanna, BK::DuneSea}) && land > 0.6f && t < 25.0f) {
        const int32_t ix = base::floor_to<int32_t>(xf / 480.0f), iz = base::floor_to<int32_t>(zf / 480.0f);
        const uint64_t k = hash2(seed, ix, iz, 0xa515000ull);
        if (!(T(k) > 0.45f)) {
            const float ocx = 480.0f * (static_cast<float>(ix) + 0.2f + 0.6f * unit(k, 27));
            const float ocz = 480.0f * (static_cast<float>(iz) + 0.2f + 0.6f * unit(k, 11));
            const float ddx = xf - ocx, ddz = zf - ocz;
            const float L = std::sqrt(ddx * ddx + ddz * ddz) + 6.0f * (nd(seed, 0xa52, 11.0f, xf, zf) - 0.5f);
            const float Q = 16.0f + 18.0f * T(std::rotl(k, 41));
            oasis = 1.0f - smooth01((L - Q) / (2.4f * Q - Q));
            if (oasis > 0.0f) {
                const float s = t + (std::min(t, 5.0f) - t) * 0.85f * oasis;
                const float W = 1.0f - smooth01((L - 0.55f * Q) / (Q - 0.55f * Q));
                t = s + (1.2f - s) * W;
            }
        }
    }
    float lagoon = 0.0f;
    if (hit.found) {
        const Island& I = hit.island();
        const float mh = std::min(I.half_x, I.half_z);
        if (I.kind == IslandKind::Islet && dom == BK::Tropical && mh >= 140.0f && (I.hash & 3) != 0) {
            const float ldx = wx - I.centre_x, ldz = wz - I.centre_z;
            lagoon = 1.0f - smooth01((std::sqrt(ldx * ldx + ldz * ldz) / mh - 0.26f) / 0.20000002f);
            if (lagoon > 0.0f) t = t + (0.5999999f - t) * lagoon;
        }
    }
    const float t0 = t;
    if (t > 62.0f) t = 62.0f + (t - 62.0f) / ((t - 62.0f) / 44.0f + 1.0f);
    if (er > 0.0f) {
        const float cc = t0 > 420.0f ? 420.0f + (t0 - 420.0f) / ((t0 - 420.0f) / 260.0f + 1.0f) : t0;
        t = t + smooth01(std::min(er / 0.35f, 1.0f)) * (cc - t);
    }

    // Terraces: the badlands family first, then the crags family on its result.
    const float g = prm.crag_weight;
    float e_t = 0.0f;
    Terrace gap_candidate{};
    if (t > 6.0f) {
        float edge = 0.0f;
        if (prm.badlands_weight >= 0.01f) {
            const Terrace tb = terrace(seed, t, prm.badlands_weight, 4.0f, 0.24f, xf, zf);
            t = tb.t;
            edge = tb.edge;
        }
        if (g >= 0.01f) {
            const Terrace tc = terrace(seed, t, g, 6.0f, 0.2f, xf, zf);
            t = tc.t;
            edge = std::max(edge, tc.edge);
            if (tc.gap) gap_candidate = tc;
        }
        e_t = edge;
    }
    const float t_terr = t;

    // The home island's stream with its two side branches.
    float lateral = std::numeric_limits<float>::max(), weight = 0.0f;
    const float tsum = clamp01(prm.badlands_weight + g);
    float bank = 0.0f;
    if (home) {
        const float y0 = island_layout_noise(spine, along);
        const float c0 = clamp01((u_along + 0.65f) / 1.45f), c1 = clamp01((u_along + 0.73f) / 0.33f);
        const float width = 2.6f + 4.0f * smooth01(c0) + 1.7f * nm(seed, 0x6a17, 0.015f, px, pz);
        lateral = std::fabs(perp - y0) - width;
        weight = smooth01(c1);
        const struct {
            float a;
            uint64_t salt;
            float sign;
        } branches[2] = {{-0.05f * Lp - along, 0x83a1, -1.0f}, {0.45f * Lp - along, 0x9714, 1.0f}};
        for (const auto& br : branches) {
            const float ba = br.a;
            if (!(ba >= 0.0f && ba < 135.0f)) continue;
            const float n = value_noise(spine.hash ^ br.salt, 0.018f * ba, 0.0f);
            const float y = y0 + br.sign * ((n - 0.5f) * ba * 0.18f + 0.0015f * ba * ba + 0.41f * ba);
            const float lat = std::fabs(perp - y) - (2.0f + 2.2f * (1.0f - ba / 135.0f));
            if (lat < lateral) {
                lateral = lat;
                weight = 1.0f - smooth01((ba - 94.0f) / 41.0f);
            }
        }
        bank = (1.0f - smooth01((lateral + 1.4f) / ((1.0f - 0.6f * tsum) * 35.0f + 1.4f))) * weight;
        const float d =
            6.4f * smooth01((lateral + 3.0f) / 7.0f) - 0.5999999f - 1.8f * nm(seed, 0xb87, 0.044f, px, pz);
        t = t_terr + (std::min(t_terr, d) - t_terr) * bank;
    }

    // Creek gullies.
    float cw = 0.0f;
    {
        const float pL = smooth01((nm(seed, 0x7a71, 0.0019230769f, xf, zf) - 0.6f) / 0.07999998f);
        cw = std::max(smooth01((land - 0.25f) * 4.0f), 0.0f) * pL * (1.0f - prm.swamp);
        if (cw > 0.01f) {
            cw *=
                1.0f - smooth01((std::fabs(nm(seed, 0x7a72, 0.006666667f, xf, zf) - 0.5f) - 0.009f) / 0.01f);
            const float target = 5.0f * nm(seed, 0x7a73, 0.016666668f, xf, zf) + 4.0f;
            if (t > target + 4.0f) t += (target - t) * cw;
        } else {
            cw = 0.0f;
        }
    }

    // Extreme-relief landmark.
    if (const ExtremeFeature* F = landmark_at(seed, xf, zf)) {
        const float nf = value_noise(seed ^ F->hash ^ 0xed6e, xf / 37.0f, zf / 37.0f);
        const float ddx = xf - F->centre_x, ddz = zf - F->centre_z;
        const float Pw =
            1.0f - smooth01(((nf - 0.5f) * 0.16f + std::sqrt(ddx * ddx + ddz * ddz) / F->radius - 0.8f) /
                            0.19999999f);
        if (Pw > 0.0f) t = t + Pw * (std::min(landmark_height(seed, *F, xf, zf, t), 759.0f) - t);
    }
    const float t_before_rivers = t;

    if (before_rivers != nullptr) {
        *before_rivers = GroundBeforeRivers{t, land};
        return c;
    }
    const RiverColumn river = carve_river_column(seed, xf, zf, hit, t, tsum);
    const float hr = river.height;
    const int32_t lv = river.water_level;
    const float bv = river.bank_wetness;
    const int32_t height = std::clamp(round_to_i32(hr), -58, 760);
    const int32_t sl =
        base::saturating_cast<int32_t>(std::clamp(61.0f - 34.0f * (Tc - 0.5f), 40.0f, 78.0f) -
                                       10.0f * R8 * w_land + 240.0f * smooth01(std::min(er / 0.6f, 1.0f)));

    bool arid = one_of(dom, {BK::Desert, BK::Badlands, BK::SaltFlats, BK::DuneSea});
    bool wet = one_of(dom, {BK::Swamp, BK::Mangrove});
    if (dom == BK::Ext) {
        const ExtendedBiome& rec = extended_biome(prm.dominant.ext);
        arid = rec.island_flag_a != 0;
        wet = rec.island_flag_b != 0;
    }

    // Column biome: the first rule that matches.
    Biome biome{BK::Ocean, 0};
    if (land < 0.015f && height < 3) {
        biome = {BK::Ocean, 0};
    } else if (oasis > 0.15f && bank < 0.3f) {
        biome = {BK::Oasis, 0};
    } else if (lagoon > 0.05f) {
        biome = {BK::Tropical, 0};
    } else if ((river.wet != 0 && height < (lv < 5 ? 4 : lv)) ||
               (lateral < 3.0f && weight > 0.72f && height < 5)) {
        biome = {BK::River, 0};
    } else if (height < 2 && !wet) {
        biome = {BK::Ocean, 0};
    } else if (dom != BK::Tropical && !wet && height < 6 && land < 0.17f) {
        biome = {BK::Beach, 0};
    } else if (height < sl || arid) {
        if (height >= sl - 12 && one_of(dom, {BK::Plains, BK::Forest, BK::Taiga, BK::Autumn, BK::Crags,
                                              BK::Cherry, BK::BirchGrove, BK::Steppe})) {
            biome = {BK::AlpineMeadow, 0};
        } else if (std::max(bv, bank) > 0.45f && height <= lv + 14 &&
                   one_of(dom, {BK::Plains, BK::Forest, BK::Autumn})) {
            biome = {BK::Valley, 0};
        } else {
            biome = prm.dominant;
        }
    } else {
        biome = {BK::Peaks, 0};
    }
    const BK bk = biome.kind;

    const bool bare = (prm.badlands > 0.4f && mesa_edge) || cw > 0.35f || w_land * Rf > 1.1f || e_t > 0.5f ||
                      (prm.crags > 0.4f && crag_edge);

    // Surface block.
    const float N = np;
    Block s = Block::Grass;
    if (bk == BK::Ocean) {
        if (N > 0.71f && height >= -6)
            s = cold ? Block::Gravel : Block::CoralStone;
        else
            s = (cold && N > 0.5f) ? Block::Gravel : Block::Sand;
    } else if (bk == BK::Beach) {
        if (dom == BK::Badlands) {
            s = Block::RedSand;
        } else {
            s = cold ? (N > 0.55f ? Block::Snow : Block::Gravel)
                     : (N > 0.81f ? Block::Salt : (N > 0.71f ? Block::Gravel : Block::Sand));
            if (dom == BK::Ext && extended_biome(prm.dominant.ext).special_block != 255)
                s = static_cast<Block>(extended_biome(prm.dominant.ext).special_block);
        }
    } else if (bk == BK::River) {
        s = dom == BK::Swamp      ? Block::Mud
            : dom == BK::Badlands ? Block::RedSand
            : N > 0.61f           ? Block::Clay
            : N > 0.3f            ? Block::Gravel
                                  : Block::Sand;
    } else if (bare) {
        s = strata_block(seed, biome, variation, height - 1);
    } else if (static_cast<uint8_t>(bk) > static_cast<uint8_t>(BK::Valley)) {
        s = island_surface_block(biome, height, N);
    } else {
        switch (bk) {
            case BK::Plains:
                s = N > 0.84f ? Block::CoarseDirt : Block::Grass;
                break;
            case BK::Forest:
                s = N > 0.7f ? Block::Moss : Block::Grass;
                break;
            case BK::Taiga:
                s = (Tc < 0.17f || (N > 0.3f && height > sl - 8)) ? Block::Snow
                    : N < 0.42f                                   ? Block::Podzol
                    : N > 0.78f                                   ? Block::Moss
                    : N > 0.7f                                    ? Block::CoarseDirt
                                                                  : Block::Grass;
                break;
            case BK::Autumn:
                s = N > 0.64f ? Block::Podzol : Block::Grass;
                break;
            case BK::Swamp:
                if (height > 4)
                    s = N > 0.6f ? Block::Moss : (N < 0.25f ? Block::Mud : Block::Grass);
                else
                    s = N > 0.7f ? Block::Clay : Block::Mud;
                break;
            case BK::Desert:
                s = N > 0.88f ? Block::RedSand : Block::Sand;
                break;
            case BK::Badlands:
                s = height < 20 ? Block::RedSand
                    : N > 0.45f ? Block::CoarseDirt
                    : N <= 0.3f ? Block::RedSand
                                : Block::Grass;
                break;
            case BK::Crags:
                if (N <= 0.5f || height <= sl - 8)
                    s = N > 0.78f   ? Block::Gravel
                        : N > 0.66f ? Block::MossyStone
                        : N > 0.56f ? Block::Andesite
                                    : Block::Grass;
                else
                    s = Block::Snow;
                break;
            case BK::Peaks:
                if (height > sl + static_cast<int32_t>(std::trunc(6.0f * N)))
                    s = e_t > 0.2f ? Block::PackedIce : Block::Snow;
                else
                    s = N > 0.62f ? Block::Gravel : N > 0.4f ? Block::Granite : Block::Stone;
                break;
            case BK::Tundra:
                s = N > 0.82f ? Block::Gravel : N < 0.12f ? Block::CoarseDirt : Block::Snow;
                break;
            case BK::Valley:
                s = (N <= 0.5f || height > 5) ? (N > 0.74f ? Block::Moss : Block::Grass) : Block::Clay;
                break;
            default:
                s = Block::Grass;
                break;
        }
    }
    s = forest_floor_block(seed, x, z, biome, s, N);

    int32_t soil = 4;
    if (bare || rock_surface(s)) {
        soil = 0;
    } else if (bk == BK::Badlands || bk == BK::Crags) {
        soil = 1;
    }

    uint8_t cls = 3;
    switch (bk) {
        case BK::Ocean:
            cls = 0;
            break;
        case BK::Beach:
            cls = 1;
            break;
        case BK::River:
            cls = 2;
            break;
        case BK::Peaks:
        case BK::Tundra:
        case BK::AlpineMeadow:
            cls = 6;
            break;
        case BK::Badlands:
        case BK::Crags:
        case BK::Volcanic:
            cls = 5;
            break;
        case BK::Forest:
        case BK::Taiga:
        case BK::Autumn:
        case BK::Swamp:
        case BK::Jungle:
        case BK::Mangrove:
        case BK::Mushroom:
        case BK::Cherry:
        case BK::BirchGrove:
            cls = height > 39 ? 5 : 4;
            break;
        case BK::Ext: {
            cls = ext_ground_class(biome.ext);
            if ((cls == 3 || cls == 4) && height > 39) cls = 5;
            break;
        }
        default:
            cls = height > 39 ? 5 : 3;
            break;
    }

    c.height = height;
    c.soil_depth = soil;
    if (gap_candidate.gap && hr - t_before_rivers <= 0.5f && t_terr - hr <= 0.5f &&
        height == gap_candidate.upper && gap_candidate.lower >= 4 &&
        gap_candidate.upper - gap_candidate.lower - 2 >= 2) {
        c.gap = {true, static_cast<int16_t>(gap_candidate.lower),
                 static_cast<int16_t>(gap_candidate.upper - 2)};
    }
    c.biome = {bk, bk == BK::Ext ? prm.dominant.ext : uint8_t{0}};
    c.water_level = static_cast<int16_t>(lv);
    c.terrain_class = cls;
    c.surface = s;
    return c;
}

}  // namespace

Column island_column(uint64_t seed, int32_t x, int32_t z) {
    return column_stages(seed, x, z, nullptr);
}

std::optional<GroundBeforeRivers> island_ground_before_rivers(uint64_t seed, int32_t x, int32_t z) {
    std::optional<GroundBeforeRivers> ground;
    (void)column_stages(seed, x, z, &ground);
    return ground;
}

Column carve_crevasse(uint64_t seed, int32_t x, int32_t z, const Column& C) {
    if (thread_mode(ThreadMode::PlainGround)) return C;
    const int32_t h = C.height, wl = C.water_level;
    const CrevasseCut cv = crevasse_cut_at(seed, x, z, C.biome);
    if (cv.kind == 2) return C;
    const bool styled = cv.styled;
    float B = 1.0f;
    if (!(cv.across < cv.core)) {
        if (styled) {
            B = cv.across < 0.78f ? cv.taper_a : cv.taper_b;
        } else {
            const float other = 1.0f - 0.25f * (cv.across - 0.62f) / 0.38f;
            const float m = std::min(cv.taper_a, other);
            B = std::isnan(m) ? cv.taper_a : m;
        }
    }
    const int32_t cut =
        round_to_i32(std::min(cv.depth, static_cast<float>(std::max(h - cv.floor_level, 0))) * B);
    const int32_t d = std::max(h - cut, cv.floor_level);
    const bool water = cv.wet && d < cv.water_level;
    if (h < wl) {
        if (cv.across >= 1.0f || cut <= 2 || !cv.wet || cv.water_level >= wl || d >= cv.water_level) return C;
    } else if (h < (styled ? 4 : 11) || cv.across >= 1.0f || cut <= 2) {
        return C;
    }
    static constexpr int32_t kNear[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    static constexpr int32_t kFar[12][2] = {{2, 0},  {-2, 0},  {0, 2}, {0, -2}, {1, 1}, {1, -1},
                                            {-1, 1}, {-1, -1}, {3, 0}, {-3, 0}, {0, 3}, {0, -3}};
    bool flooded = false, step = false;
    for (const auto& o : kNear) {
        const ColumnSummary n = island_column_summary(seed, x + o[0], z + o[1]);
        if (n.shore || (n.water_level > n.height && !(water && cv.water_level < n.water_level))) return C;
        flooded = flooded || n.water_level > n.height;
        step = step || std::abs(n.height - h) >= 2;
    }
    for (const auto& o : kFar)
        if (island_column_summary(seed, x + o[0], z + o[1]).shore) return C;
    const bool wetness = h < wl || flooded;
    Column out = C;
    const int16_t level = static_cast<int16_t>(water ? cv.water_level : -60);
    if (cv.covered) {
        if (wetness || step || h - d < 5) return C;
        out.water_level = level;
        out.soil_depth = 0;
        out.surface = Block::Snow;
        out.gap = {true, static_cast<int16_t>(d), static_cast<int16_t>(h - 2)};
        return out;
    }
    if (cv.kind != 0 && wetness) return C;
    const uint64_t n = mix(seed ^ 0xc4e70006ull ^ widen(x) * K1 ^ widen(z) * K2);
    const bool third = n % 3 == 0;
    out.water_level = level;
    out.soil_depth = 0;
    if (cv.kind == 1) {
        const int32_t M = cv.bridge_level;
        if (M + 3 < h) {
            if (M - 3 - d > 1) {
                out.height = M;
                out.surface = third ? Block::MossyStone : strata_block(seed, C.biome, C.strata_offset, M - 1);
                out.gap = {true, static_cast<int16_t>(d), static_cast<int16_t>(M - 3)};
                return out;
            }
            if (d < M) {
                out.height = M;
                out.surface = Block::MossyStone;
                out.gap = {};
                return out;
            }
        } else {
            return out;
        }
    }
    out.height = d;
    out.gap = {};
    if (styled && !cv.snowy && d <= cv.floor_level + 2) {
        if (water) {
            out.surface = third ? Block::Clay : Block::Gravel;
        } else if (h - d < 30) {
            out.surface = n % 4 == 0 ? Block::CoarseDirt : Block::Gravel;
        } else {
            static constexpr Block kFloor[8] = {Block::Moss,       Block::Moss,    Block::Moss,
                                                Block::MossyStone, Block::Calcite, Block::CoarseDirt,
                                                Block::Gravel,     Block::Gravel};
            out.surface = kFloor[n % 8];
        }
    } else if (cv.snowy) {
        out.surface = third ? Block::Gravel : Block::PackedIce;
    } else if (water) {
        out.surface = third ? Block::Clay : Block::Gravel;
    } else {
        out.surface = n % 4 == 0 ? Block::CoarseDirt : Block::Gravel;
    }
    return out;
}

namespace {

bool floods_gap(const Column& n, int32_t gap_bottom) {
    return n.has_water && n.water_level > gap_bottom && n.height < n.water_level;
}

// The gap test shared by the settled column and `settle_column_gap`: 0 keeps the gap, 1 fills
// it, 2 removes its roof. `at(x, z)` gives the neighbour columns.
template <class At>
int gap_verdict(const Column& C, int32_t x, int32_t z, At at) {
    const int32_t gb = C.gap.gap_bottom, gt = C.gap.gap_top, h = C.height;
    static constexpr int32_t kDirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& d : kDirs)
        if (floods_gap(at(x + d[0], z + d[1]), gb)) return 1;
    for (const auto& d : kDirs) {
        for (int32_t t = 1; t <= 3; ++t) {
            const Column n = at(x + t * d[0], z + t * d[1]);
            if (!n.gap.present) {
                if (n.height > gt) return 0;
                break;
            }
            if (!(h > n.gap.gap_top && n.height > gt && t < 3)) break;
        }
    }
    return 2;
}

Column apply_verdict(Column c, int verdict) {
    if (verdict == 1) {
        c.gap = {};
    } else if (verdict == 2) {
        c.height = c.gap.gap_bottom;
        c.gap = {};
    }
    return c;
}

}  // namespace

Column settle_column_gap(uint64_t seed, int32_t x, int32_t z, const Column& C) {
    if (!C.gap.present) return C;
    return apply_verdict(
        C, gap_verdict(C, x, z, [seed](int32_t px, int32_t pz) { return island_column(seed, px, pz); }));
}

Column settled_island_column(uint64_t seed, int32_t x, int32_t z) {
    Column C = island_column(seed, x, z);
    bool supported = false;
    if (C.gap.present) {
        const int verdict = gap_verdict(C, x, z, [seed](int32_t px, int32_t pz) {
            return carve_crevasse(seed, px, pz, island_column(seed, px, pz));
        });
        C = apply_verdict(C, verdict);
        supported = verdict == 0;
    }
    const BK bk = C.biome.kind;
    // A supported gap keeps its roof and skips the steep-biome clean-up.
    if (!supported && (bk == BK::Badlands || bk == BK::Crags || bk == BK::Peaks)) {
        const auto settled = [seed](int32_t px, int32_t pz) {
            return settle_column_gap(seed, px, pz, island_column(seed, px, pz));
        };
        const int32_t h = C.height;
        C.gap = {};
        const Column E = settled(x + 1, z);
        if (std::abs(E.height - h) >= 2) {
            const Column W = settled(x - 1, z), Zp = settled(x, z + 1), Zm = settled(x, z - 1);
            const int32_t lo = std::min({E.height, W.height, Zp.height, Zm.height});
            const int32_t hi = std::max({E.height, W.height, Zp.height, Zm.height});
            if (lo >= h + 2) {
                C.height = lo;
            } else if (!(hi > h - 2)) {
                std::optional<int32_t> wmax;
                for (const Column* n : {&E, &W, &Zp, &Zm}) {
                    if (n->has_water && n->height < n->water_level)
                        wmax = std::max<int32_t>(wmax.value_or(n->water_level), n->water_level);
                }
                C.height = wmax ? std::min(h, std::max(hi, *wmax)) : std::min(h, hi);
            }
        }
    }
    return carve_crevasse(seed, x, z, C);
}

namespace {

float fvn(uint64_t seed, uint64_t salt, float a, float b) {
    return value_noise(seed ^ salt, a, b);
}

void swamp_flats(uint64_t seed, int32_t x, int32_t z, Column& C) {
    const float X = static_cast<float>(x), Z = static_cast<float>(z);
    const float n = 0.62f * fvn(seed, 0x1A4E5001, X / 31.0f, Z / 31.0f) +
                    0.26f * fvn(seed, 0x1A4E5002, X / 11.0f, Z / 11.0f) +
                    0.12f * fvn(seed, 0x1A4E5003, X / 4.5f, Z / 4.5f);
    if (n > 0.48f) {
        const int32_t k = round_to_i32(2.4f * smooth01((n - 0.48f) / 0.16f));
        C.height = std::min(2 - k, C.height);
        const uint64_t t = salted_mix(widen(x) * K1 ^ widen(z) * K2 ^ seed, 0x1A4E5004);
        C.surface = t % 5 == 0 ? Block::Clay : Block::Mud;
        C.soil_depth = std::max(C.soil_depth, 3);
        return;
    }
    const int32_t D = base::floor_to<int32_t>((0.48f - n) * 110.0f) + 3;
    if (C.height > D) {
        C.height = D;
        if (D < 5) C.surface = Block::Mud;
        C.soil_depth = std::max(C.soil_depth, 3);
        return;
    }
    const float q = fvn(seed, 0x9A1C0001, X / 47.0f, Z / 47.0f);
    if (!(n <= 0.42f && q >= 0.5f && C.height >= 3 && C.height <= 5)) return;
    const float m =
        0.75f * fvn(seed, 0x9A1C0002, X / 5.5f, Z / 5.5f) + 0.25f * fvn(seed, 0x9A1C0003, X / 2.1f, Z / 2.1f);
    if (m > 0.69f - 0.08f * smooth01((q - 0.5f) / 0.3f)) {
        C.surface = Block::Quicksand;
        C.soil_depth = std::max(C.soil_depth, 4);
    }
}

void sea_floor_arches(uint64_t seed, int32_t x, int32_t z, Column& C) {
    const int32_t H = C.height;
    const float X = static_cast<float>(x) + 0.5f, Z = static_cast<float>(z) + 0.5f;
    const float g = (fvn(seed, 0x5EABED02, X / 3.0f, Z / 3.0f) - 0.5f) * 0.6f;
    const int32_t cx = base::floor_to<int32_t>(X / 48.0f), cz = base::floor_to<int32_t>(Z / 48.0f);
    const uint64_t salt = seed ^ 0x5EABED01ull;
    for (int32_t dz = -1; dz <= 1; ++dz) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const uint64_t v = widen(cz + dz) * K2 ^ salt ^ widen(cx + dx) * K1;
            uint64_t t = v ^ (v >> 30);
            t *= 0xBF58476D1CE4E5B9ull;
            t ^= t >> 27;
            uint64_t Q = t * 0x94D049BB133111EBull;
            Q ^= Q >> 31;
            if (Q % 3 != 0) continue;
            const float pcx =
                (static_cast<float>(cx + dx) + 0.25f + 0.5f * unit(t * 0x6824DD899888F580ull, 40)) * 48.0f;
            const float pcz = (static_cast<float>(cz + dz) + 0.25f + 0.5f * unit(Q, 21)) * 48.0f;
            const float a = unit(Q, 11) * base::kPi;
            const float L = 5.5f + 4.5f * unit(Q, 3);
            const float Tw = 2.0f + 1.2f * unit(std::rotl(Q, 51), 40);
            const float R = 6.0f + 5.0f * unit(std::rotl(Q, 59), 40);
            const float w = unit(std::rotl(Q, 43), 40);
            const float W = Q % 9 == 0 ? 4.0f + 3.0f * w : 1.1f + 1.2f * w;
            const float ex = X - pcx, ez = Z - pcz;
            const float along = ex * std::cos(a) + ez * std::sin(a);
            const float across = std::fabs(ez * std::cos(a) - ex * std::sin(a));
            const float top = std::min(R, 1.0f - static_cast<float>(H));
            if (std::fabs(along) > g + L || across > W + g || top < 4.0f) continue;
            int32_t opening = 0;
            if (L - Tw > std::fabs(along)) {
                const float r = along / (L - Tw);
                opening = round_to_i32((top - Tw) * std::sqrt(1.0f - r * r));
            }
            const float r = std::clamp(along / std::max(g + L, 0.5f), -1.0f, 1.0f);
            const int32_t fresh = round_to_i32(top * std::sqrt(1.0f - r * r) + static_cast<float>(H));
            if (fresh <= H) continue;
            C.height = fresh;
            C.surface = (C.surface == Block::CoralStone || hash2(seed, x, z, 0x5EABED03ull) % 3 == 0)
                            ? Block::MossyStone
                            : Block::Stone;
            C.soil_depth = 0;
            if (opening >= 2 && fresh > H + opening)
                C.gap = {true, static_cast<int16_t>(H), static_cast<int16_t>(H + opening)};
            else
                C.gap = {};
            return;
        }
    }
}

void feature_interior(uint64_t seed, int32_t x, int32_t z, Column& C) {
    const float X = static_cast<float>(x), Z = static_cast<float>(z);
    const ExtremeFeature* found = landmark_at(seed, X, Z);
    if (!found) return;
    const ExtremeFeature& F = *found;
    const uint64_t fs = F.hash ^ seed;
    const auto vf = [fs](uint64_t salt, float a, float b) { return value_noise(fs ^ salt, a, b); };
    const float ddx = X - F.centre_x, ddz = Z - F.centre_z;
    const float d = std::sqrt(ddx * ddx + ddz * ddz);
    const float fall =
        1.0f - smooth01((d / F.radius + (vf(0xED6E, X / 37.0f, Z / 37.0f) - 0.5f) * 0.16f - 0.8f) / 0.2f);
    if (!(fall > 0.0f)) return;
    switch (F.kind) {
        case ExtremeKind::TitanTablelands:
        case ExtremeKind::NeedleForest:
            return;
        case ExtremeKind::TheAbyss: {
            const float R = 0.36f * F.radius;
            const float edge = R * (1.0f + 0.22f * (vf(0xAB01, X / 38.0f, Z / 38.0f) - 0.5f)) +
                               5.0f * (vf(0xAB02, X / 9.0f, Z / 9.0f) - 0.5f);
            const bool pit = d < 1.12f * R + 4.0f && d < edge;
            const FloatingIsland* pillar = nullptr;
            float e = 0.0f, wp = 0.0f;
            uint64_t ps = 0;
            // Floating islands hang `extent` deep below their tops.
            for (const FloatingIsland& p : F.floating_islands) {
                const float pdx = X - p.x, pdz = Z - p.z;
                const float pe = std::sqrt(pdx * pdx + pdz * pdz);
                const uint64_t q = p.hash ^ fs;
                const float w2 =
                    p.radius * (1.0f + 0.26f * (value_noise(q ^ 0x11, X / 11.0f, Z / 11.0f) - 0.5f));
                if (pe <= 1.15f * p.radius && pe < w2) {
                    pillar = &p;
                    e = pe;
                    wp = w2;
                    ps = q;
                    break;
                }
            }
            if (pillar) {
                const float f = e / wp;
                const int32_t hi = round_to_i32(pillar->top + 2.5f * (1.0f - f * f) +
                                                1.6f * (value_noise(ps ^ 0x12, X / 7.0f, Z / 7.0f) - 0.5f));
                const int32_t lo =
                    std::min(round_to_i32(pillar->top - 1.0f -
                                          (0.75f + 0.5f * value_noise(ps ^ 0x13, X / 4.0f, Z / 4.0f)) *
                                              pillar->extent * std::pow(1.0f - f, 0.7f)),
                             hi - 2);
                if (pit) {
                    C.height = hi;
                    C.soil_depth = 3;
                    C.gap = {true, -60, static_cast<int16_t>(std::max(lo, -58))};
                    C.water_level = -60;
                    C.has_water = false;
                    C.terrain_class = 5;
                    const Block s = C.surface;
                    if (s != Block::Grass && s != Block::Sand && s != Block::Moss && s != Block::Snow &&
                        s != Block::Podzol)
                        C.surface = Block::Grass;
                    return;
                }
                if (lo > C.height + 2 && hi > C.height + 4) {
                    C.gap = {true, static_cast<int16_t>(std::max(C.height, -60)), static_cast<int16_t>(lo)};
                    C.height = hi;
                    C.water_level = -60;
                    C.has_water = false;
                    C.terrain_class = 5;
                    C.soil_depth = 3;
                } else {
                    C.height = std::max(C.height, hi);
                }
            } else if (pit) {
                C.height = -60;
                C.soil_depth = 0;
                C.gap = {};
                C.water_level = -60;
                C.has_water = false;
                C.terrain_class = 5;
                C.surface = Block::Blackstone;
                return;
            }
            if (d < edge + 2.5f) {
                C.surface = Block::Blackstone;
                C.soil_depth = 0;
            }
            return;
        }
        case ExtremeKind::TheCataract:
        case ExtremeKind::CascadeTerraces: {
            if (!(fall > 0.999f)) return;
            const bool cataract = F.kind == ExtremeKind::TheCataract;
            const FeatureWater W =
                cataract ? cataract_water_at(seed, F, X, Z) : terrace_water_at(seed, F, X, Z);
            if (W.inside) {
                C.height = std::min({W.bed, C.height, W.level - 1});
                C.water_level = static_cast<int16_t>(W.level);
                C.has_water = true;
                C.terrain_class = 2;
                C.gap = {};
                C.biome = {BK::River, 0};
                C.surface = C.height < W.level - 3 ? Block::Gravel
                                                   : (cataract ? Block::Limestone : Block::MossyStone);
                C.soil_depth = 1;
            } else if (C.water_level >= 4 && C.height < C.water_level) {
                C.water_level = kSeaLevel;
            }
            return;
        }
        case ExtremeKind::GreatRift: {
            const RiftSample r = rift_bridge_at(seed, F, X, Z);
            if (fall > 0.999f && r.side < r.half_width + 5.0f && C.water_level >= 4 &&
                C.height < C.water_level)
                C.water_level = kSeaLevel;
            if (r.on_bridge && r.deck > C.height + 3) {
                C.gap = {true, static_cast<int16_t>(std::max(C.height, -59)),
                         static_cast<int16_t>(r.deck - 1)};
                C.height = r.deck;
                C.soil_depth = 0;
                C.terrain_class = 5;
                C.surface = Block::Planks;
            }
            return;
        }
        case ExtremeKind::Caldera: {
            const FeatureWater W = caldera_lava_at(seed, F, X, Z);
            if (fall > 0.999f && C.water_level >= 4 && C.height < C.water_level) C.water_level = kSeaLevel;
            if (W.inside) {
                C.height = std::min(W.bed, C.height);
                C.surface = Block::Magma;
                C.has_water = false;
                C.terrain_class = 5;
                C.water_level = static_cast<int16_t>(W.level);
                C.gap = {};
                C.soil_depth = 0;
                C.biome = {BK::Volcanic, 0};
            } else if (C.height >= 5) {
                const float s = smooth01(
                    (d / F.radius + 0.15f * (vf(0xCA22, X / 17.0f, Z / 17.0f) - 0.5f) - 0.62f) / 0.28f);
                if (s <= vf(0xCA23, X / 6.0f, Z / 6.0f)) {
                    const float p = vf(0xCA24, X / 5.0f, Z / 5.0f);
                    C.surface = p < 0.34f   ? Block::Blackstone
                                : p < 0.58f ? Block::Basalt
                                : p < 0.72f ? Block::Tuff
                                : p < 0.84f ? Block::BasaltColumn
                                            : Block::Ash;
                    C.soil_depth = 0;
                    C.biome = {BK::Volcanic, 0};
                    C.terrain_class = 5;
                }
            }
            return;
        }
        case ExtremeKind::SkyArches: {
            int32_t h = C.height;
            bool gap_set = C.gap.present;
            // An arch's top is its underside at the middle, minor its deck thickness, major its
            // half width.
            for (const ExtremeArch& sp : F.arches) {
                const float ax = sp.bx - sp.ax, az = sp.bz - sp.az;
                const float t = std::clamp(
                    ((X - sp.ax) * ax + (Z - sp.az) * az) / std::max(ax * ax + az * az, 1.0f), 0.0f, 1.0f);
                if (!(t > 0.0f && t < 1.0f)) continue;
                const float u = (2.0f * t - 1.0f) * (2.0f * t - 1.0f);
                const float limit = (1.0f + 0.4f * u) * sp.major;
                const float qx = X - (sp.ax + t * ax), qz = Z - (sp.az + t * az);
                const float e = std::sqrt(qx * qx + qz * qz);
                if (e >= limit) continue;
                const float under = 3.0f + (sp.top - 3.0f) * std::sqrt(std::max(1.0f - u, 0.0f));
                const float top = under + sp.minor + 6.0f * u * u - 1.5f * (e / limit) * (e / limit) +
                                  0.8f * (vf(0x5A06, X / 3.0f, Z / 3.0f) - 0.5f);
                const int32_t b = round_to_i32(under), v = round_to_i32(top);
                if (v <= h) continue;
                if (b - h >= 2 && !gap_set) {
                    C.gap = {true, static_cast<int16_t>(std::max(h, -59)), static_cast<int16_t>(b)};
                    gap_set = true;
                }
                C.height = v;
                C.surface = v < 7 ? Block::Limestone : Block::Grass;
                C.soil_depth = 1;
                C.terrain_class = 5;
                h = v;
            }
            return;
        }
    }
}

}  // namespace

Column finish_island_column(uint64_t seed, int32_t x, int32_t z) {
    Column C = settled_island_column(seed, x, z);
    if (C.biome.kind == BK::Swamp && C.height <= 10 && !C.gap.present) swamp_flats(seed, x, z, C);
    if (C.biome.kind == BK::Ocean && C.height <= -2) sea_floor_arches(seed, x, z, C);
    shape_coast_column(seed, x, z, C);
    feature_interior(seed, x, z, C);
    return C;
}

ColumnSummary island_column_summary(uint64_t seed, int32_t x, int32_t z) {
    if (const std::optional<NeighbourColumn> hit = crevasse_cache_get(seed, x, z))
        return {hit->height, hit->water_level, hit->wet_or_low};
    const Column c = island_column(seed, x, z);
    const bool shore = c.biome.kind == BiomeKind::Ocean || c.biome.kind == BiomeKind::Beach ||
                       (c.water_level < 4 && c.height < 3);
    crevasse_cache_put(seed, x, z, {c.height, c.water_level, shore});
    return {c.height, c.water_level, shore};
}

}  // namespace mf::world
