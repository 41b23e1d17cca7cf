#include "world/gen/structures/settlements.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>
#include <tuple>

#include "base/num.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/block_sinks.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/column/column_generator.h"
#include "world/gen/structures/building_pads.h"
#include "world/gen/structures/headland_towers.h"
#include "world/gen/structures/landmarks.h"
#include "world/relief/finite_map.h"
#include "world/seeds/seed_caches.h"
#include "world/seeds/world_kind.h"
#include "world/towns/templates.h"
#include "world/water/coast.h"

namespace mf::world {
namespace {

using base::floor_div;

constexpr uint64_t kSiteCellSalt = 0xda44;

uint64_t site_cell_hash(uint64_t seed, int32_t cx, int32_t cz) {
    return salted_mix(widen(cx) * K1 ^ widen(cz) * K2 ^ seed, kSiteCellSalt);
}

// Distance from (x, z) to the inclusive rectangle at (rx, rz) of size w × d; 0 inside.
float distance_to_rect(int32_t x, int32_t z, int32_t rx, int32_t rz, int32_t w, int32_t d) {
    const int32_t ex = std::max({rx - x, x - (rx + w - 1), 0});
    const int32_t ez = std::max({rz - z, z - (rz + d - 1), 0});
    return std::sqrt(static_cast<float>(ex * ex + ez * ez));
}

// a + (b − a)·s, rounded to the nearest integer.
int32_t blend_height(int32_t a, int32_t b, float s) {
    const float fa = static_cast<float>(a);
    return round_to_i32(fa + (static_cast<float>(b) - fa) * s);
}

const Template& plan_town(const SettlementPlan& plan) {
    return town_templates().at(plan.town);
}

// ---- Plan cache ----

SeedTable<SettlementPlan>& plan_cache() {
    // Never freed: detached river builds may still read it while the process ends.
    static SeedTable<SettlementPlan>* const plans = new SeedTable<SettlementPlan>("settlement plans");
    return *plans;
}

// Level of the lowered ring around the town at distance d (0 < d < 60) from its rectangle.
int32_t ring_level(const Template& town, const SettlementPlan& plan, int32_t x, int32_t z, float d,
                   int32_t natural) {
    if (d < 30.0f) {
        const int32_t lx = std::clamp(x - plan.origin_x, 0, town.width - 1);
        const int32_t lz = std::clamp(z - plan.origin_z, 0, town.depth - 1);
        const int32_t g = town.ground[static_cast<size_t>(lx + lz * town.width)].height;
        return blend_height(g, -3, smooth01((d - 2.0f) / 28.0f));
    }
    return blend_height(-3, std::min(natural, 43), smooth01((d - 30.0f) / 30.0f));
}

std::optional<Road> plan_road(uint64_t seed, const SettlementPlan& plan, const Template& town,
                              const Exit& e) {
    const int32_t sx = e.x + plan.origin_x + e.dx;
    const int32_t sz = e.z + plan.origin_z + e.dz;
    int32_t n = 0;
    int32_t H = 0;
    for (int32_t i = 50; i <= 229 && n == 0; ++i) {
        const int32_t px = sx + i * e.dx;
        const int32_t pz = sz + i * e.dz;
        const Column c = column_with_options(seed, px, pz);
        const float d = distance_to_rect(px, pz, plan.origin_x, plan.origin_z, town.width, town.depth);
        if (d > 0.0f && d < 60.0f) {
            const int32_t level = ring_level(town, plan, px, pz, d, c.height);
            if (level >= 5) n = i, H = level;
        } else if (c.height >= 5 && c.height >= c.water_level) {
            n = i, H = c.height;
        }
    }
    if (n == 0) return std::nullopt;
    if (2 * std::abs(H - e.height) > n) return std::nullopt;
    Road road{{}, sx, sz, e.dx, e.dz};
    for (int32_t k = 0; k <= n + 2; ++k) {
        const float t = std::min(static_cast<float>(k) / static_cast<float>(n), 1.0f);
        const int32_t level =
            round_to_i32(static_cast<float>(e.height) + static_cast<float>(H - e.height) * t);
        road.profile.push_back(std::max(level, 7));
    }
    for (size_t k = 0; k + 2 < road.profile.size(); ++k) {
        if (std::abs(road.profile[k + 2] - road.profile[k]) > 1) return std::nullopt;
    }
    return road;
}

SettlementPlan build_plan(uint64_t seed) {
    const auto& towns = town_templates();
    SettlementPlan plan;
    plan.town = mix(seed ^ 0x7A11) % towns.size();
    const Template& town = towns[plan.town];
    const uint64_t h = mix(seed ^ 0x5BAC0001);
    const auto cx = static_cast<int32_t>(h % 41) - 20;
    const auto cz = static_cast<int32_t>((h >> 16) % 41) - 20;
    plan.origin_x = cx - town.width / 2;
    plan.origin_z = cz - town.depth / 2;
    const Column centre = column_with_options(seed, cx, cz);
    if (centre.height > 4 && centre.biome.kind != BiomeKind::Classic) plan.biome = centre.biome;
    for (const Exit& e : town.exits) {
        if (auto road = plan_road(seed, plan, town, e)) plan.roads.push_back(std::move(*road));
    }
    return plan;
}

// ---- Cell cache ----

struct CellCache {
    std::shared_mutex lock;
    absl::flat_hash_map<std::tuple<uint64_t, int32_t, int32_t>, std::optional<StructureSite>> cells;

