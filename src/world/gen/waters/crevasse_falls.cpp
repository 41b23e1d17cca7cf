#include "world/gen/waters/crevasse_falls.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "base/num.h"
#include "world/core/terrain_hash.h"
#include "world/gen/column/column_cache.h"
#include "world/relief/extreme_relief.h"
#include "world/relief/extreme_relief_layout.h"
#include "world/seeds/world_kind.h"
#include "world/water/column.h"
#include "world/water/crevasse.h"
#include "world/water/island_column.h"
#include "world/water/rivers.h"
#include "world/water/waterfall_sites.h"

namespace mf::world {

namespace {

constexpr int64_t kMaxHalf = 32768;
constexpr int64_t kMaxWalk = 2048;

FallSighting sighting(const Waterfall& f, uint8_t source) {
    FallSighting s;
    s.brink_x = f.top_x;
    s.brink_level = static_cast<float>(f.top_level);
    s.brink_z = f.top_z;
    s.dir_x = f.dir_x;
    s.dir_z = f.dir_z;
    s.drop = static_cast<float>(f.top_level - f.bottom_level);
    s.width = 2.0f * f.half_width;
    s.fall = f;
    s.source = source;
    return s;
}

}  // namespace

bool crevasse_tile_near_rect(uint64_t seed, int32_t mtx, int32_t mtz, int32_t dx, int32_t dz, float mx,
                             float mz, float x0, float z0, float x1, float z1) {
    const auto tile =
        crevasse_tile(seed, static_cast<int32_t>(static_cast<uint32_t>(mtx) + static_cast<uint32_t>(dx)),
                      static_cast<int32_t>(static_cast<uint32_t>(mtz) + static_cast<uint32_t>(dz)));
    if (!tile || !(tile->main.stream_depth > 0.0f)) return false;
    const Crevasse& c = tile->main;
    const float ex = x1 - x0, ez = z1 - z0;
    const float diagonal = std::sqrt(ex * ex + ez * ez);
    const float d =
        segment_distance_2d(c.centre_x, c.centre_z, c.dir_x, c.dir_z, c.length, mx, mz, 1.0f, 0.0f, 0.0f);
    const float limit = ((1.2f * c.half_width + (c.meander_amp + 1.5f)) + 0.5f * diagonal) + 4.0f;
    return d < limit;
}

std::vector<std::pair<int32_t, int32_t>> crevasse_river_crossings(uint64_t seed, int32_t x, int32_t z,
                                                                  int32_t half) {
    std::vector<std::pair<int32_t, int32_t>> out;
    if (half < 0) return out;
    const int64_t h = std::min<int64_t>(half, kMaxHalf);
    const auto tile_of = [](int64_t v) { return static_cast<int32_t>(base::floor_div<int64_t>(v, 448)); };
    const int32_t tx0 = tile_of(int64_t{x} - h), tx1 = tile_of(int64_t{x} + h);
    const int32_t tz0 = tile_of(int64_t{z} - h), tz1 = tile_of(int64_t{z} + h);
    for (int32_t tz = tz0; tz <= tz1; ++tz) {
        for (int32_t tx = tx0; tx <= tx1; ++tx) {
            const auto tile = crevasse_tile(seed, tx, tz);
            if (!tile || !(tile->main.stream_depth > 0.0f)) continue;
            const Crevasse& c = tile->main;
            const int32_t n = base::saturating_cast<int32_t>(c.length / 6.0f);
            bool wet = false;
            for (int32_t i = 0; i <= n; ++i) {
                const float s = (static_cast<float>(i) / static_cast<float>(n) - 0.5f) * 0.9f * c.length;
                const auto [fx, fz] = crevasse_axis_point(c, s);
                const int32_t px = round_to_i32(fx), pz = round_to_i32(fz);
                const Column b = island_column(seed, px, pz);
                if (b.height >= b.water_level) {
                    wet = false;
                    continue;
                }
                if (wet || b.water_level < 4) {
                    wet = b.water_level >= 4;
                    continue;
                }
                wet = true;
                if (sample_column_cached(seed, px, pz).height < b.height) out.emplace_back(px, pz);
            }
        }
    }
    std::erase_if(out, [&](const auto& p) {
        return std::max(std::abs(int64_t{p.first} - x), std::abs(int64_t{p.second} - z)) > h;
    });
    const auto d2 = [&](const auto& p) {
        const int64_t dx = int64_t{p.first} - x, dz = int64_t{p.second} - z;
        return dx * dx + dz * dz;
    };
    std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) { return d2(a) < d2(b); });
    return out;
}

