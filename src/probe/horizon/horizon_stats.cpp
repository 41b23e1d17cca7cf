#include "probe/horizon/horizon_stats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "base/num.h"
#include "world/lod/far_voxel_tiles.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr float kFloatMax = std::numeric_limits<float>::max();

// Floats under their IEEE total order (−0 before +0, positive NaN after every number).
int32_t cell_float_order(float f) {
    const auto i = std::bit_cast<int32_t>(f);
    return i < 0 ? static_cast<int32_t>(i ^ 0x7fffffff) : i;
}

int64_t cell_double_order(double d) {
    const auto i = std::bit_cast<int64_t>(d);
    return i < 0 ? static_cast<int64_t>(i ^ 0x7fffffffffffffff) : i;
}

double rounded_tenth(double v) {
    return std::round(v * 10.0) / 10.0;
}

// Median, p95 and max of `values`, each to one decimal; zeros for an empty list.
std::array<double, 3> cell_percentiles(std::vector<float> values) {
    if (values.empty()) return {0.0, 0.0, 0.0};
    std::sort(values.begin(), values.end(),
              [](float a, float b) { return cell_float_order(a) < cell_float_order(b); });
    const std::size_t n = values.size();
    const auto p95 = static_cast<std::size_t>(std::floor(0.95 * static_cast<double>(n - 1)));
    return {rounded_tenth(values[(n - 1) / 2]), rounded_tenth(values[p95]), rounded_tenth(values[n - 1])};
}

Value percentile_members(const std::vector<float>& values, bool with_count) {
    const auto [median, p95, max] = cell_percentiles(values);
    Value::Object o{
        {"median", finite_or_null(median)}, {"p95", finite_or_null(p95)}, {"max", finite_or_null(max)}};
    if (with_count) o.emplace("count", Value(values.size()));
    return Value(std::move(o));
}

double pop_px_of(const Value& pop) {
    const Value* px = pop.find("px");
    if (!pop.as_object() || !px) return 0.0;
    return px->as_number().value_or(0.0);
}

// Measures one change between two single levels a and b at the cell point (px, pz), w away.
void measure_level_change(PassStats& stats, const FarSurface& surface, uint64_t frame, float px, float pz,
                          float w, uint8_t old_code, uint8_t new_code) {
    stats.level_change_count += 1;
    const auto a = static_cast<uint8_t>(old_code - 1);
    const auto b = static_cast<uint8_t>(new_code - 1);
    const auto ix = base::saturating_cast<int32_t>(px);
    const auto iz = base::saturating_cast<int32_t>(pz);
    const std::optional<float> top_a = surface(a, ix, iz);
    const std::optional<float> top_b = surface(b, ix, iz);
    if (!top_a || !top_b) return;
    stats.jump_px.push_back(std::fabs(*top_a - *top_b) / w * horizon_focal_px);
    const float g1 = surface_gap_at(surface, b, px, pz, *top_a);
    const float g2 = surface_gap_at(surface, a, px, pz, *top_b);
    float gap = std::max(g1, g2);
    if (std::isnan(gap)) gap = g1;
    const float gap_px = gap / w * horizon_focal_px;
    stats.gap_px.push_back(gap_px);
    stats.level_changes.push_back({w, static_cast<uint8_t>(std::min(old_code, new_code) - 1), gap_px});
    if (gap_px > horizon_pop_px) {
        stats.pops.push_back(Value(Value::Object{
            {"frame", Value(frame)},
            {"at", Value(Value::Array{finite_or_null(px), finite_or_null(pz)})},
            {"distance_m", horizon_round(w)},
            {"levels", Value(Value::Array{Value(a), Value(b)})},
            {"tops_m", Value(Value::Array{finite_or_null(*top_a), finite_or_null(*top_b)})},
            {"gap_m", finite_or_null(std::round(static_cast<double>(gap) * 10.0) / 10.0)},
            {"px", finite_or_null(std::round(static_cast<double>(gap_px) * 10.0) / 10.0)},
        }));
    }
}

}  // namespace

Value horizon_round(double v) {
    return std::isfinite(v) ? Value(std::round(v)) : Value(nullptr);
}

FarSurface far_surface_of_seed(uint64_t seed) {
    return [seed](uint8_t level, int32_t x, int32_t z) -> std::optional<float> {
        const int32_t size = int32_t{64} << level;
        const world::FarVoxelKey key{level, base::floor_div(x, size), base::floor_div(z, size)};
        const auto column = world::far_voxel_height_at(seed, key, x, z);
        if (!column) return std::nullopt;
        return column->wet ? std::max(column->height, column->water) : column->height;
    };
}

