#include "world/lod/voxel_lod.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <utility>

#include "base/num.h"
#include "base/panic.h"
#include "base/switches.h"
#include "world/gen/column/thread_caches.h"
#include "world/lod/far_cache.h"
#include "world/lod/far_voxel_tiles.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

constexpr float kPriorityShare = 0.9f;
constexpr float kUrgent = -1'000'000.0f;

std::atomic<bool> g_fixed_plan{false};
std::atomic<uint8_t> g_legacy_rings{0};

struct HandoffSlot {
    std::mutex mutex;
    std::optional<FarVoxelHandoff> batch;
};
HandoffSlot& handoff_slot() {
    static HandoffSlot* const slot = new HandoffSlot();
    return *slot;
}

struct EvictionList {
    std::mutex mutex;
    std::vector<std::pair<uint64_t, FarVoxelKey>> entries;
};
EvictionList& eviction_list() {
    static EvictionList* const list = new EvictionList();
    return *list;
}

unsigned process_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

bool far_voxel_world(uint64_t seed) {
    return is_overworld(world_kind_of_seed(seed));
}

struct TileSquare {
    float x0, z0, c;
};
TileSquare square_of(const FarVoxelKey& key) {
    const auto [ox, oz] = far_voxel_tile_origin(key);
    return {static_cast<float>(ox), static_cast<float>(oz), static_cast<float>(far_tile_size(key.lod))};
}

// Whether some live tile of any level overlaps the square of `key` (the key itself counts).
bool has_cover(const absl::flat_hash_set<FarVoxelKey>& live, const FarVoxelKey& key) {
    const TileSquare s = square_of(key);
    for (uint8_t level = 0; level <= 5; ++level) {
        const float size = static_cast<float>(64 << level);
        const auto i0 = base::saturating_cast<int32_t>(std::floor(s.x0 / size));
        const auto i1 = base::saturating_cast<int32_t>(std::ceil((s.x0 + s.c) / size)) - 1;
        const auto j0 = base::saturating_cast<int32_t>(std::floor(s.z0 / size));
        const auto j1 = base::saturating_cast<int32_t>(std::ceil((s.z0 + s.c) / size)) - 1;
        for (int32_t j = j0; j <= j1; ++j)
            for (int32_t i = i0; i <= i1; ++i)
                if (live.contains(FarVoxelKey{level, i, j})) return true;
    }
    return false;
}

// The edits of every chunk whose square touches the tile's square (edges count), in block order
// so that the mesh does not depend on the map's iteration order.
std::vector<BlockEdit> edits_for(const FarEditMap& edits, const FarVoxelKey& key) {
    const auto [ox, oz] = far_voxel_tile_origin(key);
    const int64_t size = far_tile_size(key.lod);
    std::vector<BlockEdit> out;
    for (const auto& [chunk, blocks] : edits) {
        const int64_t cx0 = int64_t{chunk.cx} * kChunkSize, cz0 = int64_t{chunk.cz} * kChunkSize;
        if (cx0 + kChunkSize < ox || cx0 > ox + size || cz0 + kChunkSize < oz || cz0 > oz + size) continue;
        for (const auto& [pos, block] : blocks)
            out.push_back(BlockEdit{pos, block});
    }
    std::sort(out.begin(), out.end(), [](const BlockEdit& a, const BlockEdit& b) { return a.pos < b.pos; });
    return out;
}

float elapsed_ms(std::chrono::steady_clock::time_point since) {
    return static_cast<float>(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count());
}

void publish(FarVoxelHandoff batch) {
    HandoffSlot& slot = handoff_slot();
    std::lock_guard lock(slot.mutex);
    if (!slot.batch || slot.batch->generation != batch.generation) {
        slot.batch = std::move(batch);
        return;
    }
    FarVoxelHandoff& held = *slot.batch;
    absl::flat_hash_set<FarVoxelKey> fresh, dropped(batch.cancelled.begin(), batch.cancelled.end());
    for (const auto& m : batch.meshes)
        fresh.insert(m.key);
    std::erase_if(held.meshes,
                  [&](const FarVoxelMesh& m) { return fresh.contains(m.key) || dropped.contains(m.key); });
    std::erase_if(held.cancelled, [&](const FarVoxelKey& k) { return fresh.contains(k); });
    for (auto& m : batch.meshes)
        held.meshes.push_back(std::move(m));
    held.cancelled.insert(held.cancelled.end(), batch.cancelled.begin(), batch.cancelled.end());
    held.wanted = std::move(batch.wanted);
    held.wanted_count = batch.wanted_count;
    held.live_count = batch.live_count;
    held.building_count = batch.building_count;
    held.final = batch.final;
}

