#pragma once
// Which far-voxel tiles are drawn. Batches from the far-voxel workers queue their meshes; a
// budget of them is uploaded each frame; a region changes level only when every tile replacing
// it is resident, and then the whole connected group of old and new tiles changes at once with a
// 24-frame fade. A tile that has just replaced others keeps its place for 31 frames. Unused tiles
// are released and the resident bytes are kept under a cap, the tiles released or evicted being
// reported back to the workers.
//
// Everything here is set logic over tile keys, written once over the resident value R. R needs
// `uint64_t far_resident_bytes(const R&)` and `far_resident_bounds(const R&)` returning
// (min, max) as two std::array<float, 3>, both found by argument-dependent lookup.
#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "base/disjoint_sets.h"
#include "diag/stats_records.h"
#include "world/lod/far_key.h"
#include "world/lod/far_voxel_mesh.h"
#include "world/lod/voxel_lod.h"

namespace mf::gpu {

inline constexpr uint64_t far_budget_shown = 6'291'456;    // 6 MiB a frame once tiles are shown
inline constexpr uint64_t far_budget_first = 25'165'824;   // 24 MiB while nothing is shown
inline constexpr uint64_t far_memory_cap = 167'772'160;    // 160 MiB of tile buffers
inline constexpr uint16_t far_fade_frames = 24;
inline constexpr uint64_t far_hold_frames = 31;

using FarRegionStats = diag::FarRegionStats;

struct FarFade {
    uint16_t frames_left = 0;
    bool fade_out = false;
};

template <class R>
struct FarSwapState {
    std::deque<world::FarVoxelMesh> queue;
    std::vector<world::FarVoxelKey> evicted_keys;
    absl::flat_hash_map<world::FarVoxelKey, FarFade> fading;
    absl::flat_hash_map<world::FarVoxelKey, R> resident;
    absl::flat_hash_set<world::FarVoxelKey> front;
    absl::flat_hash_set<world::FarVoxelKey> wanted;
    absl::flat_hash_map<world::FarVoxelKey, uint64_t> shown_at;
    uint64_t generation = 0;
    uint64_t frame_count = 0;
    uint64_t evicted_total = 0;
    uint64_t swaps_total = 0;
    uint64_t staged = 0;
    bool final = false;
    bool covered = false;
    bool dirty = false;
    bool held_back = false;
    FarRegionStats stats;
    absl::flat_hash_set<world::FarVoxelKey> occluded;
    bool covered_seen = false;
};

// The byte size a mesh's tile buffer can reach at most; what the upload budget counts.
inline uint64_t far_upload_size(const world::FarVoxelMesh& m) {
    return 24 * (m.vertices.size() + m.waterfall_vertices.size()) +
           4 * (m.indices.size() + m.waterfall_indices.size()) + 4;
}

// The square a key covers, in world blocks: x0, z0, x1, z1.
inline std::array<int64_t, 4> far_key_square(const world::FarVoxelKey& k) {
    const int64_t s = int64_t{64} << k.lod;
    return {k.x * s, k.z * s, k.x * s + s, k.z * s + s};
}

inline bool far_squares_overlap(const world::FarVoxelKey& a, const world::FarVoxelKey& b) {
    const auto p = far_key_square(a);
    const auto q = far_key_square(b);
    return p[0] < q[2] && q[0] < p[2] && p[1] < q[3] && q[1] < p[3];
}

// Floats compared by their IEEE total order.
inline int32_t far_total_order(float f) {
    const auto i = std::bit_cast<int32_t>(f);
    return i < 0 ? static_cast<int32_t>(i ^ 0x7fffffff) : i;
}

template <class R>
bool tile_is_unused(const FarSwapState<R>& s, const world::FarVoxelKey& key) {
    return !s.fading.contains(key) && !s.front.contains(key) && !s.wanted.contains(key);
}

// Takes `key` out of the resident map, appending its value to `out`; whether it was there.
template <class R>
bool take_far_resident(FarSwapState<R>& s, const world::FarVoxelKey& key, std::vector<R>& out) {
    auto it = s.resident.find(key);
    if (it == s.resident.end()) return false;
    out.push_back(std::move(it->second));
    s.resident.erase(it);
    return true;
}

// Inserts an uploaded tile; an earlier value of the key is returned for release.
template <class R>
std::vector<R> insert_far_resident(FarSwapState<R>& s, const world::FarVoxelKey& key, R value) {
    std::vector<R> out;
    take_far_resident(s, key, out);
    s.resident.emplace(key, std::move(value));
    s.dirty = true;
    return out;
}

// Adopts one batch of the workers: a new generation releases everything resident.
template <class R>
std::vector<R> far_swap_release(FarSwapState<R>& s, world::FarVoxelHandoff batch) {
    std::vector<R> out;
    if (batch.generation != s.generation) {
        s.generation = batch.generation;
        for (auto& [key, value] : s.resident) out.push_back(std::move(value));
        s.resident.clear();
        s.front.clear();
        s.fading.clear();
        s.queue.clear();
        s.covered = false;
    }
    for (const world::FarVoxelKey& key : batch.cancelled)
        std::erase_if(s.queue, [&](const world::FarVoxelMesh& m) { return m.key == key; });
    for (world::FarVoxelMesh& mesh : batch.meshes) {
        const world::FarVoxelKey key = mesh.key;
        std::erase_if(s.queue, [&](const world::FarVoxelMesh& m) { return m.key == key; });
        s.queue.push_back(std::move(mesh));
    }
    s.wanted.clear();
    s.wanted.insert(batch.wanted.begin(), batch.wanted.end());
    s.final = batch.final;
    s.dirty = true;
    return out;
}

// Pops the meshes to upload this frame: the nearest first (equally near ones by key, so that the
// order the workers finished them in does not matter), as many as fit the budget, and the nearest
// one alone whatever its size.
template <class R>
std::vector<world::FarVoxelMesh> check_far_front(FarSwapState<R>& s, float cx, float cz, uint64_t budget) {
    std::vector<world::FarVoxelMesh> out;
    if (s.queue.empty()) return out;
    auto distance2 = [&](const world::FarVoxelMesh& m) {
        const float dx = (m.bounds_min[0] + m.bounds_max[0]) / 2.0f - cx;
        const float dz = (m.bounds_min[2] + m.bounds_max[2]) / 2.0f - cz;
        return far_total_order(dx * dx + dz * dz);
    };
    std::vector<std::pair<int32_t, size_t>> order;
    order.reserve(s.queue.size());
    for (size_t i = 0; i < s.queue.size(); ++i) order.emplace_back(distance2(s.queue[i]), i);
    std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return s.queue[a.second].key < s.queue[b.second].key;
    });
    std::deque<world::FarVoxelMesh> sorted;
    for (const auto& [d, i] : order) sorted.push_back(std::move(s.queue[i]));
    s.queue = std::move(sorted);
    uint64_t total = far_upload_size(s.queue.front());
    out.push_back(std::move(s.queue.front()));
    s.queue.pop_front();
    while (!s.queue.empty()) {
        const uint64_t next = far_upload_size(s.queue.front());
        if (total + next > budget) break;
        total += next;
        out.push_back(std::move(s.queue.front()));
        s.queue.pop_front();
    }
    return out;
}

