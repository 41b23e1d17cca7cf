#include "probe/horizon/horizon_pass.h"

#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include "base/num.h"
#include "diag/stats_records.h"
#include "gpu/terrain/far_cull.h"
#include "probe/horizon/horizon_levels.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;
using world::FarVoxelKey;
using Clock = std::chrono::steady_clock;

constexpr auto kFramePeriod = std::chrono::nanoseconds(16'667'000);
constexpr auto kWarmUpLimit = std::chrono::seconds(90);
constexpr auto kWarmUpSleep = std::chrono::nanoseconds(16'000'000);
constexpr uint64_t kEventFrames = 40;
constexpr uint64_t kOcclusionPeriod = 20;
constexpr std::size_t kHoleRecordsPerFrame = 2;
constexpr std::size_t kHoleRecordsKept = 40;

double pass_seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

Value pass_key_value(const FarVoxelKey& k) {
    return Value(Value::Array{Value(k.lod), Value(k.x), Value(k.z)});
}

Value event_value(const RegionEvent& e) {
    return Value(Value::Object{{"frame", Value(e.frame)},
                               {"key", pass_key_value(e.key)},
                               {"drawn", Value(e.drawn)},
                               {"wanted", Value(e.wanted)}});
}

int32_t far_total_key(float f) {
    return gpu::far_total_order(f);
}

float centre_distance2(const LegacyEntry& e, float x, float z) {
    const float dx = (e.bounds_min[0] + e.bounds_max[0]) / 2.0f - x;
    const float dz = (e.bounds_min[2] + e.bounds_max[2]) / 2.0f - z;
    return dx * dx + dz * dz;
}

// The regions the swap model draws and has built.
absl::flat_hash_set<FarVoxelKey> drawn_built(const HorizonSwap& s) {
    absl::flat_hash_set<FarVoxelKey> out;
    for (const auto& [key, region] : s.resident)
        if (swap_draws(s, key)) out.insert(key);
    return out;
}

// The explanation of one hole point: what each level's region under it is doing.
Value hole_record(const HorizonSwap& swap, const world::FarVoxelState& set, uint64_t frame, float px,
                  float pz, float x, float z) {
    const FarCellStateFn state = [&swap](const FarVoxelKey& key) {
        FarCellState c{swap.wanted.contains(key), swap.resident.contains(key), swap_draws(swap, key), {}};
        if (auto it = swap.fading.find(key); it != swap.fading.end())
            c.fade = std::pair{it->second.frames_left, it->second.fade_out};
        return c;
    };
    Value::Array keys = level_rows(px, pz, state, x, z, 0, 6);
    return Value(Value::Object{
        {"frame", Value(frame)},
        {"at", Value(Value::Array{horizon_round(px), horizon_round(pz)})},
        {"d", horizon_round(std::sqrt((px - x) * (px - x) + (pz - z) * (pz - z)))},
        {"eye", Value(Value::Array{horizon_round(x), horizon_round(z)})},
        {"keys", Value(std::move(keys))},
        {"pending", Value(set.in_flight.size())},
        {"queued", Value(swap.queue.size())},
    });
}

}  // namespace

bool swap_settled(const HorizonSwap& s) {
    return s.final && std::all_of(s.wanted.begin(), s.wanted.end(),
                                  [&](const FarVoxelKey& k) { return s.front.contains(k); });
}

bool swap_draws(const HorizonSwap& s, const FarVoxelKey& key) {
    return s.front.contains(key);
}

std::vector<std::array<float, 3>> top_sample_points(const world::FarVoxelMesh& mesh) {
    std::vector<std::array<float, 3>> out;
    const auto& v = mesh.vertices;
    for (std::size_t q = 0; q + 4 <= v.size(); q += 4) {
        if ((v[q].face_code & 7) != 3) continue;
        const auto& p0 = v[q].position;
        const auto& p1 = v[q + 1].position;
        const auto& p2 = v[q + 2].position;
        const auto& p3 = v[q + 3].position;
        for (int i = 0; i <= 5; ++i) {
            const float t = static_cast<float>(i) / 5.0f;
            for (int j = 0; j <= 5; ++j) {
                const float s = static_cast<float>(j) / 5.0f;
                std::array<float, 3> p{};
                for (int c = 0; c < 3; ++c)
                    p[c] =
                        (1.0f - t) * ((1.0f - s) * p0[c] + s * p1[c]) + t * ((1.0f - s) * p3[c] + s * p2[c]);
                out.push_back(p);
            }
        }
    }
    return out;
}

