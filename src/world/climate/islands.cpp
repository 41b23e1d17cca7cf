// The island layout of Biomes worlds: layout cells and their islands, the land value and the
// biome blend of a point, and the small queries built on them; the river line of Islands-world
// islands too.
#include "world/climate/islands.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <compare>
#include <limits>
#include <span>

#include "base/num.h"
#include "base/panic.h"
#include "world/climate/ext_biomes.h"
#include "world/climate/finite_layout.h"
#include "world/climate/regions.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

constexpr float kCellSize = 6400.0f;

float T(uint64_t h) {
    return unit(h, 40);
}
float R(uint64_t h, int k) {
    return T(std::rotl(h, k & 63));
}

// The layout's octaves are wide and asked at neighbouring points over and over (the columns of a
// chunk, the cells of a river grid), so each salt keeps on its thread the lattice cell it last
// read. Salts that share a slot only cost each other a lookup.
thread_local std::array<ValueNoiseCell, 128> t_layout_cells;

float layout_noise(uint64_t seed, uint64_t salt, float s, float x, float z) {
    return t_layout_cells[(salt * 0x9E3779B97F4A7C15ull) >> 57].sample(seed ^ salt, x / s, z / s);
}

float row_shift(uint64_t seed, int32_t cz) {
    return T(mix(seed ^ 0x4e6c2dfa1180ce87ull ^ (widen(cz) * K2))) * kCellSize;
}

uint32_t cell_slot(int32_t cx, int32_t cz) {
    return static_cast<uint32_t>(mix(widen(cx) * K1 ^ widen(cz) * K2 ^ 0x1a70ull) & 31u);
}

// The site rows of each island kind: (offset across the short axis, site count).
struct SiteRow {
    float v;
    int32_t n;
};
constexpr SiteRow kIsletRows[] = {{0.0f, 1}};
constexpr SiteRow kIsleRows[] = {{-0.27f, 2}, {0.0f, 1}, {0.27f, 2}};
constexpr SiteRow kBigIsleRows[] = {{-0.30f, 3}, {0.0f, 4}, {0.30f, 3}};

std::span<const SiteRow> site_rows(IslandKind kind) {
    switch (kind) {
        case IslandKind::Islet:
            return kIsletRows;
        case IslandKind::Isle:
            return kIsleRows;
        default:
            return kBigIsleRows;
    }
}

// The biome rows the site choice scans, in order; flag 1 never on islets, flag 2 costs on big isles.
std::span<const RegionalProfile> biome_rows() {
    return regional_profiles();
}

// The regional anchor row of a site biome: its climate and roughness.
const RegionalProfile& row_of(Biome b) {
    if (b.kind == BiomeKind::Ext) {
        const auto rows = extended_profiles();
        if (b.ext >= rows.size()) mf::panic("regional biome");
        return rows[b.ext];
    }
    for (const RegionalProfile& p : biome_rows())
        if (p.biome.kind == b.kind) return p;
    mf::panic("regional biome");
}

struct CellContext {
    uint64_t seed;
    int32_t cx, cz;
    bool home_cell;
    IslandLayoutCell* out;
};

float distance(float ax, float az, float bx, float bz) {
    const float dx = ax - bx, dz = az - bz;
    return std::sqrt(dx * dx + dz * dz);
}

std::vector<uint64_t> identity_order(size_t n) {
    std::vector<uint64_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    return order;
}

// The home island's spawn point in (world + offset) coordinates.
std::pair<float, float> home_spawn_point(const Island& island) {
    const IslandSpine& sp = island.spine;
    const float L = std::max(island.half_x, island.half_z);
    const float s = (0.8f + 0.06f * unit(island.hash, 7)) * (0.95f * L / 1.6f);
    const float y = island_layout_noise(sp, s) + 14.0f;
    const float px = 1.6f * (sp.centre_x + s * sp.dir_x - y * sp.dir_z);
    const float pz = 1.6f * (sp.centre_z + s * sp.dir_z + y * sp.dir_x);
    return {px, pz};
}