std::vector<Waterfall> crevasse_spill_waterfalls(const std::vector<CrevasseSpill>& spills) {
    std::map<std::tuple<int32_t, int32_t, int32_t, int32_t>, std::vector<std::pair<float, float>>> groups;
    for (const CrevasseSpill& s : spills)
        groups[{s.dx, s.dz, s.top_level, s.bottom_level}].emplace_back(s.x, s.z);
    std::vector<Waterfall> out;
    for (auto& [key, points] : groups) {
        const auto [dx, dz, top, bottom] = key;
        const float Dx = static_cast<float>(dx), Dz = static_cast<float>(dz);
        const float Tx = -Dz, Tz = Dx;
        const auto along_d = [&](const std::pair<float, float>& p) { return p.first * Dx + p.second * Dz; };
        const auto along_t = [&](const std::pair<float, float>& p) { return p.first * Tx + p.second * Tz; };
        std::stable_sort(points.begin(), points.end(), [&](const auto& a, const auto& b) {
            const float da = along_d(a), db = along_d(b);
            if (da != db) return da < db;
            return along_t(a) < along_t(b);
        });
        const auto emit = [&](const std::pair<float, float>& f, const std::pair<float, float>& l) {
            Waterfall w;
            w.top_x = (f.first + l.first) * 0.5f;
            w.top_z = (f.second + l.second) * 0.5f;
            w.dir_x = Dx;
            w.dir_z = Dz;
            w.foot_x = w.top_x + 2.0f * Dx;
            w.foot_z = w.top_z + 2.0f * Dz;
            const float ex = l.first - f.first, ez = l.second - f.second;
            w.half_width = (std::sqrt(ex * ex + ez * ez) + 1.0f) * 0.5f;
            w.top_level = top;
            w.bottom_level = bottom;
            w.pool_radius = 2.0f;
            w.into = WaterfallInto::Lake;
            out.push_back(w);
        };
        std::size_t first = 0, last = 0;
        for (std::size_t i = 1; i < points.size(); ++i) {
            const auto& p = points[i];
            const std::pair<float, float> pl{p.first - points[last].first, p.second - points[last].second};
            const std::pair<float, float> pf{p.first - points[first].first, p.second - points[first].second};
            if (std::fabs(along_d(pl)) < 0.5f && along_t(pl) <= 1.5f && along_t(pf) < 8.0f) {
                last = i;
                continue;
            }
            emit(points[first], points[last]);
            first = last = i;
        }
        if (!points.empty()) emit(points[first], points[last]);
    }
    return out;
}