void start_pool(FarVoxelState& state) {
    auto queue = std::make_shared<FarVoxelQueue>();
    auto channel = base::unbounded<FarVoxelMesh>();
    const unsigned n = far_voxel_worker_count(process_processors());
    for (unsigned i = 0; i < n; ++i) {
        auto handle = spawn_named(
            "morrowfen-far-voxels-" + std::to_string(i),
            [tx = channel.tx, queue, wanted = state.wanted_shared, seed = state.seed]() mutable {
                voxel_lod_worker(std::move(tx), std::move(queue), std::move(wanted), seed);
            },
            SpawnOptions{.below_normal_priority = true});
        if (handle) state.workers.push_back(std::move(*handle));
    }
    state.queue = std::move(queue);
    state.results = std::move(channel.rx);
    if (const auto root = far_cache_dir()) start_far_cache_trim(*root);
}

}  // namespace

// ---- State ----

FarVoxelState far_voxels_new(uint64_t seed) {
    static std::atomic<uint64_t> next_generation{1};
    FarVoxelState state;
    state.generation = next_generation.fetch_add(1, std::memory_order_relaxed);
    state.seed = seed;
    return state;
}

void FarVoxelState::shut_down() {
    if (wanted_shared) {
        std::lock_guard lock(wanted_shared->mutex);
        wanted_shared->keys.clear();
    }
    if (queue) {
        {
            std::lock_guard lock(queue->mutex);
            queue->shutdown = true;
        }
        queue->wake.notify_all();
    }
    // Dropping the receiver first makes a worker that is still building fail its send and end.
    results.reset();
    for (auto& w : workers)
        (void)w.join();
    workers.clear();
}

FarVoxelState& FarVoxelState::operator=(FarVoxelState&& other) noexcept {
    if (this == &other) return *this;
    shut_down();
    results = std::move(other.results);
    edited_chunks = std::move(other.edited_chunks);
    anchors = other.anchors;
    quick_built = std::move(other.quick_built);
    wanted_shared = std::move(other.wanted_shared);
    in_flight = std::move(other.in_flight);
    live = std::move(other.live);
    pending_chunks = std::move(other.pending_chunks);
    stale = std::move(other.stale);
    generation = other.generation;
    seed = other.seed;
    queue = std::move(other.queue);
    stats = other.stats;
    final = other.final;
    was_final = other.was_final;
    far_voxel_option = other.far_voxel_option;
    workers = std::move(other.workers);
    return *this;
}

FarVoxelState::~FarVoxelState() {
    shut_down();
}

bool far_voxels_switched_off() {
    static const bool off = base::switch_is(base::Switch::FarVoxels, "0");
    return off;
}

unsigned far_voxel_worker_count(unsigned processors) {
    if (processors < 3) return 1;
    return std::min(processors - 2, 3u);
}

// ---- Workers ----

float far_job_score(const FarVoxelJob& job, float fx, float fz, float radius) {
    const TileSquare s = square_of(job.key);
    const float nx = std::clamp(fx, s.x0, s.x0 + s.c) - fx, nz = std::clamp(fz, s.z0, s.z0 + s.c) - fz;
    const float near = std::sqrt(nx * nx + nz * nz);
    const float ax = std::max(std::fabs(fx - s.x0), std::fabs(fx - s.x0 - s.c));
    const float az = std::max(std::fabs(fz - s.z0), std::fabs(fz - s.z0 - s.c));
    const float far = std::sqrt(ax * ax + az * az);
    // A comparison with a NaN counts as inside.
    const bool inside = !(radius <= far);
    float score = inside ? radius - far : std::max(near - radius, 0.0f);
    if (job.urgent) score += kUrgent;
    return score;
}

std::optional<FarVoxelJob> take_best_far_job(std::vector<FarVoxelJob>& jobs, float fx, float fz,
                                             float radius) {
    if (jobs.empty()) return std::nullopt;
    std::size_t best = 0;
    if (jobs.size() > 1) {
        const auto total = [](float v) {
            const uint32_t u = std::bit_cast<uint32_t>(v);
            return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
        };
        uint32_t best_score = total(far_job_score(jobs[0], fx, fz, radius));
        for (std::size_t k = 1; k < jobs.size(); ++k) {
            const uint32_t s = total(far_job_score(jobs[k], fx, fz, radius));
            if (s < best_score) best_score = s, best = k;
        }
    }
    FarVoxelJob job = std::move(jobs[best]);
    if (best + 1 != jobs.size()) jobs[best] = std::move(jobs.back());
    jobs.pop_back();
    return job;
}