void add_island(CellContext& ctx, float x0, float z0, float x1, float z1, uint8_t kind_byte, int32_t index) {
    IslandLayoutCell& cell = *ctx.out;
    if (kind_byte == 255) {
        cell.boxes.push_back({0, 0, x0, z0, x1, z1});
        return;
    }
    const IslandKind kind = static_cast<IslandKind>(kind_byte);
    const uint64_t seed = ctx.seed;
    Island isl;
    isl.kind = kind;
    const uint64_t hh =
        mix(seed ^ widen(ctx.cx) * K1 ^ widen(ctx.cz) * K2 ^ widen(index) * K3 ^ 0x1d151e00ull);
    isl.hash = hh;
    isl.home = kind == IslandKind::BigIsle && ctx.home_cell;
    const float cx = 0.5f * (x0 + x1), cz = 0.5f * (z0 + z1);
    float ex = 0.5f * (x1 - x0), ez = 0.5f * (z1 - z0);
    if (kind == IslandKind::Islet) {
        const float shrink = (0.03f + 0.12f * unit(hh, 35)) * std::min(ex, ez);
        ex -= shrink;
        ez -= shrink;
    }
    isl.centre_x = cx;
    isl.centre_z = cz;
    isl.half_x = ex;
    isl.half_z = ez;
    const bool islet = kind == IslandKind::Islet;
    isl.corner_radius = ((islet ? 0.6f : 0.22f) + (islet ? 0.3f : 0.28f) * unit(hh, 34)) * std::min(ex, ez);
    {
        const float u = unit(hh, 33), v = unit(hh, 32);
        isl.coast_inset =
            u < 0.78f ? 30.0f + 25.0f * v : (u < 0.93f ? 72.0f + 64.0f * v : 220.0f + 130.0f * v);
    }
    const float sgn = unit(hh, 31) < 0.5f ? -1.0f : 1.0f;
    const bool wide = ex >= ez;
    const float L = std::max(ex, ez), S = std::min(ex, ez);
    const auto [wcx, wcz] = island_warp(seed, cx, cz);
    const float ccx = 2.0f * cx - wcx, ccz = 2.0f * cz - wcz;
    isl.spine = {ccx / 1.6f,
                 ccz / 1.6f,
                 wide ? sgn : 0.0f,
                 wide ? 0.0f : sgn,
                 0.95f * L / 1.6f,
                 0.9f * S / 1.6f,
                 mix(hh ^ 0x247df676ff652afull)};

    // Site positions.
    std::vector<std::pair<float, float>> pos;
    const auto rows = site_rows(kind);
    for (size_t ri = 0; ri < rows.size(); ++ri) {
        const int32_t n = rows[ri].n;
        for (int32_t k = 0; k < n; ++k) {
            const uint64_t hs =
                mix(widen(k) * K3 ^ static_cast<uint64_t>(ri) * K1 ^ hh ^ 0xcc623af8783354e7ull);
            const float a =
                n == 1 ? 0.0f : ((static_cast<float>(k) + 0.5f) / static_cast<float>(n) - 0.5f) * 0.84f;
            float along = 2.0f * (a + (T(hs) - 0.5f) * 0.1f) * L;
            float across = 2.0f * (rows[ri].v + (unit(hs, 19) - 0.5f) * 0.1f) * S;
            if (islet) along = across = 0.0f;
            pos.emplace_back(cx + (wide ? along : across), cz + (wide ? across : along));
        }
    }
    const size_t n = pos.size();

    // Climate base and spread.
    float p = 0.55f, q = 0.55f, K = 0.62f;
    if (!isl.home) {
        const float u = unit(hh, 29), a = unit(hh, 28), b = unit(hh, 27);
        if (u < 0.32f) {
            p = 0.42f + 0.22f * a, q = 0.3f + 0.5f * b;
        } else if (u < 0.46f) {
            p = 0.02f + 0.28f * a, q = 0.25f + 0.6f * b;
        } else if (u < 0.62f) {
            p = 0.82f + 0.18f * a, q = 0.3f * b;
        } else if (u < 0.78f) {
            p = 0.8f + 0.2f * a, q = 0.6f + 0.4f * b;
        } else if (u < 0.88f) {
            p = 0.65f + 0.2f * a, q = 0.15f + 0.35f * b;
        } else {
            p = a, q = 0.05f + 0.9f * b;
        }
        K = kind == IslandKind::Islet ? 0.0f : (kind == IslandKind::Isle ? 0.42f : 0.62f);
    }
    const float theta = unit(hh, 26) * base::kTwoPi;
    IslandClimateFrame frame;
    frame.centre_x = cx;
    frame.centre_z = cz;
    frame.size = 2.0f * std::max(ex, ez);
    frame.dir_x = std::cos(theta);
    frame.dir_z = std::sin(theta);
    frame.strength = K;
    frame.temperature = p;
    frame.moisture = q;
    frame.island_hash = hh;
    const std::vector<std::pair<float, float>> climate = site_climate_samples(pos, 0, frame);

    // Site order: by distance to the spawn on the home island, by a seeded key elsewhere.
    std::vector<uint64_t> order = identity_order(n);
    if (isl.home) {
        const auto [px, pz] = home_spawn_point(isl);
        sort_sites_by_distance(order, pos, island_warp(seed, px, pz));
    } else {
        sort_sites_by_hash(order, hh);
    }

    // Biomes, in site order.
    const auto rows_b = biome_rows();
    std::vector<Biome> taken;
    for (size_t k = 0; k < n; ++k) {
        const size_t si = order[k];
        Biome chosen{BiomeKind::Plains, 0};
        if (isl.home && k == 0) {
            chosen = {BiomeKind::Forest, 0};
        } else {
            const uint64_t hb = mix(widen(static_cast<int32_t>(si)) * K1 ^ hh ^ 0x94ca40d6324eb0c6ull);
            const bool early = isl.home && k < 3;
            const float amp = islet ? 0.035f : 0.012f;
            const auto [Tt, Mm] = climate[si];
            for (int pass = 0; pass < 2; ++pass) {
                float best = std::numeric_limits<float>::infinity();
                std::optional<size_t> pick;
                for (size_t j = 0; j < rows_b.size(); ++j) {
                    const RegionalProfile& row = rows_b[j];
                    if (pass == 0 && std::find(taken.begin(), taken.end(), row.biome) != taken.end())
                        continue;
                    if (row.class_byte == 1 && islet) continue;
                    if (early) {
                        const BiomeKind bk = row.biome.kind;
                        if (bk != BiomeKind::Plains && bk != BiomeKind::Autumn && bk != BiomeKind::Cherry &&
                            bk != BiomeKind::BirchGrove)
                            continue;
                    }
                    const float dt = Tt - row.w[0];
                    const float dm = 0.9f * (Mm - row.w[1]);
                    const float score = dt * dt + dm * dm + row.w[11] +
                                        (row.class_byte == 2 && kind == IslandKind::BigIsle ? 0.06f : 0.0f) +
                                        amp * R(hb, static_cast<int>(3 * j));
                    if (score < best) {
                        best = score;
                        pick = j;
                    }
                }
                if (pick) {
                    chosen = rows_b[*pick].biome;
                    break;
                }
            }
        }
        taken.push_back(chosen);
    }

    // Site records, in site order: climate pulled toward the chosen biome's anchor.
    std::vector<std::pair<float, float>> ordered_pos(n), ordered_climate(n);
    for (size_t k = 0; k < n; ++k) {
        ordered_pos[k] = pos[order[k]];
        ordered_climate[k] = climate[order[k]];
    }
    isl.sites = island_site_biomes(ordered_pos, ordered_climate, taken);
    cell.islands.push_back(std::move(isl));
    cell.boxes.push_back({1, cell.islands.size() - 1, x0, z0, x1, z1});
}

