#include "world/caves/cave_mouths.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/num.h"
#include "world/caves/caves.h"
#include "world/core/noise.h"
#include "world/core/seeded_cell.h"
#include "world/core/terrain_hash.h"
#include "world/relief/extreme_relief.h"
#include "world/relief/finite_map.h"
#include "world/seeds/world_kind.h"
#include "world/water/island_column.h"
#include "world/water/island_links.h"

namespace mf::world {
namespace {

constexpr int32_t kMouthCell = 80;
constexpr int32_t kThroughCell = 288;
constexpr std::size_t kCacheLimit = 4096;

using Vec2 = std::array<float, 2>;
using Vec3 = std::array<float, 3>;

// ---- Building mouths ----

Vec2 rotate(Vec2 d, float theta) {
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    return {d[0] * c - d[1] * s, d[0] * s + d[1] * c};
}

Vec3 along(Vec3 s, Vec3 e, float t) {
    return {s[0] + t * (e[0] - s[0]), s[1] + t * (e[1] - s[1]), s[2] + t * (e[2] - s[2])};
}

// A turned tunnel from the end of a full-length one, then a chamber and a branch turning back.
void extend_cave_mouth(CaveColumnCache& memo, CaveMouth& mouth, Vec3 p, Vec2 dir, float r, float hf,
                       uint64_t k) {
    const float sign = unit(k, 39) < 0.5f ? -1.0f : 1.0f;
    const Vec2 d1 = rotate(dir, sign * (0.35f + 0.6f * unit(k, 35)));
    const float l2 = 12.0f + 18.0f * unit(k, 31);
    const Vec3 e{p[0] + l2 * d1[0], std::max(p[1] - (3.0f + 6.0f * unit(k, 27)), 0.6f * hf + 5.0f),
                 p[2] + l2 * d1[1]};
    const float t = sample_along_segment(memo, p, e, hf, 0.0f);
    if (t < 0.3f) return;
    mouth.tunnels.push_back({p, along(p, e, t), r, hf});
    if (t < 1.0f) return;

    const float rho = 6.0f + 6.0f * unit(k, 23);
    const float h = 4.5f + 4.0f * unit(k, 19);
    const Vec2 c{e[0] + 0.6f * rho * d1[0], e[2] + 0.6f * rho * d1[1]};
    const float fl = e[1] - 0.6f * hf;
    auto covered = [&](float x, float z) {
        return keyed_cell_lookup(memo, x, z) && memo.height(x, z) >= fl + h + 4.0f;
    };
    if (!covered(c[0], c[1])) return;
    for (int q = 1; q <= 4; ++q) {
        const float a = 1.571f * static_cast<float>(q);
        if (!covered(c[0] + 0.7f * rho * std::cos(a), c[1] + 0.7f * rho * std::sin(a))) return;
    }
    mouth.chambers.push_back({c, std::rotl(k, 25), fl, rho, h});

    const Vec2 d2 = rotate(d1, -sign * (0.8f + 0.8f * unit(k, 11)));
    const Vec3 s2{c[0] + 0.75f * rho * d2[0], fl + 0.6f * hf, c[1] + 0.75f * rho * d2[1]};
    const float l3 = 20.0f + 22.0f * unit(k, 7);
    const float drop = std::max(std::min(0.5f * l3, s2[1] - 5.0f - 0.6f * hf), 0.0f);
    const Vec3 e2{s2[0] + l3 * d2[0], s2[1] - drop, s2[2] + l3 * d2[1]};
    const float t2 = sample_along_segment(memo, s2, e2, hf, 0.0f);
    if (t2 > 0.3f) mouth.tunnels.push_back({s2, along(s2, e2, t2), 0.85f * r, 0.9f * hf});
}

void finish_cave_mouth(CaveMouth& m) {
    float b[4] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    auto add = [&b](float x, float z, float w) {
        b[0] = std::min(b[0], x - w);
        b[1] = std::min(b[1], z - w);
        b[2] = std::max(b[2], x + w);
        b[3] = std::max(b[3], z + w);
    };
    for (const MouthTunnel& t : m.tunnels) {
        add(t.start[0], t.start[2], t.radius + 1.0f);
        add(t.end[0], t.end[2], t.radius + 1.0f);
    }
    for (const MouthChamber& c : m.chambers)
        add(c.centre[0], c.centre[1], 1.2f * c.radius + 1.0f);
    if (m.pit) add(m.pit->centre[0], m.pit->centre[1], m.pit->radius + 2.0f);
    m.bounds = {b[0], b[1], b[2], b[3]};
}

SharedCaveMouth build_cell_mouth(uint64_t seed, int32_t cx, int32_t cz) {
    const uint64_t h = hash2(seed, cx, cz, 0xCA7E3007ull);
    if (unit_float(h) > 0.42f) return nullptr;
    const Vec2 p0{static_cast<float>(kMouthCell * cx) + 10.0f + 60.0f * unit(h, 33),
                  static_cast<float>(kMouthCell * cz) + 10.0f + 60.0f * unit(h, 29)};
    CaveColumnCache memo{.columns = {}, .seed = seed};
    if (!keyed_cell_lookup(memo, p0[0], p0[1])) return nullptr;
    const float h0 = memo.height(p0[0], p0[1]);
    const Vec2 g{(memo.height(p0[0] + 5.0f, p0[1]) - memo.height(p0[0] - 5.0f, p0[1])) / 10.0f,
                 (memo.height(p0[0], p0[1] + 5.0f) - memo.height(p0[0], p0[1] - 5.0f)) / 10.0f};
    const float slope = std::sqrt(g[0] * g[0] + g[1] * g[1]);
    const float r = 2.6f + 1.3f * unit(h, 25);
    const float hf = (0.9f + 0.2f * unit(h, 21)) * r;
    auto mouth = std::make_shared<CaveMouth>();

    if (slope < 0.14f) {
        // A sinkhole on flat high ground.
        if (h0 < 21.0f || unit(h, 5) > 0.35f) return nullptr;
        const float floor = std::round(std::max(h0 - 12.0f - 20.0f * unit(h, 1), 6.0f));
        if (h0 - floor < 9.0f) return nullptr;
        const float r0 = 2.5f + 2.5f * rotated_unit_float(h, 43);
        const float k = 1.1f + 1.7f * rotated_unit_float(h, 47);
        const float big_r = (h0 - floor) / k + r0;
        for (int j = 0; j < 8; ++j) {
            const float a = 0.785f * static_cast<float>(j);
            const float x = p0[0] + (big_r + 2.0f) * std::cos(a);
            const float z = p0[1] + (big_r + 2.0f) * std::sin(a);
            if (!keyed_cell_lookup(memo, x, z) || std::fabs(memo.height(x, z) - h0) >= 9.0f) return nullptr;
        }
        mouth->pit = MouthPit{p0, floor, r0, k, big_r};
        const float theta = base::kTwoPi * rotated_unit_float(h, 51);
        const Vec2 dir{std::cos(theta), std::sin(theta)};
        const Vec3 s{p0[0], floor + 0.6f * hf, p0[1]};
        const float l = big_r + 10.0f + 14.0f * rotated_unit_float(h, 55);
        const Vec3 e{p0[0] + l * dir[0], std::max(s[1] - 2.0f * rotated_unit_float(h, 59), 0.6f * hf + 5.0f),
                     p0[1] + l * dir[1]};
        const float t = sample_along_segment(memo, s, e, hf, big_r + 2.0f);
        if (l * t > big_r + 4.0f) {
            mouth->tunnels.push_back({s, along(s, e, t), r, hf});
            if (t >= 1.0f)
                extend_cave_mouth(memo, *mouth, mouth->tunnels.back().end, dir, r, hf, std::rotl(h, 37));
        }
    } else {
        // A tunnel into a hillside from the foot of the slope.
        const Vec2 dir{g[0] / slope, g[1] / slope};
        Vec2 m = p0;
        float hm = h0;
        for (int step = 0; step < 10; ++step) {
            const Vec2 q{m[0] - 3.0f * dir[0], m[1] - 3.0f * dir[1]};
            if (!keyed_cell_lookup(memo, q[0], q[1])) break;
            const float hq = memo.height(q[0], q[1]);
            if (hm - hq < 1.5f) break;
            m = q;
            hm = hq;
        }
        if (hm < 6.0f) return nullptr;
        const Vec3 s{m[0], hm + 0.6f * hf, m[1]};
        const float l = 18.0f + 18.0f * unit(h, 17);
        const Vec3 e{m[0] + l * dir[0], std::max(s[1] - 3.0f * unit(h, 13), 0.6f * hf + 5.0f),
                     m[1] + l * dir[1]};
        const float t = sample_along_segment(memo, s, e, hf, 9.0f);
        if (l * t < 13.0f) return nullptr;
        mouth->tunnels.push_back({s, along(s, e, t), r, hf});
        if (t >= 1.0f)
            extend_cave_mouth(memo, *mouth, mouth->tunnels.back().end, dir, r, hf, std::rotl(h, 31));
    }
    finish_cave_mouth(*mouth);
    return mouth;
}

SharedCaveMouth build_through_tunnel(uint64_t seed, int32_t cx, int32_t cz) {
    const uint64_t h = hash2(seed, cx, cz, 0xC4CEB9FE1AFF0DE3ull);
    if (unit_float(h) > 0.5f) return nullptr;
    const Vec2 c{static_cast<float>(kThroughCell * cx) + 40.0f + 208.0f * unit(h, 33),
                 static_cast<float>(kThroughCell * cz) + 40.0f + 208.0f * unit(h, 29)};
    CaveColumnCache memo{.columns = {}, .seed = seed};
    if (!keyed_cell_lookup(memo, c[0], c[1])) return nullptr;
    const float hc = memo.height(c[0], c[1]);
    if (hc < 41.0f) return nullptr;
    const float r = 3.3f + 0.8f * unit(h, 25);
    const float hf = 3.6f + 0.6f * unit(h, 21);
    const float theta0 = base::kPi * unit(h, 17);

    struct Best {
        Vec2 dir;
        float floor;
        float d_plus;
        float d_minus;
        float score;
    };
    std::optional<Best> best;
    constexpr int kRay = 40;
    for (int i = 0; i < 6; ++i) {
        const float a = static_cast<float>(i) * base::kPi / 6.0f + theta0;
        const Vec2 dir{std::cos(a), std::sin(a)};
        const std::vector<SegmentCell> plus = sample_segment_cells(memo, c, dir, 1.0f, 1, kRay);
        const std::vector<SegmentCell> minus = sample_segment_cells(memo, c, dir, -1.0f, 1, kRay);
        for (const float depth : {28.0f, 45.0f, 70.0f, 100.0f, 140.0f}) {
            const float floor = std::round(hc - depth);
            if (floor < 6.0f) break;
            const float cover = floor + 1.6f * hf + 4.0f;
            // The exit on one ray, and whether the ground over the inner part covers the tunnel.
            auto exit_of = [&](const std::vector<SegmentCell>& ray, bool& inner_ok) -> std::optional<int> {
                int a_idx = -1;
                for (int k = 0; k < kRay; ++k) {
                    if (static_cast<float>(ray[k].height) <= floor + 1.0f) {
                        a_idx = k;
                        break;
                    }
                }
                if (a_idx < 0 || !ray[a_idx].site) return std::nullopt;
                inner_ok = true;
                for (int k = 0; k < std::max(a_idx - 2, 0); ++k)
                    if (!ray[k].site || static_cast<float>(ray[k].height) < cover) inner_ok = false;
                return a_idx;
            };
            bool plus_ok = false, minus_ok = false;
            const auto ea = exit_of(plus, plus_ok);
            if (!ea) continue;
            const auto eb = exit_of(minus, minus_ok);
            if (!eb || !minus_ok || !plus_ok || cover > hc) continue;
            const float d_plus = 6.0f * static_cast<float>(*ea + 1);
            const float d_minus = 6.0f * static_cast<float>(*eb + 1);
            const float total = d_plus + d_minus;
            if (total < 40.0f || total > 420.0f) continue;
            const float score = std::min(depth, 70.0f) - 0.15f * total;
            if (!best || score > best->score) best = Best{dir, floor, d_plus, d_minus, score};
        }
    }
    if (!best) return nullptr;
    const Vec2 dir = best->dir;
    const float y = best->floor + 0.6f * hf;
    const Vec2 a{c[0] - best->d_minus * dir[0], c[1] - best->d_minus * dir[1]};
    const Vec2 b{c[0] + best->d_plus * dir[0], c[1] + best->d_plus * dir[1]};
    auto mouth = std::make_shared<CaveMouth>();
    mouth->tunnels.push_back({{a[0] - 4.0f * dir[0], y, a[1] - 4.0f * dir[1]},
                              {b[0] + 4.0f * dir[0], y, b[1] + 4.0f * dir[1]},
                              r,
                              hf});
    finish_cave_mouth(*mouth);
    return mouth;
}

// ---- Per-thread caches ----

struct MouthCaches {
    SeededCellMemo<SharedCaveMouth, kCacheLimit> mouths;
    SeededCellMemo<SharedCaveMouth, kCacheLimit> through;
    SeededCellMemo<CaveMouthList, kCacheLimit> lists;
};
thread_local MouthCaches t_caches;

bool touches(const CaveMouth& m, float x0, float z0, float side) {
    return m.bounds[0] <= x0 + side && m.bounds[2] >= x0 && m.bounds[1] <= z0 + side && m.bounds[3] >= z0;
}

CaveMouthList build_cell_list(uint64_t seed, int32_t cx, int32_t cz) {
    auto list = std::make_shared<std::vector<SharedCaveMouth>>();
    const auto x0 = static_cast<float>(kMouthCell * cx);
    const auto z0 = static_cast<float>(kMouthCell * cz);
    for (int32_t dz = -2; dz <= 2; ++dz)
        for (int32_t dx = -2; dx <= 2; ++dx)
            if (SharedCaveMouth m = cave_mouth_of_cell(seed, cx + dx, cz + dz);
                m && touches(*m, x0, z0, 80.0f))
                list->push_back(std::move(m));
    const int32_t gx = base::floor_div(kMouthCell * cx + 40, kThroughCell);
    const int32_t gz = base::floor_div(kMouthCell * cz + 40, kThroughCell);
    for (int32_t dz = -1; dz <= 1; ++dz)
        for (int32_t dx = -1; dx <= 1; ++dx)
            if (SharedCaveMouth m = through_tunnel_of_cell(seed, gx + dx, gz + dz);
                m && touches(*m, x0, z0, 80.0f))
                list->push_back(std::move(m));
    return list;
}

// ---- Applying mouths to a column ----

using Span = std::pair<int32_t, int32_t>;

float distance(float ax, float az, float bx, float bz) {
    const float dx = ax - bx;
    const float dz = az - bz;
    return std::sqrt(dx * dx + dz * dz);
}

void tunnel_span(const MouthTunnel& t, float px, float pz, std::vector<Span>& spans) {
    const float ax = t.start[0], az = t.start[2];
    const float dx = t.end[0] - ax, dz = t.end[2] - az;
    const float r2 = t.radius * t.radius;
    const float dd = dx * dx + dz * dz;
    float t0 = 0.0f, t1 = 1.0f;
    if (dd < 0.0001f) {
        const float ex = px - ax, ez = pz - az;
        if (ex * ex + ez * ez > r2) return;
    } else {
        const float tt = ((px - ax) * dx + (pz - az) * dz) / dd;
        const float ex = px - ax - tt * dx, ez = pz - az - tt * dz;
        const float e2 = ex * ex + ez * ez;
        if (e2 > r2) return;
        const float w = std::sqrt((r2 - e2) / dd);
        t0 = std::max(tt - w, 0.0f);
        t1 = std::min(tt + w, 1.0f);
        if (t0 > t1) return;
    }
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    for (int k = 0; k <= 6; ++k) {
        const float tk = t0 + static_cast<float>(k) * (t1 - t0) / 6.0f;
        const float qx = px - (ax + tk * dx), qz = pz - (az + tk * dz);
        const float q2 = qx * qx + qz * qz;
        if (q2 > r2) continue;
        const float s = std::sqrt(1.0f - q2 / r2);
        const float yc = t.start[1] + tk * (t.end[1] - t.start[1]);
        lo = std::min(lo, yc - t.height * std::min(s, 0.6f));
        hi = std::max(hi, yc + t.height * s);
    }
    if (!(hi > lo)) return;
    const int32_t a = std::max(round_to_i32(lo), 5);
    const int32_t b = round_to_i32(hi);
    if (b - a >= 2) spans.push_back({a, b});
}

void open_from_above(uint64_t seed, int32_t x, int32_t z, int32_t h, Column& c) {
    c.height = h;
    if (c.gap.present) {
        const int32_t top = std::min<int32_t>(c.gap.gap_top, h - 3);
        c.gap.gap_top = static_cast<int16_t>(top);
        if (top - c.gap.gap_bottom <= 1) c.gap = {};
    }
    c.soil_depth = 0;
    const float u = unit_float(hash2(seed, x, z, 0x3007F100ull));
    c.surface = u < 0.45f   ? Block::Gravel
                : u < 0.7f  ? Block::Stone
                : u < 0.85f ? Block::MossyStone
                            : Block::Andesite;
}

}  // namespace

const Column& CaveColumnCache::at(float x, float z) {
    const std::pair key{base::floor_to<int32_t>(x), base::floor_to<int32_t>(z)};
    auto [it, inserted] = columns.try_emplace(key);
    if (inserted) it->second = mouth_ground_column(seed, key.first, key.second);
    return it->second;
}

// Land that a mouth may open: not shore or sea, high enough and dry, with no hollow of its own,
// outside every extreme-relief feature.
bool keyed_cell_lookup(CaveColumnCache& memo, float x, float z) {
    const Column& c = memo.at(x, z);
    if (static_cast<uint8_t>(c.biome.kind) < 4) return false;
    if (c.height < 7 || c.height < c.water_level || c.gap.present) return false;
    return extreme_relief_cell(memo.seed, x, z) == nullptr;
}

// The fraction of the segment S → E that a tunnel can use: each step and the points 5.5 blocks
// to either side must be mouth land, and past min_dist the ground must cover the tunnel.
float sample_along_segment(CaveColumnCache& memo, Vec3 s, Vec3 e, float clearance, float min_dist) {
    const float dx = e[0] - s[0];
    const float dz = e[2] - s[2];
    const float d = std::sqrt(dx * dx + dz * dz);
    const float len = std::max(d, 0.1f);
    const auto n = base::saturating_cast<int32_t>(std::ceil(len / 3.0f));
    const float inv = 1.0f / d;
    const bool across = inv > 0.0f && std::isfinite(inv);
    const float side_x = across ? -dz / d * 5.5f : 0.0f;
    const float side_z = across ? dx / d * 5.5f : 0.0f;
    float last = 0.0f;
    for (int32_t i = 0; i <= n; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(n);
        const float px = s[0] + u * dx;
        const float pz = s[2] + u * dz;
        const bool ok =
            keyed_cell_lookup(memo, px, pz) && keyed_cell_lookup(memo, px + side_x, pz + side_z) &&
            keyed_cell_lookup(memo, px - side_x, pz - side_z) &&
            (min_dist > len * u || memo.height(px, pz) >= s[1] + u * (e[1] - s[1]) + clearance + 4.0f);
        if (!ok) return last;
        last = u;
    }
    return 1.0f;
}

std::vector<SegmentCell> sample_segment_cells(CaveColumnCache& memo, Vec2 origin, Vec2 dir, float scale,
                                              int32_t first, int32_t last) {
    std::vector<SegmentCell> out;
    if (last >= first) out.reserve(static_cast<std::size_t>(int64_t{last} - first + 1));
    for (int64_t i = first; i <= last; ++i) {
        // The step's length first, so that whole steps of 6 land where C ± 6k·dir does.
        const float step = scale * static_cast<float>(i) * 6.0f;
        const float x = origin[0] + dir[0] * step, z = origin[1] + dir[1] * step;
        out.push_back({memo.at(x, z).height, keyed_cell_lookup(memo, x, z)});
    }
    return out;
}

Column mouth_ground_column(uint64_t seed, int32_t x, int32_t z) {
    wrap_biomes_coordinates(seed, x, z);
    Column c = finish_island_column(seed, x, z);
    apply_island_links(seed, x, z, c);
    return c;
}

SharedCaveMouth cave_mouth_of_cell(uint64_t seed, int32_t cx, int32_t cz) {
    return t_caches.mouths.get({seed, cx, cz}, [&] { return build_cell_mouth(seed, cx, cz); });
}

SharedCaveMouth through_tunnel_of_cell(uint64_t seed, int32_t cx, int32_t cz) {
    return t_caches.through.get({seed, cx, cz}, [&] { return build_through_tunnel(seed, cx, cz); });
}

CaveMouthList cave_mouths_touching(uint64_t seed, int32_t cx, int32_t cz) {
    return t_caches.lists.get({seed, cx, cz}, [&] { return CaveMouthList(build_cell_list(seed, cx, cz)); });
}

void clear_cave_mouth_caches() {
    t_caches.mouths.map.clear();
    t_caches.through.map.clear();
    t_caches.lists.map.clear();
}

void apply_cave_mouths(uint64_t seed, int32_t x, int32_t z, Column& c) {
    if (static_cast<uint8_t>(c.biome.kind) < 4 || c.height < 6 || c.height < c.water_level) return;
    if (world_kind_of_seed(seed) != WorldKind::Biomes) return;
    const CaveMouthList list =
        cave_mouths_touching(seed, base::floor_div(x, kMouthCell), base::floor_div(z, kMouthCell));
    apply_cave_mouth_list(seed, x, z, *list, c);
}

void apply_cave_mouth_list(uint64_t seed, int32_t x, int32_t z, const std::vector<SharedCaveMouth>& list,
                           Column& c) {
    if (list.empty()) return;

    const float px = static_cast<float>(x) + 0.5f;
    const float pz = static_cast<float>(z) + 0.5f;
    float lowest = std::numeric_limits<float>::infinity();
    std::vector<Span> spans;
    for (const SharedCaveMouth& mp : list) {
        const CaveMouth& m = *mp;
        if (px < m.bounds[0] || px > m.bounds[2] || pz < m.bounds[1] || pz > m.bounds[3]) continue;
        if (m.pit) {
            const MouthPit& pit = *m.pit;
            const float dist = distance(px, pz, pit.centre[0], pit.centre[1]);
            if (dist < pit.radius) {
                const float rough = (value_noise(seed ^ 0x514C40ull, px / 3.5f, pz / 3.5f) - 0.5f) * 1.6f;
                const float level =
                    std::max(std::max(dist - pit.flat_radius, 0.0f) * pit.slope + rough, 0.0f) + pit.floor;
                lowest = std::min(lowest, level);
            }
        }
        for (const MouthTunnel& t : m.tunnels)
            tunnel_span(t, px, pz, spans);
        for (const MouthChamber& ch : m.chambers) {
            const float f = (value_noise(ch.salt ^ seed, px / 6.0f, pz / 6.0f) - 0.5f) * 0.3f + 1.0f;
            const float d = distance(px, pz, ch.centre[0], ch.centre[1]) * f;
            if (d >= ch.radius) continue;
            const float q = d / ch.radius;
            const float s = std::sqrt(1.0f - q * q);
            const float lo = ch.floor + 2.0f * (1.0f - std::min(2.0f * s, 1.0f));
            const float hi = ch.floor + s * ch.height;
            const int32_t a = std::max(round_to_i32(lo), 5);
            const int32_t b = round_to_i32(hi);
            if (b - a >= 2) spans.push_back({a, b});
        }
    }

    if (static_cast<float>(c.height) > lowest) {
        const int32_t h = round_to_i32(lowest);
        if (h < c.height) open_from_above(seed, x, z, h, c);
    }
    if (spans.empty()) return;

    std::sort(spans.begin(), spans.end());
    std::vector<Span> merged;
    for (const Span& s : spans) {
        if (!merged.empty() && s.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, s.second);
        else
            merged.push_back(s);
    }
    for (auto it = merged.rbegin(); it != merged.rend(); ++it) {
        const auto [a, b] = *it;
        if (a >= c.height) continue;
        // A span within three levels of the surface opens the column from above.
        if (b > c.height - 4) {
            open_from_above(seed, x, z, a, c);
            continue;
        }
        if (c.gap.present) {
            if (!(b < c.gap.gap_bottom || a > c.gap.gap_top)) {
                c.gap.gap_bottom = static_cast<int16_t>(std::min<int32_t>(a, c.gap.gap_bottom));
                c.gap.gap_top = static_cast<int16_t>(std::max<int32_t>(b, c.gap.gap_top));
            }
        } else {
            c.gap = {true, static_cast<int16_t>(a), static_cast<int16_t>(b)};
        }
        break;
    }
}

}  // namespace mf::world