    CellCache() { register_locked_seed_cache("settlement cells", lock, cells); }
};
CellCache& cell_cache() {
    static CellCache cache;
    return cache;
}

std::optional<StructureSite> compute_cell(uint64_t seed, int32_t cx, int32_t cz) {
    const SharedPlan plan = settlement_plan_of_seed(seed);
    if (!plan) return std::nullopt;
    const uint64_t h = mix(seed ^ widen(cx) * K1 ^ widen(cz) * K2 ^ 0x61A715F2B9A92796ull);
    if (h % 100 > 35) return std::nullopt;
    const int32_t sx = cx * 160 + 40 + static_cast<int32_t>((h >> 8) % 80);
    const int32_t sz = cz * 160 + 40 + static_cast<int32_t>((h >> 20) % 80);
    const Template& town = plan_town(*plan);
    if (distance_to_rect(sx, sz, plan->origin_x, plan->origin_z, town.width, town.depth) < 150.0f)
        return std::nullopt;
    const uint64_t g = (h >> 32) % 100;
    uint8_t category = g < 30 ? 3 : g < 54 ? 4 : g < 66 ? 2 : g < 82 ? 6 : g < 90 ? 1 : 5;
    const int32_t K = floor_div(cx, 3);
    const int32_t L = floor_div(cz, 3);
    const uint64_t camp = mix(seed ^ widen(K) * K1 ^ widen(L) * K2 ^ 0x4E6C2DFA4F917E28ull) % 9;
    const int32_t P = floor_div(cx, 2);
    const int32_t O = floor_div(cz, 2);
    const uint64_t tower = mix(seed ^ widen(P) * K1 ^ widen(O) * K2 ^ 0x4E6C2DFA4F91B418ull) & 3;
    if (cx == 3 * K + static_cast<int32_t>(camp % 3) && cz == 3 * L + static_cast<int32_t>(camp / 3) &&
        (h & 0x20) != 0) {
        category = 5;
    } else if (cx == 2 * P + static_cast<int32_t>(tower & 1) &&
               cz == 2 * O + static_cast<int32_t>(tower >> 1) && (h & 0x40) != 0) {
        category = 1;
    } else if (category == 5) {
        category = 4;
    } else if (category == 1) {
        category = 3;
    }
    const auto& table = structure_templates();
    std::vector<uint64_t> candidates;
    for (uint64_t i = 0; i < table.size(); ++i) {
        if (table[i].category == category) candidates.push_back(i);
    }
    if (candidates.empty()) return std::nullopt;
    StructureSite site;
    site.template_index = candidates[(h >> 44) % candidates.size()];
    site.rotation = static_cast<uint8_t>((h >> 56) & 3);
    const Template& t = table[site.template_index];
    site.width = (site.rotation & 1) != 0 ? t.footprint.depth : t.footprint.width;
    site.depth = (site.rotation & 1) != 0 ? t.footprint.width : t.footprint.depth;
    site.x0 = sx - site.width / 2;
    site.z0 = sz - site.depth / 2;
    const std::array<std::pair<int32_t, int32_t>, 5> probes = {
        {{site.x0, site.z0},
         {site.x0 + site.width - 1, site.z0},
         {site.x0, site.z0 + site.depth - 1},
         {site.x0 + site.width - 1, site.z0 + site.depth - 1},
         {sx, sz}}};
    int32_t lo = INT32_MAX;
    int32_t hi = INT32_MIN;
    for (const auto& [x, z] : probes) {
        const Column c = column_with_options(seed, x, z);
        if (c.height < 5 || c.height <= c.water_level || c.terrain_class < 3) return std::nullopt;
        lo = std::min(lo, c.height);
        hi = std::max(hi, c.height);
        site.ground_y = c.height;  // the last probe is the site point
    }
    if (hi - lo > std::max(t.footprint.width, t.footprint.depth) / 6 + 5) return std::nullopt;
    return site;
}

// ---- Fill stages ----

bool structures_on(uint64_t seed) {
    const SharedOptions& options = registered_world_settings(seed);
    return !options || options->structures;
}

void driftwood(uint64_t seed, BlockSink& sink) {
    const SinkBox box = sink.box;
    for (int32_t zc = floor_div(box.z0 - 4, 17); zc <= floor_div(box.z1 + 4, 17); ++zc) {
        for (int32_t xc = floor_div(box.x0 - 4, 17); xc <= floor_div(box.x1 + 4, 17); ++xc) {
            const uint64_t h = hash2(seed, xc, zc, 0xC4CEB9FE1A852E0Cull);
            if (h % 7 != 0) continue;
            const int32_t x = 17 * xc + static_cast<int32_t>((h >> 9) % 17);
            const int32_t z = 17 * zc + static_cast<int32_t>((h >> 17) % 17);
            const Column start = column_with_options(seed, x, z);
            if (start.terrain_class != 1 || start.height < 3) continue;
            const int32_t H = start.height;
            const int32_t n = static_cast<int32_t>((h >> 23) % 3) + 2;
            const bool along_z = (h & 0x100) != 0;
            for (int32_t i = 0; i < n; ++i) {
                const int32_t cx = along_z ? x : x + i;
                const int32_t cz = along_z ? z + i : z;
                if (column_with_options(seed, cx, cz).height == H) sink.put(cx, H, cz, Block::Driftwood);
            }
        }
    }
}

void place_town(const SettlementPlan& plan, BlockSink& sink) {
    const Template& t = plan_town(plan);
    const SinkBox& box = sink.box;
    for (int32_t z = std::max(box.z0, plan.origin_z); z <= std::min(box.z1, plan.origin_z + t.depth - 1);
         ++z) {
        for (int32_t x = std::max(box.x0, plan.origin_x); x <= std::min(box.x1, plan.origin_x + t.width - 1);
             ++x) {
            for (const BlockRun& run : t.column(x - plan.origin_x, z - plan.origin_z)) {
                const int32_t y0 = std::max<int32_t>(run.y, box.y0);
                const int32_t y1 = std::min<int32_t>(run.y + run.length - 1, box.y1);
                for (int32_t y = y0; y <= y1; ++y)
                    sink.put(x, y, z, run.block);
            }
        }
    }
}

void place_road(uint64_t seed, const Road& road, BlockSink& sink) {
    const auto n = static_cast<int32_t>(road.profile.size());
    if (n <= 0) return;
    const int32_t sx = road.start_x, sz = road.start_z, dx = road.dir_x, dz = road.dir_z;
    const int32_t ex = sx + n * dx, ez = sz + n * dz;
    const int32_t mx = (ex + sx) / 2, mz = (ez + sz) / 2;
    const int32_t r = std::max(std::abs(ex - sx) + 8, std::abs(ez - sz) + 8) / 2;
    const SinkBox& box = sink.box;
    if (mx + r + 4 < box.x0 || mx - r - 4 > box.x1 || mz + r + 4 < box.z0 || mz - r - 4 > box.z1 ||
        63 < box.y0 || -3 > box.y1)
        return;
    for (int32_t f = 0; f < n; ++f) {
        const int32_t g = road.profile[static_cast<size_t>(f)];
        const int32_t px = sx + f * dx, pz = sz + f * dz;
        const bool pier = f >= 3 && f < n - 3 && f % 8 == 4;
        // The lantern steps keep their curb: the lanterns stand on it.
        const bool curb_gap = f % 4 == 0 && f >= 2 && f <= n - 3 && f % 16 != 8;
        const int32_t t = std::abs(f % 8 - 4);
        const int32_t e = g - 2 - (t >> 1);
        for (int32_t j = -2; j <= 2; ++j) {
            const int32_t x = px - j * dz, z = pz + j * dx;
            const bool edge = std::abs(j) == 2;
            // Columns outside the box need no ground sample.
            if (x < box.x0 || x > box.x1 || z < box.z0 || z > box.z1) continue;
            const int32_t G = sample_column_cached(seed, x, z).height;
            sink.put(x, g - 1, z, edge ? Block::Limestone : Block::Andesite);
            if (edge && !curb_gap) sink.put(x, g, z, Block::Limestone);
            if (!edge) sink.put(x, g, z, Block::Air);
            const int32_t k = edge ? 1 : 0;
            for (int32_t y = g + 1 + k; y <= g + 3 + k; ++y)
                sink.put(x, y, z, Block::Air);
            if (pier) {
                for (int32_t y = std::max(G - 2, -59); y <= g - 2; ++y)
                    sink.put(x, y, z, edge ? Block::Limestone : Block::Stone);
            } else {
                for (int32_t y = std::max(G, e); y <= g - 2; ++y)
                    sink.put(x, y, z, Block::Stone);
            }
        }
        if (f % 16 == 8) {
            sink.put(px + 2 * dz, g + 1, pz - 2 * dx, Block::Lantern);
            sink.put(px - 2 * dz, g + 1, pz + 2 * dx, Block::Lantern);
        }
    }
}

void place_structure_sites(uint64_t seed, BlockSink& sink) {
    const SinkBox box = sink.box;
    const auto& table = structure_templates();
    for (int32_t cz = floor_div(box.z0 - 48, 160); cz <= floor_div(box.z1 + 48, 160); ++cz) {
        for (int32_t cx = floor_div(box.x0 - 48, 160); cx <= floor_div(box.x1 + 48, 160); ++cx) {
            const auto site = settlement_cell(seed, cx, cz);
            if (!site) continue;
            const Template& t = table.at(site->template_index);
            const auto [bx0, bz0, bx1, bz1] = structure_bounds(*site, t);
            const int32_t rx = t.footprint.x, rz = t.footprint.z, rw = t.footprint.width,
                          rd = t.footprint.depth;
            for (int32_t z = std::max(bz0, box.z0); z <= std::min(bz1, box.z1); ++z) {
                for (int32_t x = std::max(bx0, box.x0); x <= std::min(bx1, box.x1); ++x) {
                    const int32_t dx = x - site->x0, dz = z - site->z0;
                    int32_t u = 0, v = 0;
                    switch (site->rotation & 3) {
                        case 0:
                            u = rx + dx, v = rz + dz;
                            break;
                        case 1:
                            u = rx + dz, v = rz + rd - 1 - dx;
                            break;
                        case 2:
                            u = rx + rw - 1 - dx, v = rz + rd - 1 - dz;
                            break;
                        default:
                            u = rx + rw - 1 - dz, v = rz + dx;
                            break;
                    }
                    if (u < 0 || u >= t.width || v < 0 || v >= t.depth) continue;
                    for (const BlockRun& run : t.column(u, v)) {
                        const int32_t y0 = std::max<int32_t>(site->ground_y + run.y, box.y0);
                        const int32_t y1 = std::min<int32_t>(site->ground_y + run.y + run.length - 1, box.y1);
                        for (int32_t y = y0; y <= y1; ++y)
                            sink.put(x, y, z, run.block);
                    }
                }
            }
        }
    }
}

// A walled keep about the site point: curtain wall, three towers, gatehouse, stair and hall.
void build_keep(uint64_t seed, BlockSink& sink, int32_t sx, int32_t y, int32_t sz, uint64_t h) {
    const int32_t W = (h & 0x10) != 0 ? 11 : 12;
    const bool upper = (h & 0x1000) != 0;
    const SinkBox& box = sink.box;
    if (sx + 15 < box.x0 || sx - 15 > box.x1 || y + (upper ? 32 : 25) < box.y0 || y - 6 > box.y1 ||
        sz + 15 < box.z0 || sz - 15 > box.z1)
        return;
    const Placement p{&sink, h >> 10, sx, y, sz};
    const auto fill = [&](int32_t ax, int32_t ay, int32_t az, int32_t bx, int32_t by, int32_t bz, Block b) {
        rotate_footprint(p, {ax, ay, az}, {bx, by, bz}, b);
    };
    const auto sign = [](int32_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };

    for_each_column_in_rect(p, seed, -W, -10, W, 10, Block::Gravel);
    for (int32_t lz = -10; lz <= 10; ++lz) {
        for (int32_t lx = -W; lx <= W; ++lx) {
            if (std::abs(lz) != 10 && std::abs(lx) != W) continue;
            const bool gate = lz == 10 && std::abs(lx) < 3;
            const int32_t opening = !gate ? 0 : (std::abs(lx) == 2 ? 3 : 4);
            const int32_t K = std::abs(lz) == 10 ? floor_div(lx, 3) * -3 + lx : floor_div(lz, 3) * -3 + lz;
            for (int32_t n = 0; n <= 5; ++n) {
                if (n < opening || (n == 5 && K == 1)) continue;
                const uint64_t v = salted_mix(seed ^ widen(lx) * K1 ^ widen(lz) * K2 ^ widen(n) * K3, 0x814F);
                const Block b =
                    n <= 2 && v % 13 == 0 ? Block::Moss : (v % 17 == 0 ? Block::DarkStone : Block::Brick);
                p.put(lx, n, lz, b);
            }
            if (!gate) {
                const int32_t wx = std::abs(lx) == W ? lx - sign(lx) : lx;
                const int32_t wz = std::abs(lz) == 10 ? lz - sign(lz) : lz;
                p.put(wx, 3, wz, Block::Stone);
            }
        }
    }
    const bool narrow = (h & 0x10) != 0;
    build_tower(seed, p, -9, 8, narrow ? 12 : 15, -1, false);
    build_tower(seed, p, 9, 8, 12, -1, true);
    build_tower(seed, p, -8, -7, narrow ? 20 : 21, 1, true);
    if (upper) {
        for (const int32_t lx : {-10, -6}) {
            for (const int32_t lz : {-9, -5})
                fill(lx, 21, lz, lx, 24, lz, Block::Timber);
        }
        fill(-12, 24, -11, -4, 24, -3, Block::Timber);
        fill(-11, 25, -10, -5, 25, -4, Block::Tiles);
        fill(-11, 26, -10, -5, 26, -4, Block::Tiles);
        fill(-10, 27, -9, -6, 27, -5, Block::Tiles);
        fill(-9, 28, -8, -7, 28, -6, Block::Tiles);
        p.put(-8, 29, -7, Block::DarkStone);
        for (const auto& [t, b] : {std::pair{-9, 5}, {-9, 10}, {9, 5}, {9, 7}}) {
            p.put(t, b, 11, Block::Air);
            p.put(t, b + 1, 11, Block::Air);
            p.put(t, b - 1, 12, Block::DarkStone);
            fill(t - 1, b + 2, 11, t + 1, b + 2, 11, Block::DarkStone);
        }
    }
    for_each_column_in_rect(p, seed, -3, 11, 3, 13, Block::Gravel);
    fill(-3, 5, 10, 3, 5, 11, Block::DarkStone);
    for (const int32_t lx : {-3, 3}) {
        fill(lx, 0, 10, lx, 4, 10, Block::Brick);
        fill(lx, 0, 11, lx, 4, 11, Block::Brick);
        p.put(lx, 3, 12, Block::Lantern);
    }
    for (int32_t k = 0; k <= 3; ++k)
        fill(W - 2, 0, 2 - k, W - 2, k, 2 - k, Block::Brick);
    p.put(W - 2, 3, -2, Block::Brick);
    for_each_column_in_rect(p, seed, -3, -9, 7, -2, Block::Planks);
    for (int32_t lx = -3; lx <= 7; ++lx) {
        for (int32_t lz = -9; lz <= -2; ++lz) {
            if (lx != -3 && lx != 7 && lz != -9 && lz != -2) continue;
            const bool framed = lx == -3 || lx == 0 || lx == 4 || lx == 7;
            const bool window = (lz == -9 || lz == -2) && (lx == -1 || lx == 5);
            for (int32_t n = 0; n <= 5; ++n) {
                if (lz == -2 && (lx == 1 || lx == 2) && n <= 2) continue;
                Block b = Block::Plaster;
                if (n <= 1)
                    b = Block::Brick;
                else if (window && (n == 2 || n == 3))
                    b = Block::Glass;
                else if (n == 5 || framed)
                    b = Block::Timber;
                p.put(lx, n, lz, b);
            }
        }
    }
    for (int32_t lz = -10; lz <= -1; ++lz) {
        const int32_t k = std::max(0, 4 - std::abs(lz + 5));
        fill(-4, 6 + k, lz, 8, 6 + k, lz, Block::Tiles);
        p.put(-4, 7 + k, lz, Block::Timber);
        p.put(8, 7 + k, lz, Block::Timber);
        if (k >= 1 && lz >= -9 && lz <= -2) {
            fill(-3, 6, lz, -3, 5 + k, lz, Block::Plaster);
            fill(7, 6, lz, 7, 5 + k, lz, Block::Plaster);
        }
    }
    fill(-1, 0, -7, 5, 0, -7, Block::Timber);
    fill(0, 0, -8, 4, 0, -8, Block::Planks);
    fill(0, 0, -6, 4, 0, -6, Block::Planks);
    fill(6, 0, -8, 6, 0, -5, Block::Brick);
    p.put(6, 1, -7, Block::Timber);
    for (const auto& [lx, lz] : {std::pair{-2, -8}, {6, -8}, {-2, -3}, {6, -3}})
        p.put(lx, 2, lz, Block::Lantern);
    fill(3, 0, 3, 4, 0, 4, Block::Brick);
    p.put(3, 1, 3, Block::Lantern);
}

// Whether a tower centred on (x, z) can reach the box: its parapet spans four columns about it.
bool tower_reaches(const SinkBox& box, int32_t x, int32_t z) {
    return x + 4 >= box.x0 && x - 4 <= box.x1 && z + 4 >= box.z0 && z - 4 <= box.z1;
}

void raise_ruined_tower(uint64_t seed, BlockSink& sink, int32_t x, int32_t ground, int32_t z, uint64_t h,
                        int32_t height) {
    const Placement p{&sink, h >> 16, x, ground, z};
    build_tower(seed, p, 0, 0, static_cast<uint32_t>(height), 1, false);
}

// Ruined towers on broad grassy islets and on flat cliff headlands of Biomes worlds. Sites are
// looked for over the box grown by 16 columns, so every form sees the same towers.
void section_fill_instances(uint64_t seed, BlockSink& sink) {
    if (world_kind_of_seed(seed) != WorldKind::Biomes) return;
    const SinkBox box = sink.box;
    const int32_t gx0 = box.x0 - 16, gx1 = box.x1 + 16, gz0 = box.z0 - 16, gz1 = box.z1 + 16;
    for (int32_t cz = floor_div(gz0, kSeaStackCell) - 1; cz <= floor_div(gz1, kSeaStackCell); ++cz) {
        for (int32_t cx = floor_div(gx0, kSeaStackCell) - 1; cx <= floor_div(gx1, kSeaStackCell); ++cx) {
            // A stack centre lies 8 to 32 columns into its cell.
            const int32_t lo_x = kSeaStackCell * cx + 8, lo_z = kSeaStackCell * cz + 8;
            if (lo_x + 24 + 4 < box.x0 || lo_x - 4 > box.x1 || lo_z + 24 + 4 < box.z0 || lo_z - 4 > box.z1)
                continue;
            const SeaStack stack = sea_stack_of_cell(seed, cx, cz);
            if (stack.tower != 1) continue;
            const auto x = static_cast<int32_t>(std::lround(stack.centre_x));
            const auto z = static_cast<int32_t>(std::lround(stack.centre_z));
            if (!tower_reaches(box, x, z)) continue;
            const int32_t ground = sample_column_cached(seed, x, z).height;
            if (ground < 8) continue;
            const uint64_t h = hash2(seed, cx, cz, 0x7A3E5C1D0B9F2468ull);
            raise_ruined_tower(seed, sink, x, ground, z, h, 8 + static_cast<int32_t>(h % 7));
        }
    }
    for (int32_t cz = floor_div(gz0, kHeadlandCell); cz <= floor_div(gz1, kHeadlandCell); ++cz) {
        for (int32_t cx = floor_div(gx0, kHeadlandCell); cx <= floor_div(gx1, kHeadlandCell); ++cx) {
            // Candidates lie 16 to 95 columns into the cell.
            const int32_t lo_x = kHeadlandCell * cx + 16, lo_z = kHeadlandCell * cz + 16;
            if (lo_x + 79 + 4 < box.x0 || lo_x - 4 > box.x1 || lo_z + 79 + 4 < box.z0 || lo_z - 4 > box.z1)
                continue;
            const auto site = headland_tower_site(seed, cx, cz);
            if (!site || !tower_reaches(box, site->x, site->z)) continue;
            raise_ruined_tower(seed, sink, site->x, site->base, site->z, site->hash, site->height);
        }
    }
}

void old_buildings(uint64_t seed, BlockSink& sink) {
    const SinkBox box = sink.box;
    for (int32_t zc = floor_div(box.z0, 128); zc <= floor_div(box.z1, 128); ++zc) {
        for (int32_t xc = floor_div(box.x0, 128); xc <= floor_div(box.x1, 128); ++xc) {
            const auto site = settlement_site_in_cell(seed, xc, zc);
            if (!site) continue;
            const auto [sx, sz] = *site;
            const uint64_t h = hash2(seed, xc, zc, 0xD50885C536379E0Dull);
            const int32_t y = column_with_options(seed, sx, sz).height;
            if (h % 4 != 0) {
                build_house(seed, sink, sx, y, sz, h >> 10, h % 3 != 0, h % 2 == 0 ? 1 : 0);
                if (h % 3 != 0) build_house(seed, sink, sx + 12, y, sz - 9, (h >> 9) + 1, false, 1);
            } else {
                build_keep(seed, sink, sx, y, sz, h);
            }
        }
    }
}

// Sea-side ground of the ring around a town: Sand at 3 and 4, sea floor below.
void low_ring_ground(Column& c) {
    c.surface = Block::Sand;
    c.terrain_class = c.height >= 3 ? 1 : 0;
}

Column pad_ground(uint64_t seed, const Column& c, int32_t x, int32_t z) {
    const int32_t cx = x >> 7;
    const int32_t cz = z >> 7;
    const uint64_t h = site_cell_hash(seed, cx, cz);
    const auto sx = static_cast<int32_t>(h % 60);
    const auto sz = static_cast<int32_t>((h >> 16) % 60);
    const int32_t lx = (x & 127) - 34;
    const int32_t lz = (z & 127) - 34;
    const int32_t d = std::max(std::abs(lx - sx), std::abs(lz - sz));
    if (d >= 26 || c.height < c.water_level) return c;
    const auto site = settlement_site_in_cell(seed, cx, cz);
    if (!site) return c;
    const Column p = column_with_options(seed, site->first, site->second);
    Column out = c;
    out.height = blend_height(p.height, c.height, smooth01(static_cast<float>(d - 18) * 0.125f));
    out.gap = {};
    return out;
}

}  // namespace

// ---- Plan ----

bool settlements_enabled(uint64_t seed) {
    const SharedOptions& options = registered_world_settings(seed);
    if (!options) return false;
    if (world_kind_of_seed(seed) != WorldKind::Biomes) return false;
    if (!options->cities) return false;
    return !town_templates().empty();
}

const SharedPlan& settlement_plan_of_seed(uint64_t seed) {
    static const SharedPlan none;
    if (!settlements_enabled(seed)) return none;
    return plan_cache().get_on_thread(
        seed, [](uint64_t s) { return std::make_shared<const SettlementPlan>(build_plan(s)); });
}

// ---- Structure sites ----

namespace {

// The process-wide table of cells.
std::optional<StructureSite> shared_settlement_cell(uint64_t seed, int32_t cx, int32_t cz) {
    CellCache& cache = cell_cache();
    const auto key = std::tuple{seed, cx, cz};
    {
        std::shared_lock lock(cache.lock);
        if (const auto it = cache.cells.find(key); it != cache.cells.end()) return it->second;
    }
    const uint64_t generation = registry_generation();
    const std::optional<StructureSite> site = compute_cell(seed, cx, cz);
    std::unique_lock lock(cache.lock);
    // A registration made meanwhile may have emptied the table: an answer computed under the
    // options before it is not kept.
    if (registry_generation() != generation) return site;
    if (cache.cells.size() > 4096) cache.cells.clear();
    cache.cells[key] = site;
    return site;
}

}  // namespace

std::optional<StructureSite> settlement_cell(uint64_t seed, int32_t cx, int32_t cz) {
    // Neighbouring columns ask for the same cell: the thread's last answer spares them the shared
    // table, whose lock every worker would otherwise write.
    struct LastCell {
        bool valid = false;
        uint64_t seed = 0;
        int32_t cx = 0;
        int32_t cz = 0;
        uint64_t generation = 0;
        std::optional<StructureSite> site;
    };
    static thread_local LastCell last;
    const uint64_t generation = registry_generation();
    if (last.valid && last.seed == seed && last.cx == cx && last.cz == cz && last.generation == generation)
        return last.site;
    const std::optional<StructureSite> site = shared_settlement_cell(seed, cx, cz);
    last = {true, seed, cx, cz, generation, site};
    return site;
}

std::array<int32_t, 4> structure_bounds(const StructureSite& s, const Template& t) {
    const int32_t rx = t.footprint.x, rz = t.footprint.z, rw = t.footprint.width, rd = t.footprint.depth;
    const int32_t W = t.width, D = t.depth;
    switch (s.rotation & 3) {
        case 0:
            return {s.x0 - rx, s.z0 - rz, s.x0 - rx + W - 1, s.z0 - rz + D - 1};
        case 1:
            return {s.x0 + rz + rd - D, s.z0 - rx, s.x0 + rz + rd - 1, s.z0 - rx + W - 1};
        case 2:
            return {s.x0 + rx + rw - W, s.z0 + rz + rd - D, s.x0 + rx + rw - 1, s.z0 + rz + rd - 1};
        default:
            return {s.x0 - rz, s.z0 + rx + rw - W, s.x0 - rz + D - 1, s.z0 + rx + rw - 1};
    }
}

// ---- Queries ----

// Both ask for every column. The plan is this thread's last one, read before the structure cell
// is asked for (which may build the plan again after a new registration).
bool near_settlement(uint64_t seed, int32_t x, int32_t z) {
    {
        const SharedPlan& plan = settlement_plan_of_seed(seed);
        if (!plan) return false;
        const Template& town = plan_town(*plan);
        if (distance_to_rect(x, z, plan->origin_x, plan->origin_z, town.width, town.depth) < 3.0f)
            return true;
        for (const Road& r : plan->roads) {
            const int32_t rx = x - r.start_x;
            const int32_t rz = z - r.start_z;
            const int32_t along = r.dir_x * rx + r.dir_z * rz;
            const int32_t across = std::abs(rz * r.dir_x - rx * r.dir_z);
            if (along >= -1 && across <= 6 && along < static_cast<int32_t>(r.profile.size()) + 4) return true;
        }
    }
    const auto site = settlement_cell(seed, floor_div(x, 160), floor_div(z, 160));
    return site && distance_to_rect(x, z, site->x0, site->z0, site->width, site->depth) < 4.0f;
}

bool near_settlement_wide(uint64_t seed, int32_t x, int32_t z) {
    {
        const SharedPlan& plan = settlement_plan_of_seed(seed);
        if (!plan) return false;
        const Template& town = plan_town(*plan);
        if (distance_to_rect(x, z, plan->origin_x, plan->origin_z, town.width, town.depth) < 8.0f)
            return true;
    }
    const auto site = settlement_cell(seed, floor_div(x, 160), floor_div(z, 160));
    return site && distance_to_rect(x, z, site->x0, site->z0, site->width, site->depth) < 6.0f;
}

std::optional<std::array<int32_t, 4>> settlement_info(uint64_t seed) {
    const SharedPlan plan = settlement_plan_of_seed(seed);
    if (!plan) return std::nullopt;
    const Template& town = plan_town(*plan);
    return std::array<int32_t, 4>{plan->origin_x, plan->origin_z, town.width, town.depth};
}

std::optional<std::pair<int32_t, int32_t>> settlement_centre(uint64_t seed) {
    const auto info = settlement_info(seed);
    if (!info) return std::nullopt;
    return std::pair{(*info)[0] + (*info)[2] / 2, (*info)[1] + (*info)[3] / 2};
}

bool town_paved_at(uint64_t seed, int32_t x, int32_t z) {
    const SharedPlan& plan = settlement_plan_of_seed(seed);
    if (!plan) return false;
    const Template& town = plan_town(*plan);
    const int64_t rx = int64_t{x} - plan->origin_x;
    const int64_t rz = int64_t{z} - plan->origin_z;
    if (rx < 0 || rx >= town.width || rz < 0 || rz >= town.depth) return false;
    const size_t i = static_cast<size_t>(rz * town.width + rx);
    if (i >= town.ground.size()) return false;
    switch (town.ground[i].block) {
        case Block::Grass:
        case Block::Dirt:
        case Block::Moss:
        case Block::Mud:
        case Block::CoarseDirt:
        case Block::Podzol:
        case Block::Sand:
        case Block::Snow:
            return false;
        default:
            return true;
    }
}

std::optional<std::array<float, 3>> settlement_spawn_point(uint64_t seed) {
    const SharedPlan plan = settlement_plan_of_seed(seed);
    if (!plan) return std::nullopt;
    const Template& town = plan_town(*plan);
    if (!town.spawn) return std::nullopt;
    return std::array<float, 3>{static_cast<float>(plan->origin_x) + town.spawn->x, town.spawn->level,
                                static_cast<float>(plan->origin_z) + town.spawn->z};
}

std::vector<SiteSummary> settlement_sites_in_rect(uint64_t seed, int32_t min_x, int32_t min_z, int32_t max_x,
                                                  int32_t max_z) {
    std::vector<SiteSummary> out;
    if (!settlements_enabled(seed)) return out;
    for (int32_t cz = floor_div(min_z, 160); cz <= floor_div(max_z, 160); ++cz) {
        for (int32_t cx = floor_div(min_x, 160); cx <= floor_div(max_x, 160); ++cx) {
            const auto site = settlement_cell(seed, cx, cz);
            if (!site) continue;
            const Template& t = structure_templates().at(site->template_index);
            out.push_back({site->x0 + site->width / 2, site->z0 + site->depth / 2, t.category, t.name});
        }
    }
    return out;
}

uint32_t settlement_ground_packed(uint64_t seed, int32_t x, int32_t z) {
    return near_settlement_wide(seed, x, z) ? 1u : 0u;
}

// ---- Fill ----

void settlement_fill(uint64_t seed, BlockSink& sink) {
    driftwood(seed, sink);
    if (!structures_on(seed)) return;
    if (settlements_enabled(seed)) {
        BlockSink guarded = sink.near_settlements(seed);
        stamp_biome_landmarks(seed, guarded);
        const SharedPlan plan = settlement_plan_of_seed(seed);
        if (!plan) return;
        place_town(*plan, sink);
        for (const Road& road : plan->roads)
            place_road(seed, road, sink);
        place_structure_sites(seed, sink);
        return;
    }
    old_buildings(seed, sink);
    section_fill_instances(seed, sink);
    stamp_biome_landmarks(seed, sink);
}

uint32_t count_old_building_blocks(uint64_t seed, int32_t radius) {
    const SharedPlan plan = settlement_plan_of_seed(seed);
    if (!plan) return 0;
    const Template& town = plan_town(*plan);
    uint32_t count = 0;
    for (int32_t zc = -radius; zc <= radius - 1; ++zc) {
        for (int32_t xc = -radius; xc <= radius - 1; ++xc) {
            const auto point = settlement_site_in_cell(seed, xc, zc);
            if (!point) continue;
            const auto [sx, sz] = *point;
            if (distance_to_rect(sx, sz, plan->origin_x, plan->origin_z, town.width, town.depth) < 40.0f)
                continue;
            if (const auto site = settlement_cell(seed, floor_div(sx, 160), floor_div(sz, 160))) {
                if (distance_to_rect(sx, sz, site->x0, site->z0, site->width, site->depth) < 30.0f) continue;
            }
            const int32_t g = sample_column_cached(seed, sx, sz).height;
            BlockSink counter =
                BlockSink::for_building_count(count, {sx - 7, g, sz - 6, sx + 7, g + 12, sz + 6});
            settlement_fill(seed, counter);
        }
    }
    return count;
}

void collect_far_voxel_structures(uint64_t seed, LodTileTarget& tile, const SinkBox& box) {
    BlockSink sink = BlockSink::for_far_voxel_tile(tile, box);
    settlement_fill(seed, sink);
}

// ---- Town sites and settlement ground ----

std::optional<std::pair<int32_t, int32_t>> settlement_site_in_cell(uint64_t seed, int32_t cx, int32_t cz) {
    const uint64_t h = site_cell_hash(seed, cx, cz);
    if (h % 4 != 0) return std::nullopt;
    const int32_t x = cx * 128 + static_cast<int32_t>(h % 60) + 34;
    const int32_t z = cz * 128 + static_cast<int32_t>((h >> 16) % 60) + 34;
    const Column c = column_with_options(seed, x, z);
    if (c.terrain_class != 3 && c.terrain_class != 4) return std::nullopt;
    if (c.height < 7 || c.height < c.water_level + 2) return std::nullopt;
    constexpr std::array<std::pair<int32_t, int32_t>, 4> kProbes = {
        {{-15, -15}, {15, -15}, {15, 15}, {-15, 15}}};
    for (const auto& [ox, oz] : kProbes) {
        const Column p = column_with_options(seed, x + ox, z + oz);
        if (p.height < 6 || std::abs(p.height - c.height) > 6 || p.height <= p.water_level)
            return std::nullopt;
    }
    return std::pair{x, z};
}

Column town_ground_column(uint64_t seed, const Column& natural, int32_t x, int32_t z,
                          const SettlementPlan& plan, const Template& town) {
    const int32_t w = town.width;
    const int32_t dpt = town.depth;
    // An empty footprint has no edge to level towards: the land stays natural.
    if (w < 1 || dpt < 1 || town.ground.size() < static_cast<size_t>(w) * static_cast<size_t>(dpt))
        return natural;
    const int64_t rx = int64_t{x} - plan.origin_x;
    const int64_t rz = int64_t{z} - plan.origin_z;
    if (rx >= 0 && rx < w && rz >= 0 && rz < dpt) {
        const GroundCell& cell = town.ground[static_cast<size_t>(rz * w + rx)];
        Column c;
        c.height = cell.height;
        c.soil_depth = 3;
        c.gap = {};
        c.biome = plan.biome.value_or(natural.biome);
        c.water_level = cell.water ? static_cast<int16_t>(std::clamp<int32_t>(*cell.water, -120, 120)) : 3;
        c.has_water = true;
        c.terrain_class = 3;
        c.surface = cell.block;
        c.strata_offset = 0;
        return c;
    }
    const float d = distance_to_rect(x, z, plan.origin_x, plan.origin_z, w, dpt);
    if (d < 60.0f) {
        Column c = natural;
        c.gap = {};
        c.has_water = true;
        c.water_level = 3;
        c.height = ring_level(town, plan, x, z, d, natural.height);
        if (d < 30.0f) {
            if (c.height >= 5) {
                c.surface = Block::Grass;
                c.terrain_class = 3;
                c.biome = plan.biome.value_or(natural.biome);
            } else {
                low_ring_ground(c);
            }
        } else if (c.height <= 4) {
            low_ring_ground(c);
        }
        return c;
    }
    const auto site = settlement_cell(seed, floor_div(x, 160), floor_div(z, 160));
    if (!site) return natural;
    const float d2 = distance_to_rect(x, z, site->x0, site->z0, site->width, site->depth);
    if (d2 >= 9.0f) return natural;
    Column c = natural;
    c.height = blend_height(site->ground_y, natural.height, smooth01((d2 - 3.0f) / 6.0f));
    c.gap = {};
    return c;
}

Column settlement_ground_at(uint64_t seed, int32_t x, int32_t z) {
    count_thread_column();
    const WorldKind kind = world_kind_of_seed(seed);
    if (kind == WorldKind::Biomes) wrap_biomes_coordinates(seed, x, z);
    const Column c = column_with_options(seed, x, z);
    if (is_planet(kind)) return c;
    if ((kind == WorldKind::Hell || kind == WorldKind::Moon) && c.biome.kind == BiomeKind::Volcanic) return c;
    if (settlements_enabled(seed)) {
        const SharedPlan plan = settlement_plan_of_seed(seed);
        if (!plan) return c;
        return town_ground_column(seed, c, x, z, *plan, plan_town(*plan));
    }
    return pad_ground(seed, c, x, z);
}

}  // namespace mf::world
