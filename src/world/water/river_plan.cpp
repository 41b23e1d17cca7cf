// River planning: a 16 m drainage grid, a priority flood, catchment, lakes, traced reaches with
// stepped levels, meanders, waterfalls and a 32 m index.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <string>
#include <thread>
#include <vector>

#include "base/num.h"
#include "base/panic.h"
#include "base/thread.h"
#include "world/climate/island_climate.h"
#include "world/climate/islands.h"
#include "world/core/noise.h"
#include "world/core/terrain_hash.h"
#include "world/core/thread_modes.h"
#include "world/relief/relief_height.h"
#include "world/water/coast.h"
#include "world/water/island_column.h"
#include "world/water/rivers.h"

namespace mf::world {
namespace {

constexpr std::array<std::pair<int32_t, int32_t>, 8> kNeighbours{
    {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};
constexpr float kDiagonal = 1.4142135f;
constexpr float kRiverFlow = 40000.0f;
constexpr uint32_t kNone = 0xFFFFFFFFu;

struct RiverPoint {
    float x = 0.0f, z = 0.0f;
    int32_t level = 0;
    float half_width = 0.0f;
};

float smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

// Calls fn(neighbour index, order position) for the in-grid neighbours in the fixed order.
template <class F>
void for_neighbours(int64_t n, int64_t cell, F fn) {
    const int64_t col = cell % n;
    const int64_t row = cell / n;
    for (std::size_t k = 0; k < kNeighbours.size(); ++k) {
        const int64_t c = col + kNeighbours[k].first;
        const int64_t r = row + kNeighbours[k].second;
        if (c < 0 || r < 0 || c >= n || r >= n) continue;
        fn(r * n + c, k);
    }
}

float step_distance(std::size_t k) {
    return (kNeighbours[k].first != 0 && kNeighbours[k].second != 0) ? kDiagonal : 1.0f;
}

struct FloodEntry {
    int64_t key;
    uint32_t cell;
    bool operator>(const FloodEntry& o) const { return key != o.key ? key > o.key : cell > o.cell; }
};

int64_t flood_key(float filled) {
    return base::saturating_cast<int64_t>(std::round(static_cast<double>(filled) * 4096.0));
}

// Two passes of corner cutting.
std::vector<RiverPoint> smooth_points(std::vector<RiverPoint> pts) {
    if (pts.size() < 3) return pts;
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<RiverPoint> out;
        out.reserve(pts.size() * 2);
        out.push_back(pts.front());
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            const RiverPoint& a = pts[i];
            const RiverPoint& b = pts[i + 1];
            out.push_back({0.75f * a.x + 0.25f * b.x, 0.75f * a.z + 0.25f * b.z, a.level,
                           a.half_width + 0.25f * (b.half_width - a.half_width)});
            out.push_back({0.25f * a.x + 0.75f * b.x, 0.25f * a.z + 0.75f * b.z, b.level,
                           a.half_width + 0.75f * (b.half_width - a.half_width)});
        }
        out.push_back(pts.back());
        pts = std::move(out);
    }
    return pts;
}

void meander(std::vector<RiverPoint>& pts, uint64_t seed, uint32_t first_cell, std::size_t cell_count) {
    uint64_t h = static_cast<uint64_t>(first_cell) * 0x517cc1b727220a95ull ^
                 static_cast<uint64_t>(cell_count) * 0x9e3779b97f4a7c15ull ^ seed ^ 0x4e6c2dfa4f91951eull;
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
    const float phase = static_cast<float>(h >> 40) * 0x1p-24f * 6.28f;
    const float wavelength =
        static_cast<float>(((h >> 31) & 0xffffffull) ^ (h >> 62)) * 0x1p-24f * 50.0f + 70.0f;
    const std::vector<RiverPoint> src = pts;
    const std::size_t n = src.size();
    float s = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) s += std::hypot(src[i].x - src[i - 1].x, src[i].z - src[i - 1].z);
        const RiverPoint& next = src[std::min(i + 1, n - 1)];
        const RiverPoint& prev = src[i == 0 ? 0 : i - 1];
        const float tx = next.x - prev.x;
        const float tz = next.z - prev.z;
        const float len = std::sqrt(tx * tx + tz * tz);
        float nx = 0.0f, nz = 0.0f;
        if (std::isnormal(len)) {
            nx = -tz / len;
            nz = tx / len;
        }
        const float step =
            i == 0 ? 0.0f
                   : std::clamp(static_cast<float>(src[i - 1].level - src[i].level) * 0.5f, 0.0f, 1.0f);
        const float amplitude = std::min(src[i].half_width * 0.9f + 2.0f, 8.0f);
        const float fade = smooth(std::min(s / 40.0f, 1.0f)) *
                           smooth(std::min(static_cast<float>(n - 1 - i) * 4.0f / 40.0f, 1.0f));
        const float wave = std::sin(s / wavelength * 6.2832f + phase) +
                           0.35f * std::sin(s / (0.37f * wavelength) * 6.2832f + 2.0f * phase);
        const float move = wave * amplitude * fade * (1.0f - smooth(step)) * 0.8f;
        pts[i].x = src[i].x + nx * move;
        pts[i].z = src[i].z + nz * move;
    }
}

}  // namespace