struct CellSlot {
    uint64_t seed = 0;
    int32_t cx = 0, cz = 0;
    SharedIslandCell cell;
};
thread_local std::array<CellSlot, 32> t_cells;

struct OriginSlot {
    bool present = false;
    uint64_t seed = 0;
    std::pair<float, float> offset;
};
thread_local OriginSlot t_origin;

// The cell holding a warped point, with the cell's row shift applied.
SharedIslandCell cell_at(uint64_t seed, float wx, float wz) {
    const int32_t cz = base::floor_to<int32_t>(wz / kCellSize);
    const float E = row_shift(seed, cz);
    const int32_t cx = base::floor_to<int32_t>((wx - E) / kCellSize);
    return island_cell_cache(cell_slot(cx, cz), seed, cx, cz, static_cast<float>(cx) * kCellSize + E,
                             static_cast<float>(cz) * kCellSize);
}

// The island in a cell at a warped point: its index and land value.
void locate(uint64_t seed, IslandHit& hit) {
    const float wx = hit.wx, wz = hit.wz;
    for (const IslandBox& b : hit.cell->boxes) {
        if (!(b.min_x <= wx && wx < b.max_x && b.min_z <= wz && wz < b.max_z)) continue;
        if (b.tag == 0) return;
        if (b.index >= hit.cell->islands.size()) mf::panic("island index outside its cell");
        const Island& I = hit.cell->islands[b.index];
        const float r = I.corner_radius;
        const float qx = std::fabs(wx - I.centre_x) - std::max(I.half_x - r, 0.0f);
        const float qz = std::fabs(wz - I.centre_z) - std::max(I.half_z - r, 0.0f);
        const float mx = std::max(qx, 0.0f), mz = std::max(qz, 0.0f);
        const float d = std::sqrt(mx * mx + mz * mz) + std::min(std::max(qx, qz), 0.0f) - r;
        const float t = (-d - I.coast_inset - 18.0f * layout_noise(seed, 0x7c01, 170.0f, wx, wz)) / 192.0f;
        const float s0 = smooth01((layout_noise(seed, 0xba11, 368.0f, wx, wz) - 0.7f) / 0.16000003f);
        const float s1 = smooth01((t - 0.8f) / 1.4000001f);
        const float k = I.kind == IslandKind::Islet ? 0.35f : 0.8f;
        hit.found = true;
        hit.index = b.index;
        hit.land = t - (0.12f * layout_noise(seed, 0xba12, 37.0f, wx, wz) + (1.0f - s1) * s0 * k);
        return;
    }
}

}  // namespace

