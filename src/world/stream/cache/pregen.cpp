#include "world/stream/cache/pregen.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>

#include "base/hash.h"
#include "base/log.h"
#include "base/num.h"
#include "base/thread.h"
#include "world/core/smooth_mode.h"
#include "world/gen/column/thread_caches.h"
#include "world/lod/far_cache.h"
#include "world/lod/far_plan.h"
#include "world/lod/far_voxel_tiles.h"
#include "world/lod/voxel_lod.h"
#include "world/mesh/chunk_build.h"
#include "world/seeds/world_kind.h"
#include "world/stream/cache/chunk_cache.h"
#include "world/stream/streaming/far_radius.h"
#include "world/water/rivers.h"

namespace mf::world {
namespace {

// Past this many entries the set of handed-out chunks starts afresh.
constexpr std::size_t kRequestedLimit = 400'000;
// World creation's disc: radius 64 in the R·(R + 1) convention.
constexpr int32_t kCreationRadius = 64;
constexpr int64_t kCreationLimit = 4'160;
// Far-voxel jobs come after every chunk job of a request.
constexpr int64_t kFarVoxelPriority = 10'000;
constexpr float kFarVoxelReach = 8'192.0f;
constexpr auto kIdlePoll = std::chrono::milliseconds(100);

constexpr float kLookAheadSpeed = 12.0f;
constexpr float kLookAheadReach = 3'000.0f;
constexpr std::array<float, 5> kLookAheadTimes{1.5f, 3.0f, 5.0f, 8.0f, 12.0f};
constexpr float kRiverPrefetchSpeed = 20.0f;
constexpr std::array<float, 4> kRiverTimes{0.0f, 2.5f, 6.0f, 12.0f};

struct PregenJob {
    std::function<void()> work;
    int64_t priority = 0;
    uint64_t sequence = 0;
    uint64_t key = 0;
    uint64_t generation = 0;
};

// Heap order: the root is the smallest (priority, sequence).
bool runs_later(const PregenJob& a, const PregenJob& b) {
    if (a.priority != b.priority) return a.priority > b.priority;
    return a.sequence > b.sequence;
}

struct PregenKeyState {
    uint64_t done = 0;
    uint64_t queued = 0;
    uint64_t generation = 0;
};

// A chunk handed to the pool. The forest option is part of it: another option writes another
// cache folder.
struct RequestedChunk {
    uint64_t seed = 0;
    uint8_t forest = 0;
    int32_t cx = 0;
    int32_t cz = 0;

    bool operator==(const RequestedChunk&) const = default;