void legacy_take_batch(LegacyFarState& s, const world::FarVoxelHandoff& batch) {
    if (batch.generation != s.generation) {
        s.generation = batch.generation;
        s.resident.clear();
        s.queue.clear();
    }
    for (const FarVoxelKey& key : batch.cancelled) {
        s.resident.erase(key);
        std::erase_if(s.queue, [&](const LegacyEntry& e) { return e.key == key; });
    }
    for (const world::FarVoxelMesh& m : batch.meshes) {
        std::erase_if(s.queue, [&](const LegacyEntry& e) { return e.key == m.key; });
        s.queue.push_back({gpu::far_upload_size(m), m.key, m.bounds_min, m.bounds_max});
    }
    s.ready = batch.final;
}

uint64_t legacy_resident_bytes(const LegacyFarState& s) {
    uint64_t total = 0;
    for (const auto& [key, e] : s.resident)
        total += e.bytes;
    return total;
}

std::vector<FarTileDistance> far_tile_distances(const absl::flat_hash_map<FarVoxelKey, LegacyEntry>& tiles,
                                                float x, float z) {
    std::vector<FarTileDistance> out;
    out.reserve(std::max<size_t>(tiles.size(), 4));
    for (const auto& [key, e] : tiles) {
        const float cx = (e.bounds_min[0] + e.bounds_max[0]) / 2.0f,
                    cz = (e.bounds_min[2] + e.bounds_max[2]) / 2.0f;
        out.push_back({std::sqrt((x - cx) * (x - cx) + (z - cz) * (z - cz)), key, e.bytes});
    }
    return out;
}

void legacy_upload(LegacyFarState& s, float x, float z) {
    if (!s.queue.empty()) {
        std::stable_sort(s.queue.begin(), s.queue.end(), [&](const LegacyEntry& a, const LegacyEntry& b) {
            return far_total_key(centre_distance2(a, x, z)) < far_total_key(centre_distance2(b, x, z));
        });
        const uint64_t budget = gpu::far_budget_for(s.resident.empty());
        uint64_t total = s.queue.front().bytes;
        do {
            LegacyEntry e = std::move(s.queue.front());
            s.queue.pop_front();
            s.resident.insert_or_assign(e.key, e);
            if (s.queue.empty() || total + s.queue.front().bytes > budget) break;
            total += s.queue.front().bytes;
        } while (true);
    }
    uint64_t resident = legacy_resident_bytes(s);
    if (resident <= gpu::far_memory_cap) return;
    std::vector<FarTileDistance> order = far_tile_distances(s.resident, x, z);
    std::stable_sort(order.begin(), order.end(), [](const FarTileDistance& a, const FarTileDistance& b) {
        return far_total_key(a.distance) > far_total_key(b.distance);
    });
    for (const FarTileDistance& t : order) {
        if (resident <= gpu::far_memory_cap) break;
        auto it = s.resident.find(t.key);
        resident -= std::min(resident, it->second.bytes);
        s.resident.erase(it);
        s.evicted += 1;
        s.ready = false;
    }
}

void step_far_models(world::FarVoxelState& set, const std::array<float, 3>& eye, HorizonSwap& swap,
                     LegacyFarState& legacy) {
    static const world::FarEditMap no_edits;
    world::far_voxel_workers(set, eye[0], eye[1], eye[2], horizon_reach, horizon_inner, no_edits);
    std::optional<world::FarVoxelHandoff> batch = world::take_far_handoff();
    if (batch) legacy_take_batch(legacy, *batch);
    legacy_upload(legacy, eye[0], eye[2]);
    std::vector<HorizonRegion> released;
    gpu::far_swap_frame(swap, std::move(batch), eye[0], eye[2], gpu::far_memory_cap, released,
                        [&](std::vector<world::FarVoxelMesh> meshes) {
                            for (world::FarVoxelMesh& m : meshes) {
                                HorizonRegion r{gpu::far_upload_size(m), m.bounds_min, m.bounds_max,
                                                m.lowest_top, top_sample_points(m)};
                                gpu::insert_far_resident(swap, m.key, std::move(r));
                            }
                            return true;
                        });
}