void voxel_lod_worker(base::Sender<FarVoxelMesh> results, std::shared_ptr<FarVoxelQueue> queue,
                      std::shared_ptr<FarWantedKeys> wanted, uint64_t seed) {
    // A worker that has waited a while for a tile hands back the terrain caches and buffers its
    // builds filled: the far terrain of a still view keeps none.
    bool holding = false;
    for (;;) {
        FarVoxelJob job;
        {
            std::unique_lock lock(queue->mutex);
            const auto ready = [&] { return !queue->jobs.empty() || queue->shutdown; };
            if (!queue->wake.wait_for(lock, kIdleBeforeRelease, ready)) {
                lock.unlock();
                if (std::exchange(holding, false)) release_idle_builder();
                continue;
            }
            if (queue->shutdown) return;
            job = std::move(*take_best_far_job(queue->jobs, queue->focus_x, queue->focus_z, queue->radius));
        }
        holding = true;
        {
            std::lock_guard lock(wanted->mutex);
            if (!wanted->keys.contains(job.key)) continue;
        }
        FarVoxelMesh mesh;
        {
            const SharedFarTile tile = far_voxel_tile(seed, job.key, job.quick);
            mesh = mesh_far_voxel_tile(*tile, seed, job.key, job.edits);
        }
        job.edits = {};
        if (!results.send(std::move(mesh))) return;
    }
}

// ---- The per-frame update ----