    template <class H>
    friend H AbslHashValue(H h, const RequestedChunk& r) {
        return H::combine(std::move(h), r.seed, r.forest, r.cx, r.cz);
    }
};

int64_t chunk_priority(ChunkKey k, ChunkKey centre) {
    const float dx = static_cast<float>(static_cast<int64_t>(k.cx) - centre.cx);
    const float dz = static_cast<float>(static_cast<int64_t>(k.cz) - centre.cz);
    return base::saturating_cast<int64_t>(std::sqrt(dx * dx + dz * dz));
}

bool far_voxel_kind(WorldKind kind) {
    return is_overworld(kind);
}

void run_far_voxel_job(uint64_t seed, const FarVoxelKey& tile) {
    if (far_voxels_switched_off() || !far_voxel_kind(world_kind_of_seed(seed))) return;
    far_voxel_tile(seed, tile);
}

ChunkKey chunk_of_position(float x, float z) {
    return chunk_key_of(base::floor_to<int32_t>(x), base::floor_to<int32_t>(z));
}

float length(float x, float z) {
    return std::sqrt(x * x + z * z);
}

// Appends, row by row, the chunks within `reach` of `centre` whose squared offset is at most
// `limit`.
void append_chunk_disc(std::vector<ChunkKey>& out, ChunkKey centre, int32_t reach, int64_t limit) {
    for (int32_t dz = -reach; dz <= reach; ++dz)
        for (int32_t dx = -reach; dx <= reach; ++dx)
            if (int64_t{dx} * dx + int64_t{dz} * dz <= limit)
                out.push_back(ChunkKey{centre.cx + dx, centre.cz + dz});
}

// Nearest `centre` first, ties by column then row.
void sort_nearest_first(std::vector<ChunkKey>& chunks, ChunkKey centre) {
    auto distance2 = [&](const ChunkKey& k) {
        const int64_t dx = int64_t{k.cx} - centre.cx;
        const int64_t dz = int64_t{k.cz} - centre.cz;
        return dx * dx + dz * dz;
    };
    std::sort(chunks.begin(), chunks.end(), [&](const ChunkKey& a, const ChunkKey& b) {
        return std::tuple(distance2(a), a.cx, a.cz) < std::tuple(distance2(b), b.cx, b.cz);
    });
}

}  // namespace

void pregen_chunk_job(uint64_t seed, ForestGenerator forest, int32_t cx, int32_t cz) {
    if (const auto folder = chunk_cache_entry(seed, forest)) {
        std::error_code ec;
        if (std::filesystem::exists(*folder / chunk_file_name(cx, cz), ec)) return;
    }
    (void)load_or_store_cached_chunk(seed, forest, cx, cz);
}

unsigned pregen_thread_count(unsigned processors) {
    if (processors == 1) return 1;
    if (processors == 0) processors = 2;
    return std::min(processors - 1, 12u);
}

unsigned pregen_active_for_share(float share, unsigned threads) {
    const float clamped = std::isnan(share) ? 0.0f : std::clamp(share, 0.0f, 1.0f);
    const auto wanted = base::saturating_cast<unsigned>(std::round(clamped * static_cast<float>(threads)));
    return std::max(1u, wanted);
}

uint64_t pregen_creation_key(uint64_t seed) {
    return base::fnv1a64("create-" + std::to_string(seed));
}

// ---- The pool ----

struct PregenPool::State {
    unsigned threads = 1;
    ChunkWork chunk_work;

    mutable std::mutex queue_mutex;
    std::condition_variable woken;
    std::vector<PregenJob> queue;  // a heap under runs_later

    mutable std::mutex key_mutex;
    absl::flat_hash_map<uint64_t, PregenKeyState> keys;

    std::mutex requested_mutex;
    // Each handed-out chunk with the key that asked for it, so a cancel can free it again.
    absl::flat_hash_map<RequestedChunk, uint64_t> requested;

    std::atomic<uint64_t> next_sequence{0};
    std::atomic<unsigned> active{1};
    std::atomic<uint32_t> wake{0};
    // Jobs being run at the moment: taken under the queue lock, so that a close sees every job
    // a worker has popped.
    std::atomic<uint64_t> running{0};
    // Set once at the end of the process: no job is taken after it.
    bool closed = false;

    // Bumps the wake word under the queue lock (a worker checks it there before it sleeps).
    void signal(bool all) {
        {
            std::lock_guard lock(queue_mutex);
            wake.fetch_add(1);
        }
        if (all)
            woken.notify_all();
        else
            woken.notify_one();
    }

    // Counts a new job under the key; its generation.
    uint64_t count_queued(uint64_t key) {
        std::lock_guard lock(key_mutex);
        auto& state = keys[key];
        state.queued += 1;
        return state.generation;
    }