RiverGrid river_grid_of(const RiverRegion& region) {
    const float extent = std::max(region.max_x - region.min_x, region.max_z - region.min_z) + 64.0f;
    RiverGrid g;
    g.n = base::saturating_cast<uint64_t>(std::ceil(extent * 0.0625f));
    g.m = base::saturating_cast<uint64_t>(std::ceil(extent * 0.03125f));
    g.origin_x = region.min_x - 32.0f;
    g.origin_z = region.min_z - 32.0f;
    return g;
}

RiverNetwork plan_from_grids(uint64_t seed, const RiverGrid& grid, const std::vector<float>& height,
                             const std::vector<float>& rain) {
    const auto n = static_cast<int64_t>(grid.n);
    const std::size_t cells = static_cast<std::size_t>(n * n);
    RiverNetwork net;
    net.origin_x = grid.origin_x;
    net.origin_z = grid.origin_z;
    net.grid_size = grid.n;
    net.index_size = grid.m;
    net.lake_ids.assign(cells, 0);
    const auto is_land = [&](std::size_t c) { return !std::isnan(height[c]) && height[c] >= 2.5f; };
    const auto centre = [&](std::size_t c) {
        return std::pair{grid.origin_x + (static_cast<float>(static_cast<int64_t>(c) % n) + 0.5f) * 16.0f,
                         grid.origin_z + (static_cast<float>(static_cast<int64_t>(c) / n) + 0.5f) * 16.0f};
    };
    for (std::size_t c = 0; c < cells; ++c)
        net.land_cells += is_land(c) ? 1u : 0u;

    // Priority flood.
    std::vector<float> filled(cells, 0.0f);
    std::vector<uint8_t> visited(cells, 0);
    std::vector<int32_t> parent(cells, -1);
    std::vector<uint32_t> order;
    order.reserve(cells);
    std::priority_queue<FloodEntry, std::vector<FloodEntry>, std::greater<>> heap;
    for (std::size_t c = 0; c < cells; ++c) {
        const int64_t col = static_cast<int64_t>(c) % n;
        const int64_t row = static_cast<int64_t>(c) / n;
        const bool border = col == 0 || row == 0 || col == n - 1 || row == n - 1;
        if (is_land(c) && !border) continue;
        visited[c] = 1;
        filled[c] = is_land(c) ? height[c] : 2.0f;
        heap.push({flood_key(filled[c]), static_cast<uint32_t>(c)});
    }
    while (!heap.empty()) {
        const uint32_t c = heap.top().cell;
        heap.pop();
        order.push_back(c);
        for_neighbours(n, c, [&](int64_t nb, std::size_t) {
            if (visited[nb]) return;
            visited[nb] = 1;
            filled[nb] = std::max(height[nb], filled[c] + 0.002f);
            parent[nb] = static_cast<int32_t>(c);
            heap.push({flood_key(filled[nb]), static_cast<uint32_t>(nb)});
        });
    }

    // Flow directions and accumulation.
    std::vector<uint32_t> down(cells);
    for (std::size_t c = 0; c < cells; ++c)
        down[c] = static_cast<uint32_t>(parent[c]);
    for (const uint32_t u : order) {
        if (!is_land(u) || parent[u] == -1) continue;
        float best = 0.0f;
        for_neighbours(n, u, [&](int64_t nb, std::size_t k) {
            if (!(filled[u] > filled[nb])) return;
            const float slope = (filled[u] - filled[nb]) / step_distance(k);
            if (slope > best) {
                best = slope;
                down[u] = static_cast<uint32_t>(nb);
            }
        });
    }
    std::vector<float> flow(cells);
    for (std::size_t c = 0; c < cells; ++c)
        flow[c] = rain[c] * 256.0f;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (is_land(*it) && down[*it] != kNone) flow[down[*it]] += flow[*it];
    }

    // Lakes.
    const auto lake_cell = [&](std::size_t c) { return is_land(c) && filled[c] - height[c] >= 0.6f; };
    std::vector<uint8_t> taken(cells, 0);
    for (std::size_t c = 0; c < cells; ++c) {
        if (!lake_cell(c) || net.lake_ids[c] != 0 || taken[c]) continue;
        std::vector<uint32_t> component;
        std::vector<uint32_t> stack{static_cast<uint32_t>(c)};
        taken[c] = 1;
        while (!stack.empty()) {
            const uint32_t u = stack.back();
            stack.pop_back();
            component.push_back(u);
            for_neighbours(n, u, [&](int64_t nb, std::size_t) {
                if (taken[nb] || !lake_cell(nb) || net.lake_ids[nb] != 0) return;
                taken[nb] = 1;
                stack.push_back(static_cast<uint32_t>(nb));
            });
        }
        float low = std::numeric_limits<float>::infinity();
        for (const uint32_t u : component)
            low = std::min(low, filled[u]);
        const int32_t level = base::floor_to<int32_t>(low);
        uint32_t deep = 0;
        float depth = 0.0f;
        double sx = 0.0, sz = 0.0;
        for (const uint32_t u : component) {
            if (height[u] < static_cast<float>(level) - 0.3f) ++deep;
            depth = std::max(depth, static_cast<float>(level) - height[u]);
            const auto [x, z] = centre(u);
            sx += x;
            sz += z;
        }
        if (level >= 4 && deep >= 32 && depth >= 2.0f && net.lakes.size() < 65533) {
            const auto count = static_cast<double>(component.size());
            net.lakes.push_back(
                {static_cast<float>(sx / count), static_cast<float>(sz / count), level, deep, depth});
            for (const uint32_t u : component)
                net.lake_ids[u] = static_cast<uint16_t>(net.lakes.size());
        }
    }

    // Heads.
    std::vector<uint8_t> inflow(cells, 0);
    for (std::size_t c = 0; c < cells; ++c) {
        if (is_land(c) && flow[c] >= kRiverFlow && net.lake_ids[c] == 0 && down[c] != kNone)
            inflow[down[c]] = static_cast<uint8_t>(std::min(inflow[down[c]] + 1, 255));
    }
    std::vector<uint32_t> heads;
    for (std::size_t c = 0; c < cells; ++c) {
        if (!is_land(c) || flow[c] < kRiverFlow || net.lake_ids[c] != 0 || inflow[c] != 0) continue;
        auto cur = static_cast<uint32_t>(c);
        for (int step = 0; step < 400; ++step) {
            uint32_t next = kNone;
            float best = 0.0f;
            for_neighbours(n, cur, [&](int64_t nb, std::size_t) {
                if (down[nb] != cur || !is_land(nb) || net.lake_ids[nb] != 0 || flow[nb] < 5000.0f) return;
                if (next == kNone || flow[nb] >= best) {
                    next = static_cast<uint32_t>(nb);
                    best = flow[nb];
                }
            });
            if (next == kNone) break;
            cur = next;
        }
        heads.push_back(cur);
    }
    std::vector<uint8_t> has_outlet(net.lakes.size() + 1, 0);
    for (std::size_t c = 0; c < cells; ++c) {
        const uint16_t l = net.lake_ids[c];
        const uint32_t d = down[c];
        if (l == 0 || d == kNone || net.lake_ids[d] != 0 || !is_land(d) || flow[c] < kRiverFlow) continue;
        if (has_outlet[l]) continue;
        has_outlet[l] = 1;
        heads.push_back(d);
    }
    std::stable_sort(heads.begin(), heads.end(), [&](uint32_t a, uint32_t b) {
        if (height[a] != height[b]) return height[a] > height[b];
        return a < b;
    });
    heads.erase(std::unique(heads.begin(), heads.end()), heads.end());

    // Tracing.
    std::vector<int32_t> owner(cells, -1);
    std::vector<int32_t> cell_level(cells, 0);
    std::vector<float> cell_distance(cells, 0.0f);
    for (const uint32_t w : heads) {
        if (owner[w] != -1) continue;
        const auto r = static_cast<int32_t>(net.reaches.size());
        uint32_t start = w;
        bool lake_start = false;
        for_neighbours(n, w, [&](int64_t nb, std::size_t) {
            if (lake_start || net.lake_ids[nb] == 0 || down[nb] != w) return;
            lake_start = true;
            start = static_cast<uint32_t>(nb);
        });
        Reach reach;
        int32_t end_level = 3;
        std::vector<uint32_t> path;
        uint32_t c = start;
        for (;;) {
            path.push_back(c);
            const std::size_t at = path.size() - 1;
            const bool first = at == 0 || (lake_start && at == 1);
            if (!is_land(c)) {
                reach.end = ReachEnd::Sea;
                end_level = 3;
                break;
            }
            if (!first && net.lake_ids[c] != 0) {
                reach.end = ReachEnd::Lake;
                reach.end_lake = net.lake_ids[c];
                end_level = net.lakes[net.lake_ids[c] - 1].level;
                break;
            }
            if (at != 0 && owner[c] != -1) {
                reach.end = ReachEnd::Confluence;
                end_level = cell_level[c];
                reach.joins = 1;
                reach.joined_reach = owner[c];
                reach.junction_distance = cell_distance[c];
                break;
            }
            owner[c] = r;
            if (down[c] == kNone || path.size() >= 2001) {
                reach.end = ReachEnd::Sea;
                end_level = 3;
                break;
            }
            c = down[c];
        }
        if (path.size() < 3) {
            for (std::size_t i = 0; i < std::min<std::size_t>(2, path.size()); ++i)
                if (owner[path[i]] == r) owner[path[i]] = -1;
            continue;
        }
        // Stepped levels.
        std::vector<int32_t> levels(path.size());
        int32_t running = std::numeric_limits<int32_t>::max();
        std::size_t from = 0;
        if (lake_start) {
            running = net.lakes[net.lake_ids[path[0]] - 1].level;
            levels[0] = running;
            from = 1;
        }
        for (std::size_t i = from; i < path.size(); ++i) {
            const uint32_t u = path[i];
            const int32_t v = is_land(u) ? base::floor_to<int32_t>(filled[u]) - 1 : 2;
            running = std::max(std::min(v, running), end_level);
            levels[i] = running;
        }
        levels.back() = end_level;
        float along = 0.0f;
        for (std::size_t i = 0; i < path.size(); ++i) {
            if (i > 0) {
                const bool diagonal = (path[i] % n != path[i - 1] % n) && (path[i] / n != path[i - 1] / n);
                along += diagonal ? 16.0f * kDiagonal : 16.0f;
            }
            if (owner[path[i]] == r) {
                cell_level[path[i]] = levels[i];
                cell_distance[path[i]] = along;
            }
        }
        std::vector<RiverPoint> pts;
        pts.reserve(path.size());
        for (std::size_t i = 0; i < path.size(); ++i) {
            const float e = flow[path[i]] / kRiverFlow;
            const float hw = std::min(
                8.5f, 0.9f + 0.7f * std::min(e, 1.0f) + 2.6f * std::clamp(std::sqrt(e) - 1.0f, 0.0f, 3.0f));
            const auto [x, z] = centre(path[i]);
            pts.push_back({x, z, levels[i], hw});
        }
        pts = smooth_points(std::move(pts));
        if (reach.end == ReachEnd::Sea && pts.size() >= 2) {
            const RiverPoint& a = pts[pts.size() - 2];
            const RiverPoint& b = pts.back();
            const float dx = b.x - a.x;
            const float dz = b.z - a.z;
            const float len = std::sqrt(dx * dx + dz * dz);
            RiverPoint mouth = b;
            if (len > 0.0f && std::isfinite(len)) {
                mouth.x = b.x + dx / len * 16.0f;
                mouth.z = b.z + dz / len * 16.0f;
            }
            pts.push_back(mouth);
        }
        meander(pts, seed, path.front(), path.size());
        const float bank =
            value_noise(seed ^ 0x3a1f, pts.front().x / 900.0f, pts.front().z / 900.0f) * 1.2f + 0.6f;

        bool has_fall = false;
        float fall_x = 0.0f, fall_z = 0.0f;
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            const RiverPoint& a = pts[i];
            const RiverPoint& b = pts[i + 1];
            const float wmax = std::max(a.half_width, b.half_width);
            const int32_t step = a.level - b.level;
            const float seg_len = std::hypot(b.x - a.x, b.z - a.z);
            if (step > 5 && wmax >= 1.6f && (!has_fall || std::hypot(a.x - fall_x, a.z - fall_z) > 40.0f)) {
                const float l = static_cast<float>(step) * 0.12f + wmax + 2.5f;
                float dx = 0.0f, dz = 0.0f;
                if (seg_len > 0.0f && std::isfinite(seg_len)) {
                    dx = (b.x - a.x) / seg_len;
                    dz = (b.z - a.z) / seg_len;
                }
                Waterfall f;
                f.top_x = a.x;
                f.top_z = a.z;
                f.dir_x = dx;
                f.dir_z = dz;
                f.foot_x = a.x + dx * (0.8f * l + 1.0f);
                f.foot_z = a.z + dz * (0.8f * l + 1.0f);
                f.half_width = std::max(a.half_width, 1.5f);
                f.top_level = a.level;
                f.bottom_level = b.level;
                f.pool_radius = l;
                const bool at_end_level = b.level == pts.back().level;
                f.into = reach.end == ReachEnd::Lake && at_end_level  ? WaterfallInto::Lake
                         : reach.end == ReachEnd::Sea && at_end_level ? WaterfallInto::Sea
                                                                      : WaterfallInto::River;
                net.waterfalls.push_back(f);
                has_fall = true;
                fall_x = a.x;
                fall_z = a.z;
            }
            RiverSegment seg;
            seg.a_x = a.x;
            seg.a_z = a.z;
            seg.b_x = b.x;
            seg.b_z = b.z;
            seg.half_width_a = a.half_width;
            seg.half_width_b = b.half_width;
            seg.level = b.level;
            seg.bank = bank;
            seg.is_final = (i + 2 == pts.size() && reach.end != ReachEnd::Confluence) ? 1 : 0;
            net.segments.push_back(seg);
            reach.length += seg_len;
        }
        reach.mouth_x = pts.back().x;
        reach.mouth_z = pts.back().z;
        reach.drop = pts.front().level - pts.back().level;
        reach.start_lake = lake_start ? net.lake_ids[path[0]] : 0;
        net.reaches.push_back(reach);
    }

    // The 32 m index.
    const auto m = static_cast<int64_t>(grid.m);
    std::vector<std::vector<int32_t>> lists(static_cast<std::size_t>(m * m));
    const auto insert_box = [&](float x0, float z0, float x1, float z1, int32_t item) {
        const auto lo = [&](float v, float o) {
            return std::max(base::floor_to<int64_t>((v - o) / 32.0f), int64_t{0});
        };
        const auto hi = [&](float v, float o) {
            return std::max(std::min(base::floor_to<int64_t>((v - o) / 32.0f), m - 1), int64_t{0});
        };
        const int64_t cx0 = lo(x0, grid.origin_x), cx1 = hi(x1, grid.origin_x);
        const int64_t cz0 = lo(z0, grid.origin_z), cz1 = hi(z1, grid.origin_z);
        for (int64_t cz = cz0; cz <= cz1; ++cz)
            for (int64_t cx = cx0; cx <= cx1; ++cx)
                lists[static_cast<std::size_t>(cz * m + cx)].push_back(item);
    };
    for (std::size_t i = 0; i < net.segments.size(); ++i) {
        const RiverSegment& s = net.segments[i];
        const float r = std::max(s.half_width_a, s.half_width_b) + 46.0f;
        insert_box(std::min(s.a_x, s.b_x) - r, std::min(s.a_z, s.b_z) - r, std::max(s.a_x, s.b_x) + r,
                   std::max(s.a_z, s.b_z) + r, static_cast<int32_t>(i));
    }
    for (std::size_t j = 0; j < net.waterfalls.size(); ++j) {
        const Waterfall& f = net.waterfalls[j];
        const float q = f.pool_radius + 4.0f;
        insert_box(f.foot_x - q, f.foot_z - q, f.foot_x + q, f.foot_z + q,
                   static_cast<int32_t>(static_cast<uint32_t>(j) | kWaterfallItem));
    }
    net.cell_starts.reserve(lists.size() + 1);
    for (const auto& l : lists) {
        net.cell_starts.push_back(static_cast<uint32_t>(net.cell_items.size()));
        net.cell_items.insert(net.cell_items.end(), l.begin(), l.end());
    }
    net.cell_starts.push_back(static_cast<uint32_t>(net.cell_items.size()));
    return net;
}