const Island& IslandHit::island() const {
    if (!found || !cell || index >= cell->islands.size()) mf::panic("island index outside its cell");
    return cell->islands[index];
}

std::pair<float, float> island_warp(uint64_t seed, float x, float z) {
    const float wx = x + 520.0f * (layout_noise(seed, 0x3a15, 2400.0f, x, z) - 0.5f) +
                     272.0f * (layout_noise(seed, 0x3a11, 608.0f, x, z) - 0.5f) +
                     64.0f * (layout_noise(seed, 0x3a13, 152.0f, x, z) - 0.5f);
    const float wz = z + 520.0f * (layout_noise(seed, 0x3a16, 2400.0f, x, z) - 0.5f) +
                     272.0f * (layout_noise(seed, 0x3a12, 608.0f, x, z) - 0.5f) +
                     64.0f * (layout_noise(seed, 0x3a14, 152.0f, x, z) - 0.5f);
    return {wx, wz};
}

std::vector<float> island_cut_positions(uint64_t h, int32_t salt, float length, int32_t n) {
    std::vector<float> cuts{0.0f};
    for (int32_t j = 1; j < n; ++j)
        cuts.push_back(length * (static_cast<float>(j) + 0.3f * (R(h, j + salt) - 0.5f)) /
                       static_cast<float>(n));
    cuts.push_back(length);
    return cuts;
}

IslandLayoutCell island_records_of_cell(uint64_t seed, int32_t cx, int32_t cz, float origin_x,
                                        float origin_z) {
    IslandLayoutCell cell;
    CellContext ctx{seed, cx, cz, cx == 0 && cz == 0, &cell};
    const uint64_t h = mix(seed ^ widen(cx) * K1 ^ widen(cz) * K2 ^ 0x61a715f2ac08a645ull);
    const float Wx = 3900.0f + 900.0f * R(h, 1);
    const float Wz = 3900.0f + 900.0f * R(h, 2);

    struct Rect {
        float a, b, c, d;
    };
    std::vector<Rect> strips;
    const std::vector<float> c = island_cut_positions(h, 10, kCellSize, 4);
    for (int i = 0; i < 4; ++i)
        strips.push_back({Wx, c[i], kCellSize, c[i + 1]});
    int32_t nb = static_cast<int32_t>(std::max(std::round(Wx / 1700.0f), 0.0f));
    if (nb < 3) nb = 2;
    const std::vector<float> b = island_cut_positions(h, 20, Wx, nb);
    for (int32_t j = 0; j < nb; ++j)
        strips.push_back({b[j], Wz, b[j + 1], kCellSize});

    const bool mx = R(h, 3) < 0.5f, mz = R(h, 4) < 0.5f;
    const auto place = [&](const Rect& r) {
        return Rect{(mx ? kCellSize - r.c : r.a) + origin_x, (mz ? kCellSize - r.d : r.b) + origin_z,
                    (mx ? kCellSize - r.a : r.c) + origin_x, (mz ? kCellSize - r.b : r.d) + origin_z};
    };
    add_island(ctx, (mx ? kCellSize - Wx : 0.0f) + origin_x, (mz ? kCellSize - Wz : 0.0f) + origin_z,
               (mx ? kCellSize : Wx) + origin_x, (mz ? kCellSize : Wz) + origin_z,
               static_cast<uint8_t>(IslandKind::BigIsle), 0);
    for (size_t i = 0; i < strips.size(); ++i) {
        const Rect r = place(strips[i]);
        const int32_t ii = static_cast<int32_t>(i);
        const float v = T(mix(widen(ii) * K1 ^ h ^ 0xc4ceb9fe1a85ec53ull));
        if (v < 0.55f) {
            add_island(ctx, r.a, r.b, r.c, r.d, static_cast<uint8_t>(IslandKind::Isle), ii + 1);
            continue;
        }
        const float w = r.c - r.a, g = r.d - r.b;
        int32_t nx = round_to_i32(w / 560.0f), nz = round_to_i32(g / 560.0f);
        if (nx < 3) nx = 2;
        if (nz < 3) nz = 2;
        const float sx = w / static_cast<float>(nx), sz = g / static_cast<float>(nz);
        for (int32_t row = 0; row < nz; ++row) {
            for (int32_t col = 0; col < nx; ++col) {
                const int32_t idx = 100 * ii + 100 + row * nx + col;
                const float x0 = r.a + static_cast<float>(col) * sx, z0 = r.b + static_cast<float>(row) * sz;
                const float u = T(mix(widen(idx) * K1 ^ h ^ 0x899d73fc350bd8a6ull));
                add_island(ctx, x0, z0, x0 + sx, z0 + sz,
                           u < 0.82f ? static_cast<uint8_t>(IslandKind::Islet) : 255, idx);
            }
        }
    }
    return cell;
}