inline uint64_t far_budget_for(bool front_empty) {
    return front_empty ? far_budget_first : far_budget_shown;
}

// Regroups the front set when something changed, then releases tiles nobody uses.
template <class R>
std::vector<R> swap_far_front(FarSwapState<R>& s) {
    std::vector<R> out;
    if (!s.dirty) return out;
    s.dirty = false;
    std::vector<world::FarVoxelKey> incoming;
    std::vector<world::FarVoxelKey> outgoing;
    for (const auto& k : s.wanted)
        if (!s.front.contains(k)) incoming.push_back(k);
    for (const auto& k : s.front)
        if (!s.wanted.contains(k)) outgoing.push_back(k);
    // Union-find: incoming indices first, then outgoing.
    const size_t n_in = incoming.size();
    base::DisjointSets groups(n_in + outgoing.size());
    auto find = [&](size_t i) { return groups.root(i); };
    for (size_t i = 0; i < n_in; ++i)
        for (size_t j = 0; j < outgoing.size(); ++j)
            if (far_squares_overlap(incoming[i], outgoing[j])) groups.join(i, n_in + j);
    absl::flat_hash_map<size_t, bool> ready;
    for (size_t i = 0; i < n_in; ++i) {
        auto [it, fresh] = ready.try_emplace(find(i), true);
        it->second = it->second && s.resident.contains(incoming[i]);
    }
    s.held_back = false;
    for (size_t j = 0; j < outgoing.size(); ++j) {
        auto shown = s.shown_at.find(outgoing[j]);
        if (shown == s.shown_at.end() || s.frame_count >= shown->second + far_hold_frames) continue;
        auto r = ready.find(find(n_in + j));
        if (r != ready.end() && r->second) {
            r->second = false;
            s.held_back = true;
        }
    }
    absl::flat_hash_set<size_t> replaced;
    for (size_t j = 0; j < outgoing.size(); ++j)
        if (s.resident.contains(outgoing[j])) replaced.insert(find(n_in + j));
    uint64_t staged = 0;
    for (size_t i = 0; i < n_in; ++i) {
        const size_t g = find(i);
        if (ready.at(g)) {
            s.front.insert(incoming[i]);
            if (replaced.contains(g)) {
                s.shown_at[incoming[i]] = s.frame_count;
                s.fading[incoming[i]] = {far_fade_frames, false};
            } else {
                s.fading.erase(incoming[i]);
            }
        } else if (s.resident.contains(incoming[i])) {
            ++staged;
        }
    }
    s.staged = staged;
    absl::flat_hash_set<size_t> swapped;
    for (size_t j = 0; j < outgoing.size(); ++j) {
        const size_t g = find(n_in + j);
        auto r = ready.find(g);
        if (r == ready.end()) {
            s.front.erase(outgoing[j]);
            s.fading.erase(outgoing[j]);
            swapped.insert(g);
        } else if (r->second) {
            s.front.erase(outgoing[j]);
            s.fading[outgoing[j]] = {far_fade_frames, true};
            swapped.insert(g);
        }
    }
    s.swaps_total += swapped.size();
    std::vector<world::FarVoxelKey> unused;
    for (const auto& [key, value] : s.resident)
        if (tile_is_unused(s, key)) unused.push_back(key);
    // The workers may still count a released tile as handed over (they withdraw tiles only once
    // their picture is whole): reported, it is built again should it be wanted again.
    for (const auto& key : unused)
        if (take_far_resident(s, key, out)) s.evicted_keys.push_back(key);
    if (s.final && !s.wanted.empty() &&
        std::all_of(s.wanted.begin(), s.wanted.end(), [&](const auto& k) { return s.front.contains(k); }))
        s.covered = true;
    return out;
}