void far_voxel_workers(FarVoxelState& state, float px, float /*y*/, float pz, float far_radius,
                       float loaded_radius, const FarEditMap& edits) {
    if (far_voxels_switched_off() || !far_voxel_world(state.seed)) return;
    if (!state.queue) start_pool(state);
    const auto start = std::chrono::steady_clock::now();

    // Plan.
    const bool fixed = g_fixed_plan.load(std::memory_order_relaxed) || far_voxel_legacy_rings() != 0;
    std::vector<PlannedTile> plan = fixed ? plan_far_tiles_fresh(px, pz, far_radius, loaded_radius)
                                          : plan_far_tiles(px, pz, far_radius, loaded_radius, state.anchors);
    absl::flat_hash_set<FarVoxelKey> wanted, inside;
    wanted.reserve(plan.size());
    for (const PlannedTile& t : plan) {
        wanted.insert(t.key());
        if (t.inside) inside.insert(t.key());
    }

    // Edits: far enough away, an edited chunk makes the live tiles around it stale.
    for (const ChunkKey& c : state.edited_chunks)
        state.pending_chunks.insert(c);
    state.edited_chunks.clear();
    const float reach = kPriorityShare * loaded_radius - 24.0f;
    std::vector<ChunkKey> applied;
    for (const ChunkKey& c : state.pending_chunks) {
        const float cx = static_cast<float>(c.cx * kChunkSize + 12),
                    cz = static_cast<float>(c.cz * kChunkSize + 12);
        if (std::hypot(cx - px, cz - pz) < reach) continue;
        applied.push_back(c);
        for (const FarVoxelKey& k : state.live) {
            const TileSquare s = square_of(k);
            if (s.x0 - 24.0f <= cx && cx < s.x0 + s.c + 24.0f && s.z0 - 24.0f <= cz &&
                cz < s.z0 + s.c + 24.0f)
                state.stale.insert(k);
        }
    }
    for (const ChunkKey& c : applied)
        state.pending_chunks.erase(c);

    {
        std::lock_guard lock(state.wanted_shared->mutex);
        state.wanted_shared->keys = wanted;
    }
    absl::erase_if(state.in_flight, [&](const FarVoxelKey& k) { return !wanted.contains(k); });

    // Renderer evictions of this state's tiles.
    {
        EvictionList& list = eviction_list();
        std::lock_guard lock(list.mutex);
        for (const auto& [generation, key] : list.entries)
            if (generation == state.generation) {
                state.live.erase(key);
                state.quick_built.erase(key);
            }
        list.entries.clear();
    }

    // Receive.
    FarVoxelHandoff batch;
    while (state.results) {
        auto got = state.results->try_recv();
        if (!got) break;
        FarVoxelMesh mesh = std::move(*got);
        const FarVoxelKey k = mesh.key;
        state.in_flight.erase(k);
        if (!wanted.contains(k)) continue;
        FarVoxelStats& st = state.stats;
        st.built += 1;
        if (mesh.from_cache) st.from_disk += 1;
        if (mesh.quick) {
            st.lite += 1;
            state.quick_built.insert(k);
        } else {
            state.quick_built.erase(k);
        }
        st.sample_ms_max = std::max(st.sample_ms_max, mesh.build_ms);
        st.sample_ms_total += mesh.build_ms;
        st.mesh_ms_total += mesh.mesh_ms;
        st.quads += mesh.indices.size() / 6;
        for (std::size_t n = 0; n < 7; ++n)
            st.kinds[n] += mesh.quad_counts[n];
        state.live.insert(k);
        batch.meshes.push_back(std::move(mesh));
    }

    // Dispatch.
    if (!state.queue) mf::panic("far voxel workers");
    std::vector<FarVoxelJob> fresh;
    for (const PlannedTile& t : plan) {
        const FarVoxelKey k = t.key();
        const bool rebuild =
            state.quick_built.contains(k) && !inside.contains(k) && !state.in_flight.contains(k);
        const bool was_stale = state.stale.erase(k) > 0;
        if (state.in_flight.contains(k)) continue;
        if (state.live.contains(k) && !rebuild && !was_stale) continue;
        FarVoxelJob job;
        job.key = k;
        job.edits = edits_for(edits, k);
        if (!state.was_final) {
            job.quick = inside.contains(k);
        } else if (!has_cover(state.live, k)) {
            job.urgent = true;
            job.quick = true;
        } else {
            job.quick = inside.contains(k);
        }
        if (was_stale) state.stats.rebuilds += 1;
        state.in_flight.insert(k);
        fresh.push_back(std::move(job));
    }

    // Queue.
    {
        FarVoxelQueue& q = *state.queue;
        std::lock_guard lock(q.mutex);
        {
            std::lock_guard wl(state.wanted_shared->mutex);
            std::erase_if(q.jobs,
                          [&](const FarVoxelJob& j) { return !state.wanted_shared->keys.contains(j.key); });
        }
        q.focus_x = px;
        q.focus_z = pz;
        q.radius = kPriorityShare * loaded_radius;
        for (auto& j : fresh)
            q.jobs.push_back(std::move(j));
        if (!fresh.empty()) q.wake.notify_all();
    }

    // Withdraw tiles no longer wanted, but only once the picture is whole.
    std::size_t missing = 0;
    for (const PlannedTile& t : plan)
        if (!state.live.contains(t.key())) ++missing;
    bool final = false;
    if (plan.empty() || missing == 0) {
        std::vector<FarVoxelKey> gone;
        for (const FarVoxelKey& k : state.live)
            if (!wanted.contains(k)) gone.push_back(k);
        std::sort(gone.begin(), gone.end());
        for (const FarVoxelKey& k : gone) {
            state.live.erase(k);
            state.quick_built.erase(k);
        }
        batch.cancelled = std::move(gone);
        final = !plan.empty();
    }
    state.final = final;
    state.was_final = state.was_final || final;

    batch.wanted.reserve(plan.size());
    for (const PlannedTile& t : plan)
        batch.wanted.push_back(t.key());
    batch.generation = state.generation;
    batch.wanted_count = plan.size();
    batch.live_count = state.live.size();
    batch.building_count = state.in_flight.size();
    batch.final = final;
    publish(std::move(batch));

    state.stats.update_ms = elapsed_ms(start);
    state.stats.update_ms_max = std::max(state.stats.update_ms_max, state.stats.update_ms);
}

bool far_voxels_settled(const FarVoxelState& state) {
    return !state.queue || (state.final && state.in_flight.empty());
}

std::optional<FarVoxelHandoff> take_far_handoff() {
    HandoffSlot& slot = handoff_slot();
    std::lock_guard lock(slot.mutex);
    return std::exchange(slot.batch, std::nullopt);
}

void report_evicted_far_tiles(uint64_t generation, const std::vector<FarVoxelKey>& keys) {
    EvictionList& list = eviction_list();
    std::lock_guard lock(list.mutex);
    for (const FarVoxelKey& k : keys)
        list.entries.emplace_back(generation, k);
}

void set_far_plan_fixed(bool on) {
    g_fixed_plan.store(on, std::memory_order_relaxed);
}

uint8_t far_voxel_legacy_rings() {
    return g_legacy_rings.load(std::memory_order_relaxed);
}

void set_far_voxel_legacy_rings(uint8_t value) {
    g_legacy_rings.store(value, std::memory_order_relaxed);
}

}  // namespace mf::world
