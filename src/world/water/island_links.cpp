#include "world/water/island_links.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "base/num.h"
#include "base/panic.h"
#include "world/climate/islands.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"
#include "world/relief/extreme_relief.h"
#include "world/relief/extreme_relief_layout.h"
#include "world/seeds/seed_caches.h"
#include "world/seeds/world_kind.h"
#include "world/water/island_column.h"

namespace mf::world {
namespace {

SeedTable<LinkTable>& link_tables() {
    // Never freed: detached river builds may still read it while the process ends.
    static SeedTable<LinkTable>* const tables = new SeedTable<LinkTable>("island links");
    return *tables;
}

uint8_t height_class(int32_t k) {
    return k < 7 ? 1 : (k < 34 ? 3 : 5);
}

int8_t clamp_strata(int8_t o) {
    return static_cast<int8_t>(std::clamp<int32_t>(o, -10, 10) + 110);
}

int16_t to_i16(int32_t v) {
    return static_cast<int16_t>(
        std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

ColumnGap make_gap(int32_t bottom, int32_t top) {
    return {true, to_i16(bottom), to_i16(top)};
}

bool is_sea_kind(BiomeKind k) {
    return k == BiomeKind::Ocean || k == BiomeKind::Beach;
}

float links_vn(uint64_t seed, float x, float z) {
    return value_noise(seed, x, z);
}

void set_wet(Column& c) {
    c.water_level = kSeaLevel;
    c.has_water = true;
}

// Where the link's centre line runs relative to the column.
struct LinkFrame {
    float s;     // 0..1 along the link
    float base;  // ground height of the line at s
    float J;     // distance from the bowed centre line
    uint64_t ls;
};

void apply_causeway(const IslandLink& link, const LinkFrame& f, float X, float Z, uint64_t colhash,
                    Column& c) {
    const int32_t D = c.height;
    const float crest = f.base + 0.8f * (links_vn(f.ls ^ 1, X / 23.0f, Z / 23.0f) - 0.5f);
    const float hw = (0.85f + 0.3f * links_vn(f.ls ^ 2, X / 31.0f, Z / 31.0f)) * link.width;
    const float slope = crest > 9.0f ? 1.6f : 0.55f;
    const int32_t K = round_to_i32(crest - std::max(f.J - hw, 0.0f) * slope +
                                   0.6f * (links_vn(f.ls ^ 3, X / 4.0f, Z / 4.0f) - 0.5f));
    if (K <= D || K < -3) return;
    if (crest > 9.0f) {
        c.height = K;
        c.gap = {};
        set_wet(c);
        c.biome = link.biome;
        c.terrain_class = height_class(K);
        c.surface = f.J < 1.4f ? Block::Gravel : (f.J < hw ? Block::Grass : Block::MossyStone);
        c.soil_depth = c.surface == Block::Grass ? 1 : 0;
        c.strata_offset = clamp_strata(c.strata_offset);
        return;
    }
    Block surface = Block::Sand;
    int32_t soil = 0;
    if (K >= 5 && f.J < 1.4f) {
        surface = Block::Gravel;
    } else if (K >= 5 && f.J >= 1.4f && f.J < hw - 1.5f && unit(mix(f.ls ^ colhash), 40) < 0.7f) {
        surface = Block::Grass;
        soil = 1;
    }
    const bool land_grass = surface == Block::Grass && !is_sea_kind(link.biome.kind);
    c.height = K;
    c.gap = {};
    set_wet(c);
    c.surface = surface;
    c.soil_depth = soil;
    if (!land_grass) {
        c.biome.kind = BiomeKind::Beach;
        c.terrain_class = 1;
    } else if (is_sea_kind(c.biome.kind) || D <= 4) {
        c.biome = link.biome;
        c.terrain_class = height_class(K);
    }
}

void apply_arch(const IslandLink& link, const LinkFrame& f, float X, float Z, Column& c) {
    const int32_t D = c.height;
    const float q = (2.0f * f.s - 1.0f) * (2.0f * f.s - 1.0f);
    const float hw = (1.0f + 0.5f * q * q) * link.width;
    if (f.J >= hw) return;
    const float deck = f.base + (1.0f - q) * link.rise;
    const float jr = f.J / hw;
    const int32_t top =
        round_to_i32(deck - 1.4f * jr * jr + 0.8f * (links_vn(f.ls ^ 4, X / 3.0f, Z / 3.0f) - 0.5f));
    const int32_t under = round_to_i32(deck - (4.5f + 7.0f * q * q));
    if (top <= D) return;
    c.height = top;
    c.gap = under - D >= 2 ? make_gap(std::max(D, -59), under) : ColumnGap{};
    set_wet(c);
    if (f.J < hw - 0.8f) {
        c.surface = Block::Grass;
        c.soil_depth = 1;
    } else {
        c.surface = Block::MossyStone;
        c.soil_depth = 0;
    }
    c.biome = link.biome;
    c.terrain_class = height_class(top);
    c.strata_offset = clamp_strata(c.strata_offset);
}

void write_ridge(const IslandLink& link, const LinkFrame& f, float g, float X, float Z, int32_t H,
                 ColumnGap gap, Column& c) {
    c.height = H;
    c.gap = gap;
    set_wet(c);
    if (H <= 7) {
        c.surface = f.J < 3.4f ? Block::Gravel : Block::Sand;
        c.soil_depth = 0;
        c.biome.kind = BiomeKind::Beach;
        c.terrain_class = 1;
        return;
    }
    if (g > 0.85f && links_vn(f.ls ^ 7, X / 7.0f, Z / 7.0f) > 0.6f) {
        c.surface = Block::Stone;
        c.soil_depth = 0;
    } else {
        c.surface = Block::Grass;
        c.soil_depth = 1;
    }
    c.biome = link.biome;
    c.terrain_class = H < 34 ? 3 : 5;
    c.strata_offset = clamp_strata(c.strata_offset);
}

void apply_ridge(const IslandLink& link, const LinkFrame& f, float X, float Z, Column& c) {
    const int32_t D = c.height;
    const float g = std::pow(std::sin(base::kPi * clamp01((f.s - 0.06f) / 0.88f)), 0.6f);
    const float hw = (0.8f + 0.4f * g) * link.width;
    if (f.J >= std::max(hw, 3.4f)) return;
    const float rough = 3.0f * (links_vn(f.ls ^ 5, X / 9.0f, Z / 9.0f) - 0.5f) +
                        1.5f * (links_vn(f.ls ^ 6, X / 3.0f, Z / 3.0f) - 0.5f);
    const float crest = f.base + link.rise * g;
    const int32_t top = round_to_i32(rough * g + (1.0f - std::pow(std::min(f.J / hw, 1.0f), 1.7f)) * crest);
    const int32_t pathbase = round_to_i32(f.base);
    if (f.J >= 3.4f) {
        if (top > D) write_ridge(link, f, g, X, Z, top, {}, c);
        return;
    }
    const float jr = f.J / 3.4f;
    const int32_t cut = round_to_i32(2.0f * jr * jr);
    const int32_t floor = pathbase - cut;
    if (top >= floor + 9) {
        const ColumnGap tunnel = make_gap(pathbase, floor + 6);
        if (top > D) {
            write_ridge(link, f, g, X, Z, top, tunnel, c);
        } else if (!c.gap.present && D >= pathbase + 9) {
            c.gap = tunnel;
        }
        return;
    }
    if (pathbase > D) write_ridge(link, f, g, X, Z, pathbase, {}, c);
}

void apply_link(const IslandLink& link, uint64_t seed, float X, float Z, uint64_t colhash, Column& c) {
    const float dx = X - link.start_x;
    const float dz = Z - link.start_z;
    const float t = dx * link.direction_x + dz * link.direction_z;
    if (t < -3.0f || t > link.length + 3.0f) return;
    LinkFrame f;
    f.s = clamp01(t / link.length);
    f.base = link.start_height + f.s * (link.end_height - link.start_height);
    f.J = std::fabs(dz * link.direction_x - dx * link.direction_z - link.sway * std::sin(base::kPi * f.s));
    f.ls = seed ^ link.salt;
    switch (link.kind) {
        case static_cast<uint8_t>(LinkKind::Causeway):
            apply_causeway(link, f, X, Z, colhash, c);
            break;
        case static_cast<uint8_t>(LinkKind::Arch):
            apply_arch(link, f, X, Z, c);
            break;
        default:
            apply_ridge(link, f, X, Z, c);
            break;
    }
}

void apply_channel(const LinkChannel& ch, uint64_t seed, float X, float Z, Block bank, Column& c) {
    const int32_t D = c.height;
    const float dx = X - ch.start_x;
    const float dz = Z - ch.start_z;
    const float t = dx * ch.direction_x + dz * ch.direction_z;
    if (t < -ch.half_width || t > ch.length) return;
    for (const LinkCircle& circle : ch.circles) {
        const float cx = X - circle.x;
        const float cz = Z - circle.z;
        if (std::sqrt(cx * cx + cz * cz) < circle.r) return;
    }
    const float side = dz * ch.direction_x - dx * ch.direction_z +
                       2.5f * (links_vn(seed ^ 0xe217, X / 19.0f, Z / 19.0f) - 0.5f);
    const float dist = t < 0.0f ? std::sqrt(t * t + side * side) : std::fabs(side);
    if (dist >= ch.half_width + 3.2f) return;
    // An arch opening or tunnel that the channel passes under is left alone.
    if (c.gap.present && c.gap.gap_bottom < 5 && c.gap.gap_top >= 8 && D > c.gap.gap_top) return;
    if (dist < ch.half_width) {
        const int32_t bed = round_to_i32(-2.0f * links_vn(seed ^ 0xe218, X / 11.0f, Z / 11.0f));
        if (D <= bed) return;
        c.height = bed;
        c.gap = {};
        set_wet(c);
        c.biome.kind = BiomeKind::Ocean;
        c.terrain_class = 0;
        c.surface = Block::Sand;
        c.soil_depth = 3;
        return;
    }
    if (D > 4 || c.biome.kind == BiomeKind::Ocean) {
        c.height = 4;
        c.gap = {};
        set_wet(c);
        c.biome.kind = BiomeKind::Beach;
        c.terrain_class = 1;
        c.surface = bank;
        c.soil_depth = 0;
    }
}

}  // namespace

// ---- Planning ----

namespace {

struct PlanIsland {
    uint64_t hash = 0;
    float cx = 0.0f, cz = 0.0f, hx = 0.0f, hz = 0.0f;
};

struct V2 {
    float x = 0.0f, z = 0.0f;
};

V2 operator-(V2 a, V2 b) {
    return {a.x - b.x, a.z - b.z};
}
V2 operator+(V2 a, V2 b) {
    return {a.x + b.x, a.z + b.z};
}
V2 operator*(V2 a, float k) {
    return {a.x * k, a.z * k};
}
float length_of(V2 a) {
    return std::sqrt(a.x * a.x + a.z * a.z);
}
// Unit vector, or none when zero or not finite.
std::optional<V2> unit_of(V2 a) {
    const float l = length_of(a);
    if (!(l > 0.0f) || !std::isfinite(l)) return std::nullopt;
    return V2{a.x / l, a.z / l};
}

float distance_to_segment(V2 p, V2 a, V2 b) {
    const V2 ab = b - a;
    const float len2 = std::max(ab.x * ab.x + ab.z * ab.z, 0.001f);
    const float t = std::clamp(((p.x - a.x) * ab.x + (p.z - a.z) * ab.z) / len2, 0.0f, 1.0f);
    return length_of(p - (a + ab * t));
}

float rounded_square_distance(V2 p) {
    const float qx = std::fabs(p.x) - 6400.0f;
    const float qz = std::fabs(p.z) - 6400.0f;
    const float ox = std::max(qx, 0.0f), oz = std::max(qz, 0.0f);
    return std::min(std::max(qx, qz), 0.0f) + std::sqrt(ox * ox + oz * oz);
}

Column finished_at(uint64_t seed, V2 p) {
    return finish_island_column(seed, base::floor_to<int32_t>(p.x), base::floor_to<int32_t>(p.z));
}

Biome link_biome(const Column& c) {
    Biome b = c.biome;
    if (b.kind == BiomeKind::Ocean || b.kind == BiomeKind::Beach || b.kind == BiomeKind::River)
        b = {BiomeKind::Plains, 0};
    return b;
}

std::vector<PlanIsland> islands_near_origin(uint64_t seed) {
    const auto [ox, oz] = island_cell_origin(seed);
    std::set<std::pair<int32_t, int32_t>> cells;
    std::vector<std::pair<std::pair<int32_t, int32_t>, std::pair<float, float>>> ordered;
    for (float z = oz - 7436.0f - 6400.0f; z < oz + 7436.0f + 6400.0f; z += 3200.0f) {
        const int32_t row = base::floor_to<int32_t>(z / 6400.0f);
        const float shift =
            unit(mix(static_cast<uint64_t>(static_cast<int64_t>(row)) * K2 ^ seed ^ 0x4E6C2DFA1180CE87ull),
                 40) *
            6400.0f;
        for (float x = ox - 7436.0f - 12800.0f; x < ox + 7436.0f + 12800.0f; x += 3200.0f) {
            const int32_t col = base::floor_to<int32_t>((x - shift) / 6400.0f);
            if (cells.insert({row, col}).second)
                ordered.push_back(
                    {{row, col},
                     {static_cast<float>(col) * 6400.0f + shift, static_cast<float>(row) * 6400.0f}});
        }
    }
    std::map<uint64_t, PlanIsland> by_hash;
    for (const auto& [cell, corner] : ordered) {
        const IslandLayoutCell layout = regional_biome_at(
            seed, island_records_of_cell(seed, cell.second, cell.first, corner.first, corner.second));
        for (const IslandBox& box : layout.boxes) {
            if (box.tag != 1 || box.index >= layout.islands.size()) continue;
            const Island& island = layout.islands[box.index];
            by_hash.try_emplace(island.hash, PlanIsland{island.hash, island.centre_x, island.centre_z,
                                                        island.half_x, island.half_z});
        }
    }
    std::vector<PlanIsland> out;
    out.reserve(by_hash.size());
    for (const auto& [hash, island] : by_hash)
        out.push_back(island);
    return out;
}

struct ReliefCircle {
    V2 centre;
    float radius = 0.0f;
};

void plan_links(uint64_t seed, LinkTable& table) {
    const std::vector<PlanIsland> islands = islands_near_origin(seed);
    std::vector<ReliefCircle> features;
    if (extreme_relief_allowed(seed)) {
        for (const ExtremeFeature& f : extreme_relief_layout(seed).features)
            features.push_back({{f.centre_x, f.centre_z}, f.radius});
    }
    const uint64_t salt = seed ^ 0xD809A1F6848CD6C1ull;
    for (std::size_t i = 0; i < islands.size(); ++i) {
        for (std::size_t j = i + 1; j < islands.size(); ++j) {
            const PlanIsland& I = islands[i];
            const PlanIsland& J = islands[j];
            const uint64_t lo = std::min(I.hash, J.hash), hi = std::max(I.hash, J.hash);
            const uint64_t v = (lo & 0x7FFFFFFFull) * K1 ^ salt ^ (hi & 0x7FFFFFFFull) * K2;
            uint64_t t = v ^ (v >> 30);
            t *= 0xBF58476D1CE4E5B9ull;
            t ^= t >> 27;
            uint64_t h = t * 0x94D049BB133111EBull;
            h ^= h >> 31;
            const float u2 = unit(t * 0x6824DD899888F580ull, 40);
            if (unit(h, 40) > 0.34f) continue;
            const float gx = std::fabs(I.cx - J.cx) - I.hx - J.hx;
            const float gz = std::fabs(I.cz - J.cz) - I.hz - J.hz;
            const bool case_x = gx > 0.0f && gz < -120.0f;
            const bool case_z = gz > 0.0f && gx < -120.0f;
            if (!case_x && !case_z) continue;
            const float g = case_x ? gx : gz;
            if (!(g >= 4.0f && g <= 420.0f)) continue;
            V2 pi, pj;
            if (case_x) {
                const float lower = std::max(I.cz - I.hz, J.cz - J.hz) + 70.0f;
                const float upper = std::min(I.cz + I.hz, J.cz + J.hz) - 70.0f;
                if (lower > upper) continue;
                const float zl = lower + u2 * (upper - lower);
                const float sg = J.cx - I.cx >= 0.0f ? 1.0f : -1.0f;
                pi = {I.cx + sg * I.hx, zl};
                pj = {J.cx - sg * J.hx, zl};
            } else {
                const float lower = std::max(I.cx - I.hx, J.cx - J.hx) + 70.0f;
                const float upper = std::min(I.cx + I.hx, J.cx + J.hx) - 70.0f;
                if (lower > upper) continue;
                const float xl = lower + u2 * (upper - lower);
                const float sg = J.cz - I.cz >= 0.0f ? 1.0f : -1.0f;
                pi = {xl, I.cz + sg * I.hz};
                pj = {xl, J.cz - sg * J.hz};
            }
            const auto [wix, wiz] = layout_to_world(seed, pi.x, pi.z);
            const auto [wjx, wjz] = layout_to_world(seed, pj.x, pj.z);
            const V2 wi{wix, wiz}, wj{wjx, wjz};
            const auto d = unit_of(wj - wi);
            if (!d) continue;
            const V2 mid = (wi + wj) * 0.5f;
            if (island_at(seed, mid.x, mid.z).land >= 0.0f) continue;
            const auto ca = island_shore_along_ray(wi.x, wi.z, seed, -d->x, -d->z, I.hash);
            const auto cb = island_shore_along_ray(wj.x, wj.z, seed, d->x, d->z, J.hash);
            if (!ca || !cb) continue;
            const V2 coast_a{ca->first, ca->second}, coast_b{cb->first, cb->second};
            const float dist = length_of(coast_b - coast_a);
            if (!(dist >= 10.0f && dist <= 360.0f)) continue;
            const auto dir = unit_of(coast_b - coast_a);
            if (!dir) continue;
            const V2 S = coast_a - *dir * 26.0f;
            const V2 E = coast_b + *dir * 26.0f;
            if (rounded_square_distance(S) > 300.0f || rounded_square_distance(E) > 300.0f) continue;
            if (std::any_of(features.begin(), features.end(), [&](const ReliefCircle& f) {
                    return distance_to_segment(f.centre, S, E) < f.radius + 90.0f;
                }))
                continue;
            const V2 se_mid = (S + E) * 0.5f;
            if (std::any_of(table.links.begin(), table.links.end(), [&](const IslandLink& l) {
                    return distance_to_segment(se_mid, {l.start_x, l.start_z}, {l.end_x, l.end_z}) < 250.0f;
                }))
                continue;
            const Column a4 = finished_at(seed, coast_a - *dir * 4.0f);
            const Column a10 = finished_at(seed, coast_a - *dir * 10.0f);
            const Column a16 = finished_at(seed, coast_a - *dir * 16.0f);
            const Column b4 = finished_at(seed, coast_b + *dir * 4.0f);
            const Column b10 = finished_at(seed, coast_b + *dir * 10.0f);
            const Column b16 = finished_at(seed, coast_b + *dir * 16.0f);
            if (a10.height < 3 || b10.height < 3) continue;
            const bool low = std::max({a4.height, a10.height, a16.height}) <= 12 &&
                             std::max({b4.height, b10.height, b16.height}) <= 12;
            const auto fa10 = static_cast<float>(a10.height);
            const auto fb10 = static_cast<float>(b10.height);
            const float dh = std::fabs(fa10 - fb10);
            const float ua = unit(h, 29), ub = unit(h, 25), uc = unit(h, 17), uv = unit(h, 21),
                        ud = unit(h, 13);
            std::optional<LinkKind> kind;
            if (low) {
                if (ua < 0.42f)
                    kind = LinkKind::Causeway;
                else if (ua < 0.74f && dist >= 40.0f && dist <= 300.0f)
                    kind = LinkKind::Ridge;
                else if (dist <= 240.0f)
                    kind = LinkKind::Arch;
                else
                    kind = LinkKind::Causeway;
            } else if (dist <= 260.0f && dh < dist * 0.5f + 10.0f) {
                if (ua < 0.4f)
                    kind = LinkKind::Arch;
                else if (ua < 0.72f)
                    kind = LinkKind::Ridge;
                else
                    kind = dh <= dist * 0.25f ? LinkKind::Causeway : LinkKind::Ridge;
            } else if (dh < dist * 0.25f) {
                kind = ua >= 0.5f ? LinkKind::Causeway : LinkKind::Ridge;
            }
            if (!kind) continue;
            IslandLink link;
            V2 start = S, end = E;
            switch (*kind) {
                case LinkKind::Causeway:
                    link.start_height = low ? 5.0f : std::max(fa10, 5.0f);
                    link.end_height = low ? 5.0f : std::max(fb10, 5.0f);
                    link.width = low ? 4.0f + 4.0f * ub : 2.5f + 2.0f * ub;
                    link.sway = (uv - 0.5f) * (low ? 0.22f : 0.12f) * dist;
                    break;
                case LinkKind::Arch:
                    start = coast_a - *dir * 10.0f;
                    end = coast_b + *dir * 10.0f;
                    link.start_height = fa10;
                    link.end_height = fb10;
                    link.width = 3.5f + 2.0f * ub;
                    link.rise = std::max(18.0f + 15.0f * uc - (fa10 + fb10) / 2.0f, 6.0f + 0.06f * dist);
                    break;
                case LinkKind::Ridge:
                    link.start_height = low ? 6.0f : std::max(fa10, 6.0f);
                    link.end_height = low ? 6.0f : std::max(fb10, 6.0f);
                    link.width = 16.0f + 10.0f * ub;
                    link.rise = 30.0f + 30.0f * uc;
                    link.sway = (uv - 0.5f) * 0.1f * dist;
                    break;
            }
            link.kind = static_cast<uint8_t>(*kind);
            link.start_x = start.x;
            link.start_z = start.z;
            link.end_x = end.x;
            link.end_z = end.z;
            link.direction_x = dir->x;
            link.direction_z = dir->z;
            link.length = length_of(end - start);
            link.biome = link_biome(ud < 0.5f ? a10 : b10);
            link.salt = h;
            link.island_a = I.hash;
            link.island_b = J.hash;
            link.coast_a_x = coast_a.x;
            link.coast_a_z = coast_a.z;
            link.coast_b_x = coast_b.x;
            link.coast_b_z = coast_b.z;
            table.links.push_back(link);
        }
    }
}

void plan_channels(uint64_t seed, LinkTable& table) {
    if (!extreme_relief_allowed(seed)) return;
    for (const ExtremeFeature& f : extreme_relief_layout(seed).features) {
        if (f.kind != ExtremeKind::SkyArches) continue;
        const V2 c{f.centre_x, f.centre_z};
        const float r = f.radius;
        std::optional<std::pair<V2, float>> best;  // ray, t
        float best_score = 0.0f;
        for (int k = 0; k < 24; ++k) {
            const float angle = static_cast<float>(k) * base::kTwoPi / 24.0f;
            const V2 ray{std::cos(angle), std::sin(angle)};
            bool high = false;
            for (float t = 0.4f * r; t < 1100.0f; t += 4.0f) {
                const Column col = finished_at(seed, c + ray * t);
                if (!high) {
                    high = col.height >= 8;
                    continue;
                }
                if (col.height <= 1 && col.biome.kind == BiomeKind::Ocean && t > 0.8f * r) {
                    const float score = (1.0f - (f.dir_x * ray.x + f.dir_z * ray.z)) * 110.0f + t;
                    if (!best || score < best_score) {
                        best = {ray, t};
                        best_score = score;
                    }
                    break;
                }
            }
        }
        if (!best) continue;
        const auto [ray, t] = *best;
        LinkChannel ch;
        for (const FloatingIsland& circle : f.floating_islands)
            ch.circles.push_back({circle.x, circle.z, circle.radius + 2.5f});
        const V2 start = c + ray * (0.45f * r);
        const V2 end = c + ray * (t + 14.0f);
        ch.start_x = start.x;
        ch.start_z = start.z;
        ch.end_x = end.x;
        ch.end_z = end.z;
        ch.direction_x = ray.x;
        ch.direction_z = ray.z;
        ch.feature_x = c.x;
        ch.feature_z = c.z;
        ch.length = length_of(end - start);
        const uint64_t rotated = (f.hash << 1) | (f.hash >> 63);
        ch.half_width = 6.0f + 2.0f * (static_cast<float>(rotated & 0xFFFFFFull) / 16777216.0f);
        table.channels.push_back(std::move(ch));
    }
}

}  // namespace

std::pair<float, float> layout_to_world(uint64_t seed, float x, float z) {
    const auto [ox, oz] = island_cell_origin(seed);
    float qx = x - ox, qz = z - oz;
    for (int i = 0; i < 10; ++i) {
        const IslandHit hit = island_at(seed, qx, qz);
        qx += x - hit.wx;
        qz += z - hit.wz;
    }
    return {qx, qz};
}

void insert_box_into_link_cells(LinkTable& table, uint16_t entry, float min_x, float min_z, float max_x,
                                float max_z) {
    const int32_t x0 = base::floor_to<int32_t>(min_x / 256.0f), x1 = base::floor_to<int32_t>(max_x / 256.0f);
    const int32_t z0 = base::floor_to<int32_t>(min_z / 256.0f), z1 = base::floor_to<int32_t>(max_z / 256.0f);
    for (int32_t cz = z0; cz <= z1; ++cz)
        for (int32_t cx = x0; cx <= x1; ++cx)
            table.grid[link_cell_key(cx, cz)].push_back(entry);
}

void build_island_links(uint64_t seed, LinkTable& table) {
    table = LinkTable{};
    if (world_kind_of_seed(seed) != WorldKind::Biomes) return;
    plan_links(seed, table);
    plan_channels(seed, table);
    if (table.links.size() + table.channels.size() > 65536)
        panic("more than 65536 island links and channels");
    for (std::size_t k = 0; k < table.links.size(); ++k) {
        const IslandLink& l = table.links[k];
        const float m = l.width + 70.0f;
        insert_box_into_link_cells(table, static_cast<uint16_t>(k), std::min(l.start_x, l.end_x) - m,
                                   std::min(l.start_z, l.end_z) - m, std::max(l.start_x, l.end_x) + m,
                                   std::max(l.start_z, l.end_z) + m);
    }
    for (std::size_t k = 0; k < table.channels.size(); ++k) {
        const LinkChannel& c = table.channels[k];
        const float m = c.half_width + 8.0f;
        insert_box_into_link_cells(table, static_cast<uint16_t>(table.links.size() + k),
                                   std::min(c.start_x, c.end_x) - m, std::min(c.start_z, c.end_z) - m,
                                   std::max(c.start_x, c.end_x) + m, std::max(c.start_z, c.end_z) + m);
    }
}

const std::shared_ptr<const LinkTable>& link_table_of_seed(uint64_t seed) {
    return link_tables().get_on_thread(seed, [](uint64_t s) {
        auto fresh = std::make_shared<LinkTable>();
        build_island_links(s, *fresh);
        return fresh;
    });
}

void apply_link_table(const LinkTable& table, uint64_t seed, int32_t x, int32_t z, Column& c) {
    const float X = static_cast<float>(x) + 0.5f;
    const float Z = static_cast<float>(z) + 0.5f;
    if (table.grid.empty()) return;
    const int32_t cx = base::floor_to<int32_t>(X / 256.0f);
    const int32_t cz = base::floor_to<int32_t>(Z / 256.0f);
    const auto cell = table.grid.find(link_cell_key(cx, cz));
    if (cell == table.grid.end() || cell->second.empty()) return;

    const uint64_t colhash =
        widen(base::saturating_cast<int32_t>(X)) * K1 ^ widen(base::saturating_cast<int32_t>(Z)) * K2;
    const Block bank = unit(mix(colhash ^ seed ^ 0xe219), 40) < 0.6f ? Block::Gravel : Block::Limestone;

    const std::size_t link_count = table.links.size();
    for (uint16_t n : cell->second) {
        if (n < link_count) {
            apply_link(table.links[n], seed, X, Z, colhash, c);
            continue;
        }
        const std::size_t index = n - link_count;
        if (index >= table.channels.size()) {
            panic("island link grid names channel " + std::to_string(index) + " of " +
                  std::to_string(table.channels.size()));
        }
        apply_channel(table.channels[index], seed, X, Z, bank, c);
    }
}

void apply_island_links(uint64_t seed, int32_t x, int32_t z, Column& column) {
    // Every column asks: a copy of the pointer would make every worker write its count.
    apply_link_table(*link_table_of_seed(seed), seed, x, z, column);
}

}  // namespace mf::world