float surface_gap_at(const FarSurface& surface, uint8_t k, float x, float z, float e) {
    const int32_t c = int32_t{2} << k;
    const float cf = static_cast<float>(c);
    const int32_t gx = base::floor_to<int32_t>(x / cf);
    const int32_t gz = base::floor_to<int32_t>(z / cf);
    const std::optional<float> own = surface(k, gx * c, gz * c);
    if (!own) return 0.0f;
    const float d = *own;
    float f = std::fabs(e - d);
    for (int32_t j = -3; j <= 3; ++j) {
        for (int32_t i = -3; i <= 3; ++i) {
            if (i == 0 && j == 0) continue;
            const int32_t l = (gx + i) * c;
            const int32_t m = (gz + j) * c;
            const std::optional<float> q = surface(k, l, m);
            if (!q) continue;
            const float lf = static_cast<float>(l), mf = static_cast<float>(m);
            const float dx = std::max({lf - x, 0.0f, x - (lf + cf)});
            const float dz = std::max({mf - z, 0.0f, z - (mf + cf)});
            const float r = std::sqrt(dx * dx + dz * dz);
            float candidate = f;
            if (d > e && e > *q)
                candidate = std::min(f, r);
            else if (d <= e)
                candidate = std::min(f, std::sqrt(std::pow(std::max(e - *q, 0.0f), 2.0f) + r * r));
            if (!std::isnan(candidate)) f = candidate;
        }
    }
    return f;
}

void scan_lod_cells(CellTrack& track, PassStats& stats, uint64_t frame, float x, float z, float inner,
                    float reach, const RegionTest& shows, bool horizon_mesh, const FarSurface& surface) {
    stats.frames += 1;
    const int32_t cx0 = base::saturating_cast<int32_t>(std::floor((x - reach) / horizon_cell_size));
    const int32_t cx1 = base::saturating_cast<int32_t>(std::ceil((x + reach) / horizon_cell_size));
    const int32_t cz0 = base::saturating_cast<int32_t>(std::floor((z - reach) / horizon_cell_size));
    const int32_t cz1 = base::saturating_cast<int32_t>(std::ceil((z + reach) / horizon_cell_size));
    const float outer = 0.97f * reach;
    uint64_t holes = 0, overlaps = 0;
    float nearest = kFloatMax, farthest = 0.0f;
    for (int64_t cz = cz0; cz <= cz1; ++cz) {
        for (int64_t cx = cx0; cx <= cx1; ++cx) {
            const std::pair<int32_t, int32_t> cell{static_cast<int32_t>(cx), static_cast<int32_t>(cz)};
            const float px = static_cast<float>(cx) * horizon_cell_size + 13.0f;
            const float pz = static_cast<float>(cz) * horizon_cell_size + 7.0f;
            const float w = std::sqrt((px - x) * (px - x) + (pz - z) * (pz - z));
            if (w < inner || w > outer) {
                track.cells.erase(cell);
                continue;
            }
            uint32_t count = 0;
            int highest = -1;
            for (uint8_t k = 0; k < 6; ++k) {
                const float size = static_cast<float>(64 << k);
                const world::FarVoxelKey key{k, base::floor_to<int32_t>(px / size),
                                             base::floor_to<int32_t>(pz / size)};
                if (shows(key)) {
                    ++count;
                    highest = k;
                }
            }
            const uint8_t code = count >= 2 ? horizon_overlap_code : static_cast<uint8_t>(highest + 1);
            if (code != 0) {
                if (count >= 2) ++overlaps;
            } else {
                ++holes;
                stats.holes_points.emplace_back(px, pz);
                if (!std::isnan(std::min(nearest, w))) nearest = std::min(nearest, w);
                if (!std::isnan(std::max(farthest, w))) farthest = std::max(farthest, w);
            }
            auto [it, fresh] = track.cells.try_emplace(cell, CellRecord{code, code, frame});
            if (fresh || it->second.code == code) continue;
            CellRecord& rec = it->second;
            const uint8_t old = rec.code;
            if (code == rec.previous) {
                stats.flip_backs += 1;
                if (frame - rec.since <= horizon_flicker_window) {
                    stats.flickers_within_30 += 1;
                    if (stats.flickers.size() < horizon_flickers_kept) {
                        stats.flickers.push_back(Value(Value::Object{
                            {"frame", Value(frame)},
                            {"at", Value(Value::Array{finite_or_null(px), finite_or_null(pz)})},
                            {"d", horizon_round(w)},
                            {"states", Value(Value::Array{Value(code), Value(old), Value(code)})},
                            {"since", Value(rec.since)},
                        }));
                    }
                }
            }
            if (code == 0)
                stats.holes_appearances += 1;
            else if (count <= 1 && old != 0 && old != horizon_overlap_code)
                measure_level_change(stats, surface, frame, px, pz, w, old, code);
            rec = {code, old, frame};
        }
    }
    stats.holes_cells += holes;
    stats.overlap_cells += overlaps;
    if (holes > 0) {
        stats.holes_frames += 1;
        stats.nearest_hole_m.push_back(nearest);
        stats.farthest_hole_m.push_back(farthest);
    }
    if (overlaps > 0) stats.overlap_frames += 1;
    if (horizon_mesh) stats.horizon_mesh_frames += 1;
    const uint8_t flag = horizon_mesh ? 1 : 0;
    if (track.last_flag != 2 && track.last_flag != flag) stats.horizon_mesh_toggles += 1;
    track.last_flag = flag;
}