    void push(PregenJob job) {
        {
            std::lock_guard lock(queue_mutex);
            queue.push_back(std::move(job));
            std::push_heap(queue.begin(), queue.end(), runs_later);
            wake.fetch_add(1);
        }
        woken.notify_one();
    }
};

PregenPool::PregenPool(unsigned threads, ChunkWork chunk_work) : state_(std::make_unique<State>()) {
    state_->threads = std::max(1u, threads);
    state_->chunk_work = std::move(chunk_work);
    state_->active.store(state_->threads);
}

PregenPool::~PregenPool() = default;

unsigned PregenPool::threads() const {
    return state_->threads;
}

unsigned PregenPool::active() const {
    return state_->active.load();
}

void PregenPool::set_share(float share) {
    state_->active.store(pregen_active_for_share(share, state_->threads));
    state_->signal(true);
}

void PregenPool::open_all() {
    state_->active.store(state_->threads);
    state_->signal(true);
}

void PregenPool::request_chunks(uint64_t seed, ForestGenerator forest, std::vector<ChunkKey> chunks,
                                ChunkKey centre, uint64_t key) {
    State& s = *state_;
    std::lock_guard requested_lock(s.requested_mutex);
    if (s.requested.size() > kRequestedLimit) s.requested.clear();
    for (const ChunkKey& k : chunks) {
        const RequestedChunk entry{seed, static_cast<uint8_t>(forest), k.cx, k.cz};
        if (!s.requested.try_emplace(entry, key).second) continue;
        const uint64_t generation = s.count_queued(key);
        PregenJob job;
        job.work = [chunk_work = s.chunk_work, seed, forest, k] { chunk_work(seed, forest, k.cx, k.cz); };
        job.priority = chunk_priority(k, centre);
        job.sequence = s.next_sequence.fetch_add(1);
        job.key = key;
        job.generation = generation;
        s.push(std::move(job));
    }
}

void PregenPool::push_job(uint64_t key, int64_t priority, std::function<void()> work) {
    State& s = *state_;
    PregenJob job;
    job.generation = s.count_queued(key);
    job.work = std::move(work);
    job.priority = priority;
    job.sequence = s.next_sequence.fetch_add(1);
    job.key = key;
    s.push(std::move(job));
}

void PregenPool::cancel(uint64_t key) {
    State& s = *state_;
    {
        // Chunks of the cancelled work may be asked for again (a retried world creation).
        std::lock_guard lock(s.requested_mutex);
        absl::erase_if(s.requested, [key](const auto& entry) { return entry.second == key; });
    }
    {
        std::lock_guard lock(s.key_mutex);
        auto& state = s.keys[key];
        state.generation += 1;
        state.done = 0;
        state.queued = 0;
    }
    std::vector<PregenJob> dropped;
    {
        std::lock_guard lock(s.queue_mutex);
        auto kept = std::partition(s.queue.begin(), s.queue.end(),
                                   [key](const PregenJob& j) { return j.key != key; });
        std::move(kept, s.queue.end(), std::back_inserter(dropped));
        s.queue.erase(kept, s.queue.end());
        std::make_heap(s.queue.begin(), s.queue.end(), runs_later);
    }
}

PregenProgress PregenPool::progress(uint64_t key) const {
    std::lock_guard lock(state_->key_mutex);
    const auto it = state_->keys.find(key);
    if (it == state_->keys.end()) return {};
    return PregenProgress{it->second.done, it->second.queued};
}

uint64_t PregenPool::running() const {
    return state_->running.load();
}

bool PregenPool::close(std::chrono::milliseconds limit) {
    State& s = *state_;
    {
        std::lock_guard lock(s.queue_mutex);
        s.closed = true;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (s.running.load() != 0) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::size_t PregenPool::queue_len() const {
    std::lock_guard lock(state_->queue_mutex);
    return state_->queue.size();
}

bool PregenPool::run_next(unsigned index, std::chrono::milliseconds wait) {
    State& s = *state_;
    PregenJob job;
    {
        std::unique_lock lock(s.queue_mutex);
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (s.closed || index >= s.active.load() || s.queue.empty()) {
            const uint32_t seen = s.wake.load();
            if (!s.woken.wait_until(lock, deadline, [&] { return s.wake.load() != seen; })) return false;
        }
        std::pop_heap(s.queue.begin(), s.queue.end(), runs_later);
        job = std::move(s.queue.back());
        s.queue.pop_back();
        s.running.fetch_add(1);
    }
    {
        std::lock_guard lock(s.key_mutex);
        const auto it = s.keys.find(job.key);
        // Cancelled since it was queued: dropped unrun.
        if (it == s.keys.end() || it->second.generation != job.generation) {
            s.running.fetch_sub(1);
            return true;
        }
    }
    try {
        job.work();
    } catch (const std::exception& e) {
        // A failed job counts as finished so that the key's progress still reaches its queue.
        base::log("[pregen] a pre-generation job failed: {}", e.what());
    } catch (...) {
        base::log("[pregen] a pre-generation job failed");
    }
    job.work = nullptr;
    s.running.fetch_sub(1);
    std::lock_guard lock(s.key_mutex);
    const auto it = s.keys.find(job.key);
    if (it != s.keys.end() && it->second.generation == job.generation) it->second.done += 1;
    return true;
}

// ---- The process-wide pool ----

PregenPool& pregen_pool() {
    // Never freed: its detached workers use it until the process ends.
    static PregenPool* const pool =
        new PregenPool(pregen_thread_count(std::thread::hardware_concurrency()), &pregen_chunk_job);
    return *pool;
}

void pregen_worker(unsigned index) {
    start_pregen_workers();
    PregenPool& pool = pregen_pool();
    // After a world's creation most of the pool idles for the rest of the session: a worker that
    // finds nothing to do empties the terrain caches its jobs filled.
    bool holding = false;
    for (;;) {
        if (pool.run_next(index, kIdlePoll)) {
            holding = true;
        } else if (holding) {
            release_thread_terrain_caches();
            holding = false;
        }
    }
}

void start_pregen_workers() {
    static std::atomic<bool> started{false};
    PregenPool& pool = pregen_pool();
    if (started.exchange(true)) return;
    for (unsigned i = 0; i < pool.threads(); ++i) {
        auto worker = spawn_named(
            "tovalin-pregen-" + std::to_string(i), [i] { pregen_worker(i); },
            SpawnOptions{.below_normal_priority = true});
        if (worker)
            worker->detach();
        else
            base::log("[pregen] {}", worker.error().message());
    }
}

void request_pregen(uint64_t seed, ForestGenerator forest, std::vector<ChunkKey> chunks, int32_t centre_cx,
                    int32_t centre_cz, uint64_t key) {
    // Without a cache the generated chunks would have nowhere to go.
    if (!read_chunk_cache_dir()) return;
    if (chunks.empty()) return;
    start_pregen_workers();
    pregen_pool().request_chunks(seed, forest, std::move(chunks), ChunkKey{centre_cx, centre_cz}, key);
}

uint64_t pregen_new_world(uint64_t seed, ForestGenerator forest, float x, float z) {
    const uint64_t key = pregen_creation_key(seed);
    start_pregen_workers();
    PregenPool& pool = pregen_pool();
    pool.cancel(key);
    pool.open_all();

    const ChunkKey centre = chunk_of_position(x, z);
    std::vector<ChunkKey> disc;
    append_chunk_disc(disc, centre, kCreationRadius, kCreationLimit);
    sort_nearest_first(disc, centre);
    request_pregen(seed, forest, std::move(disc), centre.cx, centre.cz, key);

    const WorldKind kind = world_kind_of_seed(seed);
    if (kind == WorldKind::Hell || far_voxels_switched_off() || !far_voxel_kind(kind)) return key;
    // Like the chunks, far tiles are built ahead only to be kept in their cache.
    if (!far_cache_dir()) return key;
    for (const PlannedTile& planned : plan_far_tiles_fresh(x, z, kFarVoxelReach, 0.0f)) {
        const FarVoxelKey tile = planned.key();
        const int64_t priority = kFarVoxelPriority + base::saturating_cast<int64_t>(planned.dist / 24.0f);
        pool.push_job(key, priority, [seed, tile] { run_far_voxel_job(seed, tile); });
    }
    return key;
}

void cancel_pregen(uint64_t key) {
    start_pregen_workers();
    pregen_pool().cancel(key);
}

PregenProgress pregen_progress(uint64_t key) {
    start_pregen_workers();
    return pregen_pool().progress(key);
}

void set_pregen_share(float share) {
    start_pregen_workers();
    pregen_pool().set_share(share);
}

void close_pregen() {
    // A far-voxel tile takes a few seconds at most; past that the process ends regardless.
    if (!pregen_pool().close(std::chrono::seconds(20)))
        base::log("[pregen] pre-generation jobs were still running when the process ended");
}

// ---- Look-ahead pre-generation and river prefetch ----

std::vector<ChunkKey> look_ahead_chunks(int32_t view_radius, float x, float z, float vx, float vz,
                                        ChunkKey focus_chunk, const absl::flat_hash_set<ChunkKey>& wanted) {
    const int32_t reach = view_radius + 1;
    const int64_t limit = int64_t{reach} * (int64_t{reach} + 1);
    std::vector<ChunkKey> chunks;
    for (const float t : kLookAheadTimes) {
        float ox = vx * t;
        float oz = vz * t;
        const float len = length(ox, oz);
        if (len > kLookAheadReach) {
            const float scale = kLookAheadReach / len;
            ox *= scale;
            oz *= scale;
        }
        append_chunk_disc(chunks, chunk_of_position(x + ox, z + oz), reach, limit);
    }
    std::erase_if(chunks, [&](const ChunkKey& k) { return wanted.contains(k); });
    sort_nearest_first(chunks, focus_chunk);
    chunks.erase(std::unique(chunks.begin(), chunks.end()), chunks.end());
    return chunks;
}

void pregen_look_ahead(uint64_t seed, ForestGenerator forest, int32_t view_radius, float x, float z, float vx,
                       float vz, ChunkKey focus_chunk, const absl::flat_hash_set<ChunkKey>& wanted) {
    if (!(length(vx, vz) >= kLookAheadSpeed)) return;
    if (!read_chunk_cache_dir()) return;
    std::vector<ChunkKey> chunks = look_ahead_chunks(view_radius, x, z, vx, vz, focus_chunk, wanted);
    start_pregen_workers();
    set_pregen_share(kPlayingPregenShare);
    request_pregen(seed, forest, std::move(chunks), focus_chunk.cx, focus_chunk.cz, kStreamPregenKey);
}

std::array<std::pair<float, float>, 4> river_prefetch_points(float x, float z, float vx, float vz) {
    std::array<std::pair<float, float>, 4> points{};
    for (std::size_t i = 0; i < kRiverTimes.size(); ++i)
        points[i] = {x + vx * kRiverTimes[i], z + vz * kRiverTimes[i]};
    return points;
}

void prefetch_rivers_ahead(uint64_t seed, WorldKind kind, float x, float z, float vx, float vz) {
    if (!fluids_enabled() || !(length(vx, vz) > kRiverPrefetchSpeed) || kind != WorldKind::Biomes) return;
    for (const auto& [px, pz] : river_prefetch_points(x, z, vx, vz))
        prefetch_river_network(seed, px, pz);
}

void order_arrival_chunks(std::vector<BuiltChunk>& chunks, float x, float z) {
    const auto distance = [&](const BuiltChunk& c) {
        const float dx = (static_cast<float>(c.cx) + 0.5f) * static_cast<float>(kChunkSize) - x;
        const float dz = (static_cast<float>(c.cz) + 0.5f) * static_cast<float>(kChunkSize) - z;
        return std::sqrt(dx * dx + dz * dz);
    };
    std::stable_sort(chunks.begin(), chunks.end(), [&](const BuiltChunk& a, const BuiltChunk& b) {
        const float da = distance(a), db = distance(b);
        if (da != db) return da < db;
        if (a.cx != b.cx) return a.cx < b.cx;
        return a.cz < b.cz;
    });
}

}  // namespace mf::world