std::pair<bool, float> pre_river_height(uint64_t seed, int32_t x, int32_t z) {
    // The height the column's carver records for the planner, taken without building the rest
    // of the column; the island hit is the one the column found at this very point.
    const std::optional<GroundBeforeRivers> ground = island_ground_before_rivers(seed, x, z);
    if (!ground) return {false, std::numeric_limits<float>::quiet_NaN()};
    const float d = ground->height;
    if (std::isnan(d)) return {false, d};
    if (d < 2.0f) return {true, d};
    const auto fx = static_cast<float>(x);
    const auto fz = static_cast<float>(z);
    const float inland = ground->land * 192.0f;
    if (inland >= 0.0f && inland < 90.0f) {
        const CliffHeight lift = coast_cliff_height(seed, fx, fz, inland, round_to_i32(d));
        if (lift.raised && !(d > static_cast<float>(lift.height)))
            return {true, static_cast<float>(lift.height)};
    }
    return {true, d};
}

std::vector<std::pair<std::size_t, std::size_t>> row_runs(std::size_t rows, std::size_t parts) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    if (rows == 0) return runs;
    const std::size_t per = (rows + std::max<std::size_t>(parts, 1) - 1) / std::max<std::size_t>(parts, 1);
    for (std::size_t row0 = 0; row0 < rows; row0 += per)
        runs.emplace_back(row0, std::min(per, rows - row0));
    return runs;
}