std::vector<std::pair<float, float>> site_climate_samples(std::span<const std::pair<float, float>> positions,
                                                          int32_t first_site, const IslandClimateFrame& f) {
    std::vector<std::pair<float, float>> out;
    out.reserve(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        const int32_t k = static_cast<int32_t>(static_cast<uint32_t>(first_site) + static_cast<uint32_t>(i));
        const float gx = (positions[i].first - f.centre_x) / f.size;
        const float gz = (positions[i].second - f.centre_z) / f.size;
        const float along = gx * f.dir_x + gz * f.dir_z;
        const float across = gz * f.dir_x - gx * f.dir_z;
        const uint64_t h = mix(widen(k) * K1 ^ f.island_hash ^ 0x59a6b4a7f76fa0faull);
        out.emplace_back(clamp01(f.temperature + 1.8f * f.strength * along + 0.08f * (T(h) - 0.5f)),
                         clamp01(f.moisture + 1.5f * f.strength * across + 0.1f * (unit(h, 21) - 0.5f)));
    }
    return out;
}

std::vector<IslandSite> island_site_biomes(std::span<const std::pair<float, float>> positions,
                                           std::span<const std::pair<float, float>> samples,
                                           std::span<const Biome> biomes) {
    if (samples.size() != positions.size() || biomes.size() != positions.size())
        mf::panic("island site lists of different lengths");
    std::vector<IslandSite> out;
    out.reserve(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        const RegionalProfile& anchor = row_of(biomes[i]);
        IslandSite s;
        s.x = positions[i].first;
        s.z = positions[i].second;
        s.temperature = anchor.w[0] + 0.3f * (samples[i].first - anchor.w[0]);
        s.moisture = anchor.w[1] + 0.3f * (samples[i].second - anchor.w[1]);
        s.relief = anchor.w[2];
        s.biome = biomes[i];
        out.push_back(s);
    }
    return out;
}

void sort_sites_by_distance(std::vector<uint64_t>& indices, std::span<const std::pair<float, float>> points,
                            std::pair<float, float> centre) {
    std::vector<std::pair<float, uint64_t>> keyed;
    keyed.reserve(indices.size());
    for (const uint64_t i : indices) {
        if (i >= points.size()) mf::panic("island site index outside its list");
        keyed.emplace_back(distance(points[i].first, points[i].second, centre.first, centre.second), i);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return std::strong_order(a.first, b.first) < 0; });
    for (size_t k = 0; k < keyed.size(); ++k)
        indices[k] = keyed[k].second;
}

void sort_sites_by_hash(std::vector<uint64_t>& indices, uint64_t seed) {
    const auto key = [seed](uint64_t i) {
        return mix(widen(static_cast<int32_t>(i)) * K1 ^ 0x64b7ce6b972b1256ull ^ seed);
    };
    std::stable_sort(indices.begin(), indices.end(), [&](uint64_t a, uint64_t b) { return key(a) < key(b); });
}