void check_horizon_occlusion(const HorizonSwap& swap, const std::array<float, 3>& eye, PassStats& stats) {
    std::vector<gpu::FarTileCandidate> candidates;
    for (const auto& [key, region] : swap.resident)
        if (swap_draws(swap, key))
            candidates.push_back({key, region.bounds_min, region.bounds_max, region.lowest_top});
    const auto culled =
        gpu::cull_far_tiles_by_horizon(std::move(candidates), eye, horizon_curvature, horizon_inner);
    std::vector<float> profile(horizon_profile_bins, gpu::far_no_top);
    stats.occlusion_checked_frames += 1;
    const auto bin_of = [&](float vx, float vz) {
        const double turn = std::atan2(vz - eye[2], vx - eye[0]) / base::kTwoPi64 + 0.5;
        const double scaled = turn * horizon_profile_bins;
        const uint64_t b = scaled > 0.0 ? static_cast<uint64_t>(scaled) : 0;
        return static_cast<int>(b % horizon_profile_bins);
    };
    const auto rise_of = [&](const std::array<float, 3>& v) {
        const float dx = v[0] - eye[0], dz = v[2] - eye[2];
        const float d = std::max(std::sqrt(dx * dx + dz * dz), 1.0f);
        return (v[1] - d * d * horizon_curvature - eye[1]) / d;
    };
    for (const gpu::FarTileVisibility& tile : culled) {
        auto it = swap.resident.find(tile.tile.key);
        if (it == swap.resident.end()) continue;
        if (!tile.occluded) {
            for (const auto& p : it->second.samples) {
                const float e = rise_of(p);
                float& slot = profile[bin_of(p[0], p[2])];
                if (!std::isnan(e)) slot = std::max(slot, e);
            }
            continue;
        }
        stats.hidden_regions += 1;
        for (const auto& p : it->second.samples) {
            const int b = bin_of(p[0], p[2]);
            const float around = std::max({profile[b], profile[(b + 1) % horizon_profile_bins],
                                           profile[(b + horizon_profile_bins - 1) % horizon_profile_bins]});
            if (rise_of(p) > around) {
                stats.false_hidden += 1;
                break;
            }
        }
    }
}

float horizon_path_offset(const HorizonPassArgs& a, uint64_t f) {
    if (a.wander)
        return 40.0f * static_cast<float>(std::sin(base::kTwoPi64 * static_cast<double>(f) / 1200.0));
    return static_cast<float>(f) * a.speed / 60.0f;
}

