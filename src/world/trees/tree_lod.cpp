#include "world/trees/tree_lod.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "world/core/switches.h"
#include "world/trees/tree_shapes.h"

namespace mf::world {
namespace {

// A level whose error stays below a pixel of the current view draws no pixel differently enough
// to show: a tree first seen takes the coarsest such level. Around that a band keeps a tree at the
// boundary from flipping back and forth: coarser only below 0.90 px, finer only past 1.11 px.
constexpr float kFirstSight = 1.0f;
constexpr float kCoarser = 0.9012505f;
constexpr float kFiner = 1.1095694f;
constexpr uint32_t kForgetAfter = 89;
constexpr uint32_t kRestartAfter = 2;
// What one filled cell on the way out lets through.
constexpr float kCellPass = 0.6f;

std::atomic<float>& pixel_scale_slot() {
    static std::atomic<float> slot{0.0f};
    return slot;
}

TreeLodChoice steady(uint8_t level) {
    return {false, level, 1.0f, level};
}

// The coarsest level whose error size is below the threshold (0 when none is).
uint8_t coarsest_below(const std::array<float, 3>& errors, float threshold) {
    return tree_lod_step(errors, 1.0f, threshold);
}

}  // namespace

float tree_pixel_angle() {
    return pixel_scale_slot().load(std::memory_order_relaxed);
}

void set_tree_pixel_angle(float scale) {
    if (std::isfinite(scale) && scale > 0.0f) pixel_scale_slot().store(scale, std::memory_order_relaxed);
}

uint8_t tree_lod_step(std::array<float, 3> errors, float distance, float factor) {
    // Strict comparisons: a NaN or infinite error never allows its level.
    const float allowed = std::max(distance, 1e-9f) * factor;
    if (allowed > errors[2]) return 3;
    if (allowed > errors[1]) return 2;
    if (allowed > errors[0]) return 1;
    return 0;
}

void clear_tree_lod_state(TreeLodState& state) {
    std::lock_guard lock(state.mutex);
    state.entries.clear();
}

std::unique_lock<std::mutex> lock_tree_lod_state(TreeLodState& state) {
    std::unique_lock lock(state.mutex);
    state.frame += 1;
    if (state.frame % 64 == 0) {
        const uint32_t now = state.frame;
        absl::erase_if(state.entries, [now](const auto& e) { return now - e.second.seen > kForgetAfter; });
    }
    return lock;
}

TreeLodChoice choose_tree_lod(TreeLodState& state, std::pair<int32_t, int32_t> key,
                              std::array<float, 3> errors, float distance, float time) {
    const uint8_t forced = tree_lod_override();
    if (forced != 255) return steady(forced);
    const float scale = tree_pixel_angle();
    float p = distance * (scale > 0.0f ? scale : kDefaultTreePixelAngle);
    if (!(p >= 1e-9f)) p = 1e-9f;
    auto [it, fresh] = state.entries.try_emplace(key);
    TreeLodEntry& entry = it->second;
    if (fresh) {
        const uint8_t level = coarsest_below(errors, kFirstSight * p);
        entry = TreeLodEntry{level, level, 0.0f, false, state.frame};
        return steady(level);
    }
    // Coarser only past the strict threshold, finer only past the loose one.
    uint8_t next = coarsest_below(errors, kCoarser * p);
    if (entry.level >= next) next = std::min(coarsest_below(errors, kFiner * p), entry.level);
    if (state.frame - entry.seen > kRestartAfter) {
        // Unseen for a while: straight to that level, without a dissolve.
        entry = TreeLodEntry{next, next, 0.0f, false, state.frame};
        return steady(next);
    }
    entry.seen = state.frame;
    if (entry.dissolving) {
        // A dissolve that starts after the clock counts as long past.
        const float fraction = time < entry.start ? 1.0f : (time - entry.start) / kTreeLodFadeSeconds;
        if (fraction < 1.0f) return {true, entry.previous, std::max(fraction, 0.0f), entry.level};
        entry.dissolving = false;
    }
    if (next == entry.level) return steady(entry.level);
    entry.previous = entry.level;
    entry.level = next;
    entry.start = time;
    entry.dissolving = true;
    return {true, entry.previous, 0.0f, entry.level};
}

bool TreeOccupancy::at(int32_t x, int32_t y, int32_t z) const {
    if (x < 0 || y < 0 || z < 0 || x >= size_x || y >= size_y || z >= size_z) return false;
    return filled[(static_cast<std::size_t>(y) * size_z + static_cast<std::size_t>(z)) * size_x +
                  static_cast<std::size_t>(x)] != 0;
}

TreeOccupancy tree_shape_occupancy(std::span<const std::byte> table, std::size_t shape) {
    const TreeShape s = tree_shape_header(table, shape);
    TreeOccupancy grid;
    grid.size_x = s.size_x;
    grid.size_z = s.size_z;
    grid.size_y = int32_t{s.top} + 1;
    grid.filled.assign(static_cast<std::size_t>(grid.size_x) * grid.size_y * grid.size_z, 0);
    const std::size_t data = kTreeTableHeader + s.offset;
    const std::size_t voxels = data + (std::size_t{s.size_x} * s.size_z + 1) * 2;
    for (int32_t z = 0; z < grid.size_z; ++z) {
        for (int32_t x = 0; x < grid.size_x; ++x) {
            const std::size_t run =
                data + (static_cast<std::size_t>(z) * s.size_x + static_cast<std::size_t>(x)) * 2;
            const uint16_t from = tree_table_u16(table, run), to = tree_table_u16(table, run + 2);
            for (std::size_t at = voxels + from; from < to && at < voxels + to; at += 2) {
                const int32_t y = std::to_integer<int32_t>(table[at]);
                if (y >= grid.size_y) continue;
                grid.filled[(static_cast<std::size_t>(y) * grid.size_z + static_cast<std::size_t>(z)) *
                                grid.size_x +
                            static_cast<std::size_t>(x)] = 1;
            }
        }
    }
    return grid;
}

float tree_openness(const TreeOccupancy& grid, std::array<float, 3> point, std::array<float, 3> direction) {
    const float length =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    if (!(length > 1e-6f)) return 1.0f;
    const float step = 0.5f / length;
    float open = 1.0f;
    int32_t last[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    const int32_t first[3] = {static_cast<int32_t>(std::floor(point[0])),
                              static_cast<int32_t>(std::floor(point[1])),
                              static_cast<int32_t>(std::floor(point[2]))};
    for (int k = 1;; ++k) {
        float q[3];
        for (int a = 0; a < 3; ++a)
            q[a] = point[a] + direction[a] * step * static_cast<float>(k);
        if (q[0] < 0.0f || q[1] < 0.0f || q[2] < 0.0f || q[0] >= static_cast<float>(grid.size_x) ||
            q[1] >= static_cast<float>(grid.size_y) || q[2] >= static_cast<float>(grid.size_z))
            break;
        const int32_t c[3] = {static_cast<int32_t>(q[0]), static_cast<int32_t>(q[1]),
                              static_cast<int32_t>(q[2])};
        if (std::equal(c, c + 3, last) || std::equal(c, c + 3, first)) continue;
        std::copy(c, c + 3, last);
        if (grid.at(c[0], c[1], c[2])) open *= kCellPass;
    }
    return open;
}

float tree_point_shade(float openness, float strength) {
    const float o = std::clamp(openness, 0.0f, 1.0f);
    return std::clamp(1.0f - strength * (1.0f - o) / 0.72f, 0.34f, 1.0f);
}

float tree_point_shade(float openness) {
    return tree_point_shade(openness, tree_ao_strength());
}

namespace {

using Point2 = std::array<float, 2>;

float turn_cross(const Point2& o, const Point2& a, const Point2& b) {
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}

// The convex hull by the monotone chain, counter-clockwise; collinear points are dropped.
std::vector<Point2> convex_hull(std::vector<Point2> p) {
    std::sort(p.begin(), p.end());
    p.erase(std::unique(p.begin(), p.end()), p.end());
    if (p.size() < 3) return p;
    std::vector<Point2> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && turn_cross(h[k - 2], h[k - 1], p[i]) <= 0.0f)
            --k;
        h[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && turn_cross(h[k - 2], h[k - 1], p[i - 1]) <= 0.0f)
            --k;
        h[k++] = p[i - 1];
    }
    h.resize(k - 1);
    return h;
}

// Whether a hull meets a rectangle: their boxes meet (touching counts) and, for a hull of three
// or more points, no hull edge has the whole rectangle strictly outside it.
bool hull_meets(const std::vector<Point2>& hull, const std::array<float, 4>& r) {
    float lo[2] = {hull[0][0], hull[0][1]}, hi[2] = {hull[0][0], hull[0][1]};
    for (const Point2& q : hull)
        for (int a = 0; a < 2; ++a)
            lo[a] = std::min(lo[a], q[a]), hi[a] = std::max(hi[a], q[a]);
    if (hi[0] < r[0] || lo[0] > r[2] || hi[1] < r[1] || lo[1] > r[3]) return false;
    if (hull.size() < 3) return true;
    const Point2 corners[4] = {{r[0], r[1]}, {r[2], r[1]}, {r[2], r[3]}, {r[0], r[3]}};
    for (size_t i = 0; i < hull.size(); ++i) {
        const Point2& a = hull[i];
        const Point2& b = hull[(i + 1) % hull.size()];
        bool all_out = true;
        for (const Point2& c : corners)
            all_out = all_out && turn_cross(a, b, c) < 0.0f;
        if (all_out) return false;
    }
    return true;
}

}  // namespace