// The frame end: advances the fades and releases tiles that finished fading out.
template <class R>
std::vector<R> far_swap_stats(FarSwapState<R>& s) {
    std::vector<R> out;
    s.frame_count += 1;
    s.dirty = s.dirty || s.held_back;
    for (auto it = s.shown_at.begin(); it != s.shown_at.end();) {
        if (s.front.contains(it->first))
            ++it;
        else
            s.shown_at.erase(it++);
    }
    std::vector<world::FarVoxelKey> collected;
    for (auto it = s.fading.begin(); it != s.fading.end();) {
        const uint16_t f = it->second.frames_left;
        it->second.frames_left = f == 0 ? 0 : static_cast<uint16_t>(f - 1);
        if (f < 2) {
            if (it->second.fade_out) collected.push_back(it->first);
            s.fading.erase(it++);
        } else {
            ++it;
        }
    }
    for (const auto& key : collected)
        if (!s.front.contains(key) && !s.wanted.contains(key) && take_far_resident(s, key, out))
            s.evicted_keys.push_back(key);
    return out;
}

template <class R>
uint64_t far_resident_total(const FarSwapState<R>& s) {
    uint64_t total = 0;
    for (const auto& [key, value] : s.resident) total += far_resident_bytes(value);
    return total;
}

// Every resident tile as (−distance to the camera, class, key): class 2 shown, 1 wanted, 0 neither.
template <class R>
std::vector<std::tuple<float, uint8_t, world::FarVoxelKey>> eviction_candidates(const FarSwapState<R>& s,
                                                                                float cx, float cz) {
    std::vector<std::tuple<float, uint8_t, world::FarVoxelKey>> out;
    for (const auto& [key, value] : s.resident) {
        const auto [lo, hi] = far_resident_bounds(value);
        const float dx = std::max({lo[0] - cx, 0.0f, cx - hi[0]});
        const float dz = std::max({lo[2] - cz, 0.0f, cz - hi[2]});
        const uint8_t cls = s.front.contains(key) ? 2 : s.wanted.contains(key) ? 1 : 0;
        out.emplace_back(-std::sqrt(dx * dx + dz * dz), cls, key);
    }
    return out;
}