Value run_horizon_pass(const world::World& world, const HorizonPassArgs& a) {
    const uint64_t seed = world.seed();
    world::FarVoxelState set = world::far_voxels_new(seed);
    HorizonSwap swap;
    LegacyFarState legacy;
    PassStats swap_stats, legacy_stats;
    CellTrack swap_cells, legacy_cells;
    std::deque<RegionEvent> ring;
    absl::flat_hash_set<FarVoxelKey> previous;
    const FarSurface surface = far_surface_of_seed(seed);

    const auto eye_at = [&](uint64_t f) {
        const float s = horizon_path_offset(a, f);
        const float x = a.x0 + a.dir_x * s, z = a.z0 + a.dir_z * s;
        const int32_t h = world::world_height_at(world, base::saturating_cast<int32_t>(x),
                                                 base::saturating_cast<int32_t>(z));
        return std::array<float, 3>{x, std::max(static_cast<float>(h), 3.0f) + a.above_ground, z};
    };

    const std::array<float, 3> start = eye_at(0);
    const auto warm_start = Clock::now();
    uint64_t warm_frames = 0;
    while (Clock::now() - warm_start < kWarmUpLimit) {
        step_far_models(set, start, swap, legacy);
        ++warm_frames;
        if (swap_settled(swap) && legacy.ready && legacy.queue.empty()) break;
        std::this_thread::sleep_for(kWarmUpSleep);
    }
    const double warm_up_s = pass_seconds(Clock::now() - warm_start);

    const RegionTest swap_test = [&](const FarVoxelKey& k) {
        return !swap.front.empty() && swap_draws(swap, k);
    };
    const RegionTest legacy_test = [&](const FarVoxelKey& k) {
        return !legacy.resident.empty() && legacy.resident.contains(k);
    };

    for (uint64_t f = 0; f < a.frames; ++f) {
        const auto frame_start = Clock::now();
        const std::array<float, 3> eye = eye_at(f);
        step_far_models(set, eye, swap, legacy);
        swap_stats.holes_points.clear();

        absl::flat_hash_set<FarVoxelKey> current = drawn_built(swap);
        for (const FarVoxelKey& k : current)
            if (!previous.contains(k)) ring.push_back({f, k, true, swap.wanted.contains(k)});
        for (const FarVoxelKey& k : previous)
            if (!current.contains(k)) ring.push_back({f, k, false, swap.wanted.contains(k)});
        previous = std::move(current);
        while (!ring.empty() && ring.front().frame + kEventFrames < f)
            ring.pop_front();

        const std::size_t flickers_before = swap_stats.flickers.size();
        scan_lod_cells(swap_cells, swap_stats, f, eye[0], eye[2], horizon_inner, horizon_reach, swap_test,
                       !swap_settled(swap), surface);
        for (std::size_t i = flickers_before; i < swap_stats.flickers.size(); ++i) {
            Value::Object* flicker = swap_stats.flickers[i].as_object();
            float ax = 0.0f, az = 0.0f;
            if (const Value* at = swap_stats.flickers[i].find("at"); at && at->as_array()) {
                const auto& pair = *at->as_array();
                if (pair.size() == 2) {
                    if (const auto* d = std::get_if<double>(&pair[0].data)) ax = static_cast<float>(*d);
                    if (const auto* d = std::get_if<double>(&pair[1].data)) az = static_cast<float>(*d);
                }
            }
            Value::Array events;
            for (const RegionEvent& e : ring) {
                const auto sq = gpu::far_key_square(e.key);
                if (sq[0] <= ax && ax < sq[2] && sq[1] <= az && az < sq[3]) events.push_back(event_value(e));
            }
            flicker->insert_or_assign("events", Value(std::move(events)));
            flicker->insert_or_assign("eye",
                                      Value(Value::Array{horizon_round(eye[0]), horizon_round(eye[2])}));
        }
        for (std::size_t i = 0; i < swap_stats.holes_points.size() && i < kHoleRecordsPerFrame; ++i) {
            if (swap_stats.holes_records.size() >= kHoleRecordsKept) break;
            const auto [px, pz] = swap_stats.holes_points[i];
            swap_stats.holes_records.push_back(hole_record(swap, set, f, px, pz, eye[0], eye[2]));
        }
        scan_lod_cells(legacy_cells, legacy_stats, f, eye[0], eye[2], horizon_inner, horizon_reach,
                       legacy_test, !legacy.ready, surface);
        swap_stats.peak_device_bytes = std::max(swap_stats.peak_device_bytes, gpu::far_resident_total(swap));
        legacy_stats.peak_device_bytes =
            std::max(legacy_stats.peak_device_bytes, legacy_resident_bytes(legacy));
        if (f % kOcclusionPeriod == 0) check_horizon_occlusion(swap, eye, swap_stats);
        const auto spent = Clock::now() - frame_start;
        if (spent < kFramePeriod) std::this_thread::sleep_for(kFramePeriod - spent);
    }
    swap_stats.evicted_for_memory = swap.evicted_total;
    legacy_stats.evicted_for_memory = legacy.evicted;
    set.shut_down();

    return Value(Value::Object{
        {"speed_m_s", finite_or_null(a.speed)},
        {"wander", Value(a.wander)},
        {"legacy_rings", Value(world::far_voxel_legacy_rings())},
        {"frames", Value(a.frames)},
        {"above_ground_m", finite_or_null(a.above_ground)},
        {"view_chunks", Value(24)},
        {"reach_m", Value(static_cast<double>(horizon_reach))},
        {"inner_m", Value(static_cast<double>(horizon_inner))},
        {"start",
         Value(Value::Array{finite_or_null(start[0]), finite_or_null(start[1]), finite_or_null(start[2])})},
        {"warm_up_s", finite_or_null(warm_up_s)},
        {"warm_frames", Value(warm_frames)},
        {"swap", summarize_pop_stats(swap_stats)},
        {"legacy", summarize_pop_stats(legacy_stats)},
        {"swap_groups", Value(swap.swaps_total)},
        {"swap_dissolve_frames", Value(24)},
        {"legacy_dissolve_frames", Value(0)},
        {"world", diag::write_section_build_stats(set.stats)},
    });
}

}  // namespace mf::probe