SharedIslandCell island_cell_cache(uint32_t slot, uint64_t seed, int32_t cx, int32_t cz, float origin_x,
                                   float origin_z) {
    CellSlot& s = t_cells.at(slot);
    if (s.cell && s.seed == seed && s.cx == cx && s.cz == cz) return s.cell;
    // Building may itself use the table (the regional pass builds the seed's layout once).
    SharedIslandCell cell = std::make_shared<const IslandLayoutCell>(
        regional_biome_at(seed, island_records_of_cell(seed, cx, cz, origin_x, origin_z)));
    CellSlot& fresh = t_cells.at(slot);
    fresh = {seed, cx, cz, cell};
    return cell;
}

std::pair<float, float> island_cell_origin(uint64_t seed) {
    if (t_origin.present && t_origin.seed == seed) return t_origin.offset;
    const IslandLayoutCell cell = island_records_of_cell(seed, 0, 0, row_shift(seed, 0), 0.0f);
    const auto home =
        std::find_if(cell.islands.begin(), cell.islands.end(), [](const Island& i) { return i.home; });
    if (home == cell.islands.end()) mf::panic("big island");
    const auto [px, pz] = home_spawn_point(*home);
    const uint64_t v = mix(seed ^ 0x5bac0001ull);
    const float jx = static_cast<float>(static_cast<int32_t>(v % 41) - 20);
    const float jz = static_cast<float>(static_cast<int32_t>((v >> 16) % 41) - 20);
    const std::pair<float, float> offset{static_cast<float>(round_to_i32(px)) - jx,
                                         static_cast<float>(round_to_i32(pz)) - jz};
    t_origin = {true, seed, offset};
    return offset;
}

IslandHit island_at(uint64_t seed, float x, float z) {
    IslandHit hit;
    std::tie(hit.ox, hit.oz) = island_cell_origin(seed);
    std::tie(hit.wx, hit.wz) = island_warp(seed, x + hit.ox, z + hit.oz);
    hit.cell = cell_at(seed, hit.wx, hit.wz);
    locate(seed, hit);
    return hit;
}

IslandBlend island_blend(uint64_t seed, const IslandHit& hit) {
    IslandBlend out;
    const float px = hit.wx, pz = hit.wz;
    if (!hit.found) {
        out.entries[0] = {{BiomeKind::Plains, 0}, 1.0f};
        out.entries[1] = {{BiomeKind::Plains, 0}, 0.0f};
        out.entries[2] = {{BiomeKind::Plains, 0}, 0.0f};
        out.temperature = layout_noise(seed, 0x7e31, 1100.0f, px, pz);
        out.moisture = layout_noise(seed, 0x4a97, 1000.0f, px, pz);
        out.relief = 0.1f;
        return out;
    }
    const Island& I = hit.island();
    const float qx = px + 220.0f * (layout_noise(seed, 0x7e61, 330.0f, px, pz) - 0.5f) +
                     56.0f * (layout_noise(seed, 0x7e63, 70.0f, px, pz) - 0.5f);
    const float qz = pz + 220.0f * (layout_noise(seed, 0x7e62, 330.0f, px, pz) - 0.5f) +
                     56.0f * (layout_noise(seed, 0x7e64, 70.0f, px, pz) - 0.5f);
    std::array<const IslandSite*, 3> kept{};
    std::array<float, 3> dist{};
    size_t count = 0;
    for (const IslandSite& s : I.sites) {
        const float d = distance(s.x, s.z, qx, qz);
        size_t at = count;
        while (at > 0 && d < dist[at - 1])
            --at;
        if (at >= 3) continue;
        for (size_t j = std::min<size_t>(count, 2); j > at; --j) {
            kept[j] = kept[j - 1];
            dist[j] = dist[j - 1];
        }
        kept[at] = &s;
        dist[at] = d;
        count = std::min<size_t>(count + 1, 3);
    }
    if (count == 0) mf::panic("island without sites");
    std::array<float, 3> w{};
    float sum = 0.0f;
    for (size_t k = 0; k < count; ++k) {
        w[k] = std::exp(-(dist[k] - dist[0]) / 55.0f);
        sum += w[k];
    }
    out.temperature = out.moisture = out.relief = 0.0f;
    for (size_t k = 0; k < 3; ++k) {
        if (k < count) {
            w[k] /= sum;
            out.entries[k] = {kept[k]->biome, w[k]};
            out.temperature += w[k] * kept[k]->temperature;
            out.moisture += w[k] * kept[k]->moisture;
            out.relief += w[k] * kept[k]->relief;
        } else {
            out.entries[k] = {kept[0]->biome, 0.0f};
        }
    }
    return out;
}