std::vector<Waterfall> crevasse_waterfalls_in_rect(uint64_t seed, float x0, float z0, float x1, float z1) {
    const float mxf = (x0 + x1) * 0.5f, mzf = (z0 + z1) * 0.5f;
    const int32_t mtx = base::floor_div(base::saturating_cast<int32_t>(mxf), int32_t{448});
    const int32_t mtz = base::floor_div(base::saturating_cast<int32_t>(mzf), int32_t{448});
    bool near = false;
    for (int32_t dz = -2; dz <= 2 && !near; ++dz)
        for (int32_t dx = -2; dx <= 2 && !near; ++dx)
            near = crevasse_tile_near_rect(seed, mtx, mtz, dx, dz, mxf, mzf, x0, z0, x1, z1);
    if (!near) return {};

    const int64_t zs = base::floor_to<int32_t>(z0),
                  ze = std::min<int64_t>(base::saturating_cast<int32_t>(std::ceil(z1)), zs + kMaxWalk);
    const int64_t xs = base::floor_to<int32_t>(x0),
                  xe = std::min<int64_t>(base::saturating_cast<int32_t>(std::ceil(x1)), xs + kMaxWalk);
    constexpr std::pair<int32_t, int32_t> kSteps[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    std::vector<CrevasseSpill> spills;
    for (int64_t z = zs; z < ze; ++z) {
        for (int64_t x = xs; x < xe; ++x) {
            const auto xi = static_cast<int32_t>(x), zi = static_cast<int32_t>(z);
            const auto s = crevasse_at(seed, xi, zi, Biome{BiomeKind::River, 0});
            if (!s || !s->wet || !(s->edge_offset <= 2.0f)) continue;
            const Column c = sample_column_cached(seed, xi, zi);
            if (!(c.height < c.water_level)) continue;
            const int32_t wl = c.water_level;
            for (const auto& [dx, dz] : kSteps) {
                const int32_t nx =
                    static_cast<int32_t>(static_cast<uint32_t>(xi) + static_cast<uint32_t>(dx));
                const int32_t nz =
                    static_cast<int32_t>(static_cast<uint32_t>(zi) + static_cast<uint32_t>(dz));
                const Column k = sample_column_cached(seed, nx, nz);
                if (!(k.height < k.water_level && k.water_level <= wl - 2)) continue;
                const auto t = crevasse_at(seed, nx, nz, k.biome);
                if (!t || !t->wet || t->water_top != k.water_level) continue;
                spills.push_back({dx, dz, wl, k.water_level,
                                  static_cast<float>(xi) + 0.5f + 0.5f * static_cast<float>(dx),
                                  static_cast<float>(zi) + 0.5f + 0.5f * static_cast<float>(dz)});
            }
        }
    }
    return crevasse_spill_waterfalls(spills);
}

std::vector<FallSighting> waterfalls_near(uint64_t seed, float x, float z, float radius) {
    std::vector<FallSighting> out;
    const int32_t i0 = base::floor_to<int32_t>((x - radius) / 24.0f),
                  i1 = base::floor_to<int32_t>((x + radius) / 24.0f);
    const int32_t j0 = base::floor_to<int32_t>((z - radius) / 24.0f),
                  j1 = base::floor_to<int32_t>((z + radius) / 24.0f);
    bool landmarks = world_kind_of_seed(seed) == WorldKind::Biomes;
    if (landmarks) {
        const SharedOptions& options = registered_world_settings(seed);
        landmarks = !options || options->structures;
    }
    const ExtremeReliefLayout* layout = landmarks ? &extreme_relief_layout(seed) : nullptr;
    const auto in_chunk = [](float px, float pz, float cx0, float cz0) {
        return px >= cx0 && px < cx0 + 24.0f && pz >= cz0 && pz < cz0 + 24.0f;
    };
    for (int32_t j = j0; j <= j1; ++j) {
        for (int32_t i = i0; i <= i1; ++i) {
            const float cx0 = 24.0f * static_cast<float>(i), cz0 = 24.0f * static_cast<float>(j);
            // River falls of the island under the chunk's centre (the plan is waited for).
            const IslandHit hit = island_at(seed, cx0 + 12.0f, cz0 + 12.0f);
            if (hit.found && hit.land > -0.14f) {
                if (const std::optional<RiverRegion> region = river_region_of_hit(hit)) {
                    if (const SharedRiverNetwork net = river_network(seed, *region)) {
                        for (const Waterfall& f : net->waterfalls)
                            if (in_chunk(f.top_x, f.top_z, cx0, cz0)) out.push_back(sighting(f, 0));
                    }
                }
            }
            for (const Waterfall& f : crevasse_waterfalls_in_rect(seed, cx0, cz0, cx0 + 24.0f, cz0 + 24.0f))
                out.push_back(sighting(f, 1));
            if (!layout) continue;
            const float mx = cx0 + 12.0f, mz = cz0 + 12.0f;
            for (const ExtremeFeature& lf : layout->features) {
                if (lf.falls.empty()) continue;
                const float dx = lf.centre_x - mx, dz = lf.centre_z - mz;
                if (!(std::sqrt(dx * dx + dz * dz) <= lf.radius + 48.0f)) continue;
                for (const ExtremeFall& ef : lf.falls) {
                    const Waterfall f = extreme_fall_waterfall(ef);
                    if (in_chunk(f.top_x, f.top_z, cx0, cz0)) out.push_back(sighting(f, 0));
                }
            }
        }
    }
    const auto dist = [&](const FallSighting& s) {
        const float dx = s.brink_x - x, dz = s.brink_z - z;
        return std::sqrt(dx * dx + dz * dz);
    };
    std::erase_if(out, [&](const FallSighting& s) { return dist(s) > radius; });
    std::stable_sort(out.begin(), out.end(), [&](const FallSighting& a, const FallSighting& b) {
        return std::strong_order(dist(a), dist(b)) < 0;
    });
    return out;
}

std::optional<Waterfall> tallest_crevasse_fall(const std::vector<Waterfall>& falls) {
    std::optional<Waterfall> best;
    float best_score = 0.0f;
    for (const Waterfall& f : falls) {
        const float score = static_cast<float>(f.top_level - f.bottom_level) * 100.0f + f.half_width;
        if (!best || score > best_score) {
            best = f;
            best_score = score;
        }
    }
    return best;
}

TestFalls find_test_falls(uint64_t seed, float x, float z, int32_t half) {
    TestFalls out;
    const WaterfallSite river = nearest_river_node(seed, x, z);
    if (river.found) out.river = sighting(river.fall, 0);
    const auto crossings = crevasse_river_crossings(seed, base::saturating_cast<int32_t>(std::floor(x)),
                                                    base::saturating_cast<int32_t>(std::floor(z)), half);
    for (std::size_t i = 0; i < crossings.size() && i < 8; ++i) {
        const auto [px, pz] = crossings[i];
        const float cx0 = 24.0f * static_cast<float>(base::floor_div(px, int32_t{24}) - 1);
        const float cz0 = 24.0f * static_cast<float>(base::floor_div(pz, int32_t{24}) - 1);
        if (const auto f = tallest_crevasse_fall(
                crevasse_waterfalls_in_rect(seed, cx0, cz0, cx0 + 72.0f, cz0 + 72.0f))) {
            out.crevasse = sighting(*f, 1);
            break;
        }
    }
    return out;
}

}  // namespace mf::world
