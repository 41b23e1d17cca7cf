#include "world/mesh/waterfalls.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <tuple>

#include "base/num.h"
#include "base/panic.h"
#include "world/core/block.h"
#include "world/core/noise.h"
#include "world/core/pos.h"
#include "world/gen/waters/crevasse_falls.h"
#include "world/mesh/mesh.h"
#include "world/relief/extreme_relief_layout.h"
#include "world/relief/finite_map.h"
#include "world/seeds/world_kind.h"
#include "world/water/rivers.h"

namespace mf::world {

namespace {

struct Vec2 {
    float x = 0.0f;
    float z = 0.0f;
};

bool fall_length_ok(float len) {
    return len > 0.0f && std::isfinite(len);
}

bool in_square(float x, float z, float x0, float z0, float x1, float z1) {
    return x >= x0 && x < x1 && z >= z0 && z < z1;
}

void fall_and_body(uint64_t seed, MeshBuffers& water, const Waterfall& fall) {
    waterfall_sheet_mesh(water, fall);
    waterfall_section_fill(seed, water, fall, fall.half_width + 0.6f, fall.top_x, fall.top_z);
}

// Outward direction of a rim column of a finite map of half-size h (corners rounded).
Vec2 rim_outward(int32_t x, int32_t z, float h) {
    const float px = static_cast<float>(x) + 0.5f;
    const float pz = static_cast<float>(z) + 0.5f;
    const float qx = std::fabs(px) - h;
    const float qz = std::fabs(pz) - h;
    Vec2 p;
    if (qx > 0.0f && qz > 0.0f) {
        const float len = std::sqrt(qx * qx + qz * qz);
        p = fall_length_ok(len) ? Vec2{qx / len, qz / len} : Vec2{1.0f, 0.0f};
    } else {
        p = qx > qz ? Vec2{1.0f, 0.0f} : Vec2{0.0f, 1.0f};
    }
    return {std::copysign(p.x, px), std::copysign(p.z, pz)};
}

// Signed distance from (x, z) to the square of half-size l with corners rounded by m.
float rounded_square_distance(float x, float z, float l, float m) {
    const float qx = std::fabs(x) - (l - m);
    const float qz = std::fabs(z) - (l - m);
    const float ox = std::max(qx, 0.0f);
    const float oz = std::max(qz, 0.0f);
    return std::sqrt(ox * ox + oz * oz) + std::min(std::max(qx, qz), 0.0f) - m;
}

Vec2 rotated(Vec2 v, float phi) {
    const float c = std::cos(phi);
    const float s = std::sin(phi);
    return {v.x * c - v.z * s, v.x * s + v.z * c};
}

}  // namespace

void sort_crevasse_falls(std::vector<Waterfall>& falls) {
    auto key = [](const Waterfall& f) {
        return std::make_tuple(f.top_level, f.bottom_level, base::saturating_cast<int32_t>(f.dir_x),
                               base::saturating_cast<int32_t>(f.dir_z), std::bit_cast<uint32_t>(f.top_x),
                               std::bit_cast<uint32_t>(f.top_z));
    };
    std::stable_sort(falls.begin(), falls.end(),
                     [&](const Waterfall& a, const Waterfall& b) { return key(a) < key(b); });
}

std::vector<CrevasseWaterBody> crevasse_water_bodies(const std::vector<Waterfall>& sorted) {
    std::vector<std::vector<Waterfall>> groups;
    for (const Waterfall& f : sorted) {
        auto joins = [&](const std::vector<Waterfall>& g) {
            const Waterfall& first = g.front();
            return first.top_level == f.top_level && first.bottom_level == f.bottom_level &&
                   first.dir_x * f.dir_x + first.dir_z * f.dir_z >= 0.0f;
        };
        const auto it = std::find_if(groups.begin(), groups.end(), joins);
        if (it != groups.end()) {
            it->push_back(f);
        } else {
            groups.push_back({f});
        }
    }
    std::vector<CrevasseWaterBody> bodies;
    bodies.reserve(groups.size());
    for (const auto& g : groups) {
        if (g.empty()) mf::panic("an empty group of crevasse waterfalls");
        float sum_w = 0.0f;
        Vec2 lip_sum;
        Vec2 dir_sum;
        for (const Waterfall& f : g) {
            sum_w += f.half_width;
            lip_sum.x += f.half_width * f.top_x;
            lip_sum.z += f.half_width * f.top_z;
            dir_sum.x += f.half_width * f.dir_x;
            dir_sum.z += f.half_width * f.dir_z;
        }
        const float weight = sum_w <= 0.001f ? 0.001f : sum_w;
        const Vec2 c{lip_sum.x / weight, lip_sum.z / weight};
        const float len = std::sqrt(dir_sum.x * dir_sum.x + dir_sum.z * dir_sum.z);
        const Vec2 a = fall_length_ok(len) ? Vec2{dir_sum.x / len, dir_sum.z / len}
                                           : Vec2{g.front().dir_x, g.front().dir_z};
        float lo = 0.0f;
        float hi = 0.0f;
        for (std::size_t i = 0; i < g.size(); ++i) {
            const Waterfall& f = g[i];
            const float t = (f.top_z - c.z) * a.x - (f.top_x - c.x) * a.z;
            lo = i == 0 ? t - f.half_width : std::min(lo, t - f.half_width);
            hi = i == 0 ? t + f.half_width : std::max(hi, t + f.half_width);
        }
        const float mid = (lo + hi) / 2.0f;
        Waterfall merged = g.front();
        merged.top_x = c.x + mid * -a.z;
        merged.top_z = c.z + mid * a.x;
        merged.dir_x = a.x;
        merged.dir_z = a.z;
        bodies.push_back({merged, (hi - lo) / 2.0f + 0.6f});
    }
    return bodies;
}

void add_chunk_waterfalls(uint64_t seed, int32_t cx, int32_t cz, MeshBuffers& water) {
    const auto x0 = static_cast<float>(cx * kChunkSize);
    const auto z0 = static_cast<float>(cz * kChunkSize);
    for (const Waterfall& fall : waterfalls_in_rect(seed, x0, z0, x0 + 24.0f, z0 + 24.0f)) {
        fall_and_body(seed, water, fall);
    }
    std::vector<Waterfall> falls = crevasse_waterfalls_in_rect(seed, x0, z0, x0 + 24.0f, z0 + 24.0f);
    if (falls.size() >= 2) sort_crevasse_falls(falls);
    for (const Waterfall& fall : falls)
        waterfall_sheet_mesh(water, fall);
    for (const CrevasseWaterBody& body : crevasse_water_bodies(falls)) {
        waterfall_section_fill(seed, water, body.merged, body.half_width, body.merged.top_x,
                               body.merged.top_z);
    }
}

void add_map_edge_waterfalls(uint64_t seed, int32_t cx, int32_t cz, MeshBuffers& water) {
    const WorldKind kind = world_kind_of_seed(seed);
    if (kind != WorldKind::Islands && kind != WorldKind::Biomes) return;
    const std::optional<float> limit = map_limit_enabled(seed);
    if (!limit) return;
    const float l = *limit;
    const float m = std::min(l / 4.0f, 600.0f);
    const int32_t x0 = cx * kChunkSize;
    const int32_t z0 = cz * kChunkSize;
    const float w = rounded_square_distance(static_cast<float>(x0 + 12), static_cast<float>(z0 + 12), l, m);
    if (!(std::fabs(w - 128.0f) <= 36.0f)) return;
    for (int32_t z = z0; z < z0 + kChunkSize; ++z) {
        for (int32_t x = x0; x < x0 + kChunkSize; ++x) {
            if (base::floor_mod(2 * z + x, 3) != 0) continue;
            const MapLimitFalloff here = map_limit_falloff(seed, x, z);
            if (here.zone != MapLimitZone::Rim) continue;
            const Vec2 p = rim_outward(x, z, l - m);
            const float px = static_cast<float>(x) + 0.5f;
            const float pz = static_cast<float>(z) + 0.5f;
            const MapLimitFalloff probe = map_limit_falloff(seed, base::floor_to<int32_t>(px + 1.2f * p.x),
                                                            base::floor_to<int32_t>(pz + 1.2f * p.z));
            if (probe.zone != MapLimitZone::Beyond) continue;
            if (!(blend_noise_mask(seed, static_cast<float>(x), static_cast<float>(z), here.fraction,
                                   -20.0f) <= 2.0f)) {
                continue;
            }
            Waterfall fall;
            fall.top_x = px + 0.5f * p.x;
            fall.top_z = pz + 0.5f * p.z;
            fall.dir_x = p.x;
            fall.dir_z = p.z;
            fall.foot_x = fall.top_x + 9.0f * p.x;
            fall.foot_z = fall.top_z + 9.0f * p.z;
            fall.half_width = 1.7f;
            fall.top_level = 3;
            fall.bottom_level = -100;
            fall.pool_radius = 0.0f;
            fall.into = WaterfallInto::Sea;
            waterfall_sheet_mesh(water, fall);
            waterfall_section_fill(seed, water, fall, 2.3f, fall.top_x, fall.top_z);

            const Vec2 mid{fall.top_x + 1.5f * p.x, fall.top_z + 1.5f * p.z};
            const Vec2 k{p.z * 2.6f, -p.x * 2.6f};
            waterfall_sheet_fill(water,
                                 {{{mid.x + k.x, -4.0f, mid.z + k.z},
                                   {mid.x - k.x, -4.0f, mid.z - k.z},
                                   {mid.x - k.x, 7.0f, mid.z - k.z},
                                   {mid.x + k.x, 7.0f, mid.z + k.z}}},
                                 {{{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 11.0f}, {0.0f, 11.0f}}},
                                 {p.x, 0.0f, p.z}, kWaterfallSheetTile, 11.0f);
        }
    }
}

std::vector<Waterfall> relief_waterfalls_in_square(uint64_t seed, float x0, float z0, float x1, float z1) {
    std::vector<Waterfall> out;
    if (!extreme_relief_allowed(seed)) return out;
    const float mx = (x0 + x1) / 2.0f;
    const float mz = (z0 + z1) / 2.0f;
    for (const ExtremeFeature& f : extreme_relief_layout(seed).features) {
        if (f.falls.empty()) continue;
        const float dx = f.centre_x - mx;
        const float dz = f.centre_z - mz;
        if (!(std::sqrt(dx * dx + dz * dz) <= f.radius + 48.0f)) continue;
        for (const ExtremeFall& e : f.falls) {
            if (in_square(e.start_x, e.start_z, x0, z0, x1, z1)) out.push_back(extreme_fall_waterfall(e));
        }
    }
    return out;
}

void add_cataract_curtain(const ExtremeFeature& feature, int32_t cx, int32_t cz, MeshBuffers& water) {
    const auto x0 = static_cast<float>(cx * kChunkSize);
    const auto z0 = static_cast<float>(cz * kChunkSize);
    const float u = static_cast<float>((feature.hash >> 38) & 0xFFFFFFu) * 0x1p-24f;
    const float height = std::round(150.0f + 20.0f * u);
    const float a_len = (height - 9.0f) * 0.6f;
    const Vec2 a{feature.dir_x, feature.dir_z};
    const float r = feature.radius;
    for (int i = 0; i < 6; ++i) {
        const float theta = static_cast<float>(i) * base::kPi / 6.0f;
        const Vec2 turned = rotated(a, theta + 1.0f);
        const float fi = static_cast<float>(i);
        const Vec2 m{feature.centre_x + 0.13f * r * a.x + 3.0f * fi * turned.x,
                     feature.centre_z + 0.13f * r * a.z + 3.0f * fi * turned.z};
        if (!in_square(m.x, m.z, x0, z0, x0 + 24.0f, z0 + 24.0f)) continue;
        const Vec2 facing = rotated(a, theta);
        const Vec2 t{0.36f * r * -facing.z, 0.36f * r * facing.x};
        const float t_len = std::sqrt(t.x * t.x + t.z * t.z);
        std::array<float, 3> normal{0.0f, 0.0f, 0.0f};
        if (fall_length_ok(t_len)) {
            const float n_len = std::sqrt(facing.x * facing.x + facing.z * facing.z);
            if (fall_length_ok(n_len)) normal = {-facing.x / n_len, 0.0f, -facing.z / n_len};
        }
        const float top = 9.0f + a_len;
        waterfall_sheet_fill(water,
                             {{{m.x - t.x, 9.0f, m.z - t.z},
                               {m.x + t.x, 9.0f, m.z + t.z},
                               {m.x + t.x, top, m.z + t.z},
                               {m.x - t.x, top, m.z - t.z}}},
                             {{{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, a_len}, {0.0f, a_len}}}, normal,
                             kWaterfallSheetTile, a_len);
    }
}

void add_relief_waterfalls(uint64_t seed, int32_t cx, int32_t cz, MeshBuffers& water) {
    if (!extreme_relief_allowed(seed)) return;
    const auto x0 = static_cast<float>(cx * kChunkSize);
    const auto z0 = static_cast<float>(cz * kChunkSize);
    for (const Waterfall& fall : relief_waterfalls_in_square(seed, x0, z0, x0 + 24.0f, z0 + 24.0f)) {
        fall_and_body(seed, water, fall);
    }
    const auto feature = extreme_relief_cell(seed, x0 + 12.0f, z0 + 12.0f);
    if (feature && feature->kind == ExtremeKind::TheCataract) add_cataract_curtain(*feature, cx, cz, water);
}

void add_abyss_floor_for(const ExtremeFeature& feature, int32_t cx, int32_t cz, MeshBuffers& terrain) {
    if (feature.kind != ExtremeKind::TheAbyss) return;
    const auto x0 = static_cast<float>(cx * kChunkSize);
    const auto z0 = static_cast<float>(cz * kChunkSize);
    const float dx = x0 + 12.0f - feature.centre_x;
    const float dz = z0 + 12.0f - feature.centre_z;
    if (!(std::sqrt(dx * dx + dz * dz) <= 0.36f * 1.12f * feature.radius + 4.0f + 24.0f)) return;
    const uint32_t tile = block_face_tile(Block::Magma, 1, 1);
    const auto b = static_cast<uint32_t>(terrain.vertices.size());
    const std::array<std::array<float, 2>, 4> corners = {
        {{0.0f, 0.0f}, {24.0f, 0.0f}, {24.0f, 24.0f}, {0.0f, 24.0f}}};
    for (const auto& [ox, oz] : corners) {
        terrain.vertices.push_back(
            {x0 + ox, kAbyssFloorY, z0 + oz, 0.0f, 1.0f, 0.0f, ox, oz, tile, kAbyssFloorValue});
    }
    terrain.indices.insert(terrain.indices.end(), {b, b + 2, b + 1, b, b + 3, b + 2});
}

void add_abyss_floor(uint64_t seed, int32_t cx, int32_t cz, MeshBuffers& terrain) {
    const auto x0 = static_cast<float>(cx * kChunkSize);
    const auto z0 = static_cast<float>(cz * kChunkSize);
    const auto feature = extreme_relief_cell(seed, x0 + 12.0f, z0 + 12.0f);
    if (feature) add_abyss_floor_for(*feature, cx, cz, terrain);
}

}  // namespace mf::world