std::pair<float, float> island_centre_direction(uint64_t seed, float x, float z) {
    const IslandHit hit = island_at(seed, x, z);
    if (!hit.found) return {1.0f, 0.0f};
    const Island& I = hit.island();
    const float vx = I.centre_x - hit.wx, vz = I.centre_z - hit.wz;
    const float inv = 1.0f / std::sqrt(vx * vx + vz * vz);
    if (std::isfinite(inv) && inv > 0.0f) return {vx * inv, vz * inv};
    return {1.0f, 0.0f};
}

IslandInfo island_info_at(uint64_t seed, int32_t x, int32_t z) {
    IslandInfo info;
    if (world_kind_of_seed(seed) != WorldKind::Biomes) return info;
    const IslandHit hit = island_at(seed, static_cast<float>(x), static_cast<float>(z));
    if (!hit.found) return info;
    const Island& I = hit.island();
    info.hash = I.hash;
    info.centre_x = I.centre_x;
    info.centre_z = I.centre_z;
    info.site_count = I.sites.size();
    info.land = hit.land;
    info.kind = static_cast<uint8_t>(I.kind);
    return info;
}

std::vector<IslandSummary> islands_in_rect(uint64_t seed, float x0, float z0, float x1, float z1) {
    const auto [ox, oz] = island_cell_origin(seed);
    const float X0 = x0 + ox, Z0 = z0 + oz, X1 = x1 + ox, Z1 = z1 + oz;
    std::vector<IslandSummary> out;
    std::vector<std::pair<int32_t, int32_t>> visited;
    for (float z = Z0 - kCellSize; z < Z1 + kCellSize; z += 3200.0f) {
        const int32_t cz = base::floor_to<int32_t>(z / kCellSize);
        const float E = row_shift(seed, cz);
        for (float x = X0 - 2.0f * kCellSize; x < X1 + 2.0f * kCellSize; x += 3200.0f) {
            const int32_t cx = base::floor_to<int32_t>((x - E) / kCellSize);
            if (std::find(visited.begin(), visited.end(), std::pair{cx, cz}) != visited.end()) continue;
            visited.emplace_back(cx, cz);
            const SharedIslandCell cell =
                island_cell_cache(cell_slot(cx, cz), seed, cx, cz, static_cast<float>(cx) * kCellSize + E,
                                  static_cast<float>(cz) * kCellSize);
            for (const IslandBox& b : cell->boxes) {
                if (b.tag == 0) continue;
                const Island& I = cell->islands.at(b.index);
                if (!(I.centre_x >= X0 && I.centre_x < X1 && I.centre_z >= Z0 && I.centre_z < Z1)) continue;
                IslandSummary s{I.hash, I.kind, {}};
                for (const IslandSite& site : I.sites)
                    s.site_biomes.push_back(site.biome);
                out.push_back(std::move(s));
            }
        }
    }
    return out;
}

std::optional<std::pair<float, float>> island_shore_along_ray(float x, float z, uint64_t seed, float dx,
                                                              float dz, uint64_t hash) {
    for (int32_t i = 0; i < 260; ++i) {
        const float px = x + 2.0f * static_cast<float>(i) * dx;
        const float pz = z + 2.0f * static_cast<float>(i) * dz;
        const IslandHit hit = island_at(seed, px, pz);
        if (hit.found && hit.island().hash == hash && hit.land >= 0.03f) return std::pair{px, pz};
    }
    return std::nullopt;
}

IslandRiverRegion river_region_of_island(const Island& island, float ox, float oz) {
    // The first request for a region plans it from these bounds, so every caller must get the
    // very same floats: one expression for all of them.
    const float cx = island.centre_x - ox;
    const float cz = island.centre_z - oz;
    const float hx = island.half_x + 436.0f;
    const float hz = island.half_z + 436.0f;
    return IslandRiverRegion{island.hash, cx - hx, cz - hz, cx + hx, cz + hz};
}

std::optional<IslandRiverRegion> river_region_at(uint64_t seed, float x, float z) {
    const IslandHit hit = island_at(seed, x, z);
    if (!(hit.land > -0.14f) || !hit.found) return std::nullopt;
    return river_region_of_island(hit.island(), hit.ox, hit.oz);
}