bool root_footprint_clear(const std::array<float, 8>& f, float x, float z, float yaw, float sx,
                          const TreeFootingShape& footing) {
    const float c = std::cos(yaw), s = std::sin(yaw);
    std::vector<Point2> points;
    for (int i = 0; i < 4; ++i) {
        const float px = f[size_t(2 * i)] * sx, pz = f[size_t(2 * i + 1)] * sx;
        points.push_back({x + px * c + pz * s, z - px * s + pz * c});
    }
    if (footing.circle) {
        for (int i = 0; i < 4; ++i) {
            const float dx = points[size_t(i)][0] - footing.centre[0];
            const float dz = points[size_t(i)][1] - footing.centre[1];
            const float d = std::sqrt(dx * dx + dz * dz);
            if (d > footing.radius)
                points.push_back({footing.centre[0] + dx * footing.radius / d,
                                  footing.centre[1] + dz * footing.radius / d});
        }
    }
    const std::vector<Point2> hull = convex_hull(points);
    for (const std::array<float, 4>& r : footing.rects)
        if (hull_meets(hull, r)) return false;
    return true;
}

uint16_t tree_part_cut_mask(const std::array<std::vector<std::array<float, 8>>, 5>& sectors, float x, float z,
                            float yaw, float sx, const std::optional<TreeFootingShape>& footing,
                            bool cut_enabled) {
    // Sectors are counted up to the last one that has footprints.
    size_t n = 0;
    for (size_t k = 0; k < sectors.size(); ++k)
        if (!sectors[k].empty()) n = k + 1;
    if (!cut_enabled) return 0;
    if (!footing || footing->rects.empty()) return uint16_t((1u << n) - 1);
    uint16_t mask = 0;
    for (size_t k = 0; k < n; ++k) {
        const bool pass = std::ranges::all_of(sectors[k], [&](const std::array<float, 8>& f) {
            return root_footprint_clear(f, x, z, yaw, sx, *footing);
        });
        if (pass) mask = uint16_t(mask | (1u << k));
    }
    return mask;
}

}  // namespace mf::world