// Keeps the resident bytes at most `cap`: unshown unwanted tiles go first, the farthest first.
template <class R>
std::vector<R> enforce_far_memory_cap(FarSwapState<R>& s, float cx, float cz, uint64_t cap) {
    std::vector<R> out;
    uint64_t total = far_resident_total(s);
    if (total <= cap) return out;
    auto list = eviction_candidates(s, cx, cz);
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        if (std::get<1>(a) != std::get<1>(b)) return std::get<1>(a) < std::get<1>(b);
        return far_total_order(std::get<0>(a)) < far_total_order(std::get<0>(b));
    });
    for (const auto& [d, cls, key] : list) {
        if (total <= cap) break;
        auto it = s.resident.find(key);
        if (it == s.resident.end()) continue;
        const uint64_t bytes = far_resident_bytes(it->second);
        take_far_resident(s, key, out);
        s.front.erase(key);
        s.fading.erase(key);
        ++s.evicted_total;
        s.evicted_keys.push_back(key);
        total -= std::min(total, bytes);
    }
    return out;
}

// Hands the keys of the tiles released or evicted to the workers, who ask for them again while
// they are wanted.
template <class R>
void report_far_evictions(FarSwapState<R>& s) {
    if (s.evicted_keys.empty()) return;
    world::report_evicted_far_tiles(s.generation, s.evicted_keys);
    s.evicted_keys.clear();
}

// The statistics the frame end fills.
template <class R>
void fill_far_stats(FarSwapState<R>& s) {
    s.covered_seen = s.covered;
    s.stats.regions = s.front.size();
    s.stats.queued = s.queue.size();
    s.stats.bytes = far_resident_total(s);
    s.stats.complete = s.final && std::all_of(s.wanted.begin(), s.wanted.end(),
                                              [&](const auto& k) { return s.front.contains(k); });
    s.stats.evicted_for_memory = s.evicted_total;
    s.stats.staged = s.staged;
    s.stats.swaps = s.swaps_total;
    s.stats.fading = s.fading.size();
}

// One frame of the swap: adoption of `batch` (taken from the hand-off slot by the caller), the
// budgeted pop, the upload, regrouping, the frame end, the memory cap, the eviction report and the
// statistics. `upload(meshes)` makes the popped meshes resident through insert_far_resident and
// answers whether it succeeded. Every value taken out joins `released`.
//
// A failed upload loses its meshes while the workers count them as handed over, so their keys are
// reported like tiles evicted for memory: the workers build them again, and their regions can still
// swap. The rest of that frame is skipped. Answers whether the upload succeeded.
template <class R, class Upload>
bool far_swap_frame(FarSwapState<R>& s, std::optional<world::FarVoxelHandoff> batch, float cx, float cz,
                    uint64_t cap, std::vector<R>& released, Upload&& upload) {
    auto take = [&](std::vector<R> values) {
        for (R& v : values)
            released.push_back(std::move(v));
    };
    if (batch) {
        s.stats.wanted = batch->wanted_count;
        s.stats.building = batch->building_count;
        take(far_swap_release(s, std::move(*batch)));
    }
    auto popped = check_far_front(s, cx, cz, far_budget_for(s.front.empty()));
    if (!popped.empty()) {
        std::vector<world::FarVoxelKey> keys;
        keys.reserve(popped.size());
        for (const world::FarVoxelMesh& m : popped)
            keys.push_back(m.key);
        if (!upload(std::move(popped))) {
            world::report_evicted_far_tiles(s.generation, keys);
            return false;
        }
    }
    take(swap_far_front(s));
    take(far_swap_stats(s));
    take(enforce_far_memory_cap(s, cx, cz, cap));
    report_far_evictions(s);
    fill_far_stats(s);
    return true;
}

}  // namespace mf::gpu