std::vector<IslandRiverRegion> river_regions_in_rect(uint64_t seed, float x0, float z0, float x1, float z1) {
    const auto [ox, oz] = island_cell_origin(seed);
    // A world point lands in layout space shifted by the offset and warped by at most 428 blocks.
    constexpr float kWarpReach = 430.0f;
    const float lx0 = x0 + ox - kWarpReach, lx1 = x1 + ox + kWarpReach;
    const float lz0 = z0 + oz - kWarpReach, lz1 = z1 + oz + kWarpReach;
    std::vector<IslandRiverRegion> out;
    const int32_t cz0 = base::floor_to<int32_t>(lz0 / kCellSize),
                  cz1 = base::floor_to<int32_t>(lz1 / kCellSize);
    for (int32_t cz = cz0; cz <= cz1; ++cz) {
        const float E = row_shift(seed, cz);
        const int32_t cx0 = base::floor_to<int32_t>((lx0 - E) / kCellSize);
        const int32_t cx1 = base::floor_to<int32_t>((lx1 - E) / kCellSize);
        for (int32_t cx = cx0; cx <= cx1; ++cx) {
            const SharedIslandCell cell =
                island_cell_cache(cell_slot(cx, cz), seed, cx, cz, static_cast<float>(cx) * kCellSize + E,
                                  static_cast<float>(cz) * kCellSize);
            for (const IslandBox& b : cell->boxes) {
                if (b.tag == 0 || b.index >= cell->islands.size()) continue;
                if (b.max_x < lx0 || b.min_x > lx1 || b.max_z < lz0 || b.min_z > lz1) continue;
                const IslandRiverRegion region = river_region_of_island(cell->islands[b.index], ox, oz);
                const bool seen = std::any_of(
                    out.begin(), out.end(), [&](const IslandRiverRegion& r) { return r.key == region.key; });
                if (!seen) out.push_back(region);
            }
        }
    }
    return out;
}

float island_layout_noise(uint64_t hash, float s, float half_width) {
    return 11.0f * (value_noise(hash ^ 0x3f2c, 0.032f * s, 1.17f) - 0.5f) +
           43.0f * (value_noise(hash ^ 0xa713, 0.012f * s, 0.14f) - 0.5f) +
           (0.15f + 0.17f * unit(hash, 17)) * half_width;
}

float island_layout_noise(const IslandSpine& spine, float s) {
    return island_layout_noise(spine.hash, s, spine.short_half);
}

IslandLayoutCell regional_biome_at(uint64_t seed, IslandLayoutCell cell) {
    const std::shared_ptr<const FiniteBiomeLayout> layout = finite_map_layout(seed, [seed] {
        const auto [ox, oz] = island_cell_origin(seed);
        IslandGridView grid;
        grid.origin_x = ox;
        grid.origin_z = oz;
        grid.islands_of_cell = [seed](int32_t row, int32_t col, float x, float z) {
            std::vector<LayoutIsland> out;
            for (const Island& I : island_records_of_cell(seed, col, row, x, z).islands) {
                LayoutIsland li;
                li.key = I.hash;
                li.centre_x = I.centre_x;
                li.centre_z = I.centre_z;
                li.half_x = I.half_x;
                li.half_z = I.half_z;
                li.kind = static_cast<uint8_t>(I.kind);
                for (const IslandSite& s : I.sites)
                    li.blobs.push_back({s.temperature, s.moisture, s.biome});
                out.push_back(std::move(li));
            }
            return out;
        };
        return grid;
    });
    for (IslandBox& b : cell.boxes) {
        if (b.tag == 0) continue;
        if (layout->island_keys.empty() || !layout->island_keys.contains(cell.islands.at(b.index).hash))
            b.tag = 0;
    }
    std::optional<Biome> single;
    if (const SharedOptions& options = registered_world_settings(seed); options && options->single_biome)
        single = biome_by_slug(*options->single_biome);
    for (Island& I : cell.islands) {
        for (size_t r = 0; r < I.sites.size(); ++r) {
            std::optional<Biome> give = single;
            if (!give) {
                const auto it = layout->blob_biomes.find(std::pair<uint64_t, uint64_t>{I.hash, r});
                if (it != layout->blob_biomes.end()) give = it->second;
            }
            if (!give) continue;
            const BiomeClimate c = biome_climate(*give);
            IslandSite& s = I.sites[r];
            s.biome = *give;
            s.temperature = c.warmth;
            s.moisture = c.wetness;
            s.relief = c.highland;
        }
    }
    return cell;
}

}  // namespace mf::world