Value summarize_pop_stats(const PassStats& s) {
    Value::Object by_levels;
    for (uint8_t level = 0; level < 6; ++level) {
        std::vector<float> gaps;
        float distance_sum = 0.0f;
        for (const LevelChange& c : s.level_changes) {
            if (c.level != level) continue;
            gaps.push_back(c.gap_px);
            distance_sum += c.distance;
        }
        if (gaps.empty()) continue;
        const auto [median, p95, max] = cell_percentiles(gaps);
        const float mean = distance_sum / static_cast<float>(gaps.size());
        by_levels.emplace(std::to_string(level) + "-" + std::to_string(level + 1),
                          Value(Value::Object{{"count", Value(gaps.size())},
                                              {"mean_distance_m", horizon_round(mean)},
                                              {"median_px", finite_or_null(median)},
                                              {"p95_px", finite_or_null(p95)},
                                              {"max_px", finite_or_null(max)}}));
    }
    std::vector<std::pair<double, const Value*>> pops;
    pops.reserve(s.pops.size());
    for (const Value& p : s.pops)
        pops.emplace_back(pop_px_of(p), &p);
    std::stable_sort(pops.begin(), pops.end(), [](const auto& a, const auto& b) {
        return cell_double_order(a.first) > cell_double_order(b.first);
    });
    Value::Array worst;
    for (std::size_t i = 0; i < pops.size() && i < 40; ++i)
        worst.push_back(*pops[i].second);
    float nearest = kFloatMax, farthest = 0.0f;
    for (float v : s.nearest_hole_m)
        if (!std::isnan(v)) nearest = std::min(nearest, v);
    for (float v : s.farthest_hole_m)
        if (!std::isnan(v)) farthest = std::max(farthest, v);
    return Value(Value::Object{
        {"pops_by_levels", Value(std::move(by_levels))},
        {"worst_pops", Value(std::move(worst))},
        {"pops_over_8px", Value(s.pops.size())},
        {"hole_distance_m",
         Value(Value::Object{{"nearest", s.nearest_hole_m.empty() ? Value(nullptr) : horizon_round(nearest)},
                             {"farthest", horizon_round(farthest)}})},
        {"frames", Value(s.frames)},
        {"holes", Value(Value::Object{{"point_frames", Value(s.holes_cells)},
                                      {"frames", Value(s.holes_frames)},
                                      {"appearances", Value(s.holes_appearances)}})},
        {"overlaps",
         Value(Value::Object{{"point_frames", Value(s.overlap_cells)}, {"frames", Value(s.overlap_frames)}})},
        {"horizon_mesh", Value(Value::Object{{"frames", Value(s.horizon_mesh_frames)},
                                             {"toggles", Value(s.horizon_mesh_toggles)}})},
        {"flickers_back_within_30_frames", Value(s.flickers_within_30)},
        {"returns_any_delay", Value(s.flip_backs)},
        {"level_changes", Value(s.level_change_count)},
        {"pop_px_1080p", percentile_members(s.gap_px, true)},
        {"vertical_jump_px_1080p", percentile_members(s.jump_px, false)},
        {"max_device_mb",
         finite_or_null(static_cast<float>(static_cast<double>(s.peak_device_bytes) / 1048576.0))},
        {"hole_why", Value(Value::Array(s.holes_records))},
        {"flicker_why", Value(Value::Array(s.flickers))},
        {"evicted_for_memory", Value(s.evicted_for_memory)},
        {"occlusion", Value(Value::Object{{"checked_frames", Value(s.occlusion_checked_frames)},
                                          {"hidden_regions", Value(s.hidden_regions)},
                                          {"false_hidden", Value(s.false_hidden)}})},
    });
}

}  // namespace mf::probe