void sample_island_grid(uint64_t seed, float x0, float z0, std::size_t n, std::size_t threads, uint64_t key,
                        std::vector<float>& height, std::vector<float>& wetness) {
    const std::size_t cells = std::min({n * n, height.size(), wetness.size()});
    // Each thread walks its rows band by band, a band being the grid columns that blend the same
    // relief cells: its relief tiles then stay in its own small cache. Row by row across the
    // island, the threads' tiles together outgrow the shared cache, and every tile is unpacked
    // again on every row.
    std::vector<std::size_t> band_starts;
    for (std::size_t col = 0; col < n; ++col) {
        const auto cell = [&](std::size_t c) {
            return relief_blend_cell(
                static_cast<float>(base::floor_to<int32_t>(x0 + (static_cast<float>(c) + 0.5f) * 16.0f)));
        };
        if (col == 0 || cell(col) != cell(col - 1)) band_starts.push_back(col);
    }
    band_starts.push_back(n);
    const auto sample_cell = [&, seed](std::size_t k) {
        const float x = x0 + (static_cast<float>(k % n) + 0.5f) * 16.0f;
        const float z = z0 + (static_cast<float>(k / n) + 0.5f) * 16.0f;
        const IslandHit hit = island_at(seed, x, z);
        if (hit.land < -0.14f) return;
        const auto r = river_region_of_hit(hit);
        if (!r || r->key != key) return;
        const auto [ok, h] = pre_river_height(seed, base::floor_to<int32_t>(x), base::floor_to<int32_t>(z));
        if (!ok) return;
        height[k] = h;
        // The climate of the hit already at hand: climate_at(seed, x, z) would look it up again.
        wetness[k] = std::clamp(climate_at(seed, island_blend(seed, hit), x, z).moisture, 0.0f, 1.0f) + 0.3f;
    };
    const auto sample_rows = [&](std::size_t row0, std::size_t rows) {
        const ScopedThreadMode sampling(ThreadMode::RiverSampling);
        const ScopedThreadMode planning(ThreadMode::RiverPlanning);
        for (std::size_t b = 0; b + 1 < band_starts.size(); ++b)
            for (std::size_t row = row0; row < row0 + rows; ++row)
                for (std::size_t col = band_starts[b]; col < band_starts[b + 1]; ++col)
                    if (row * n + col < cells) sample_cell(row * n + col);
    };
    std::vector<JoinHandle<void>> running;
    for (const auto& [row0, rows] : row_runs(n, threads)) {
        auto t = spawn_named("river-rows", [&sample_rows, row0, rows] { sample_rows(row0, rows); });
        if (!t) {
            // Not a reason to lose the rows: sample them here.
            sample_rows(row0, rows);
            continue;
        }
        running.push_back(std::move(*t));
    }
    bool failed = false;
    for (auto& t : running)
        failed |= !t.join().has_value();
    if (failed) panic("river sampling thread failed");
}

RiverNetwork plan_river_network(uint64_t seed, const RiverRegion& region) {
    const auto start = std::chrono::steady_clock::now();
    const RiverGrid grid = river_grid_of(region);
    const auto n = static_cast<std::size_t>(grid.n);
    std::vector<float> height(n * n, std::numeric_limits<float>::quiet_NaN());
    std::vector<float> rain(n * n, 0.0f);

    unsigned threads = std::thread::hardware_concurrency();
    threads = threads == 0 ? 4 : std::min(threads, 8u);
    sample_island_grid(seed, grid.origin_x, grid.origin_z, n, threads, region.key, height, rain);

    RiverNetwork net = plan_from_grids(seed, grid, height, rain);
    net.build_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return net;
}

}  // namespace mf::world
