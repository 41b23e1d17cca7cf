#pragma once
// Pre-generation: chunks generated ahead of need into the chunk cache by one process-wide pool
// of low-priority threads ("tovalin-pregen-<i>"), so that a later world worker reads them from
// disk. Work is queued under 64-bit keys that a client can cancel and whose progress it reads.
// Two clients: world creation (a disc around the spawn point, all threads) and the streaming
// pump's look-ahead (the chunks ahead of a fast focus, about a third of the threads).
#include <absl/container/flat_hash_set.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "world/core/pos.h"

namespace mf::world {

enum class ForestGenerator : uint8_t;
enum class WorldKind : uint8_t;

// The streaming pump's key; travel cancels the pump's pre-generation with it.
inline constexpr uint64_t kStreamPregenKey = 0x121A19DA0E2B9B8Eull;
// The share of the pool the pump allows while playing.
inline constexpr float kPlayingPregenShare = 0.34f;

struct PregenProgress {
    uint64_t done = 0;
    uint64_t queued = 0;

    bool operator==(const PregenProgress&) const = default;
};

// The number of pool threads for a processor count: 1 for one processor, else
// min(count - 1, 12), a count of 0 being taken as 2.
unsigned pregen_thread_count(unsigned processors);
// The workers allowed to take jobs for a share: max(1, round(clamp(share, 0, 1) * threads)).
unsigned pregen_active_for_share(float share, unsigned threads);
// World creation's key: FNV-1a 64 of "create-" and the seed in decimal.
uint64_t pregen_creation_key(uint64_t seed);

// The work of one pre-generation job: makes sure the chunk's cache file exists, generating and
// storing the chunk when it does not (every time, when the chunk cache is off).
void pregen_chunk_job(uint64_t seed, ForestGenerator forest, int32_t cx, int32_t cz);

// One pool: a priority queue of jobs ordered by (priority, request order), per-key generations
// and counters, and the set of chunks already handed to it. The process has one (used by the
// functions below); tests make their own and drive it with run_next.
class PregenPool {
public:
    // Runs the work of one chunk job.
    using ChunkWork = std::function<void(uint64_t seed, ForestGenerator forest, int32_t cx, int32_t cz)>;

    PregenPool(unsigned threads, ChunkWork chunk_work);
    ~PregenPool();
    PregenPool(const PregenPool&) = delete;
    PregenPool& operator=(const PregenPool&) = delete;

    unsigned threads() const;
    unsigned active() const;
    void set_share(float share);
    // Lets every worker take jobs.
    void open_all();

    // Queues a chunk job for each key not handed to the pool before (for this seed and forest
    // option), nearest to `centre` first. The list is consumed.
    void request_chunks(uint64_t seed, ForestGenerator forest, std::vector<ChunkKey> chunks, ChunkKey centre,
                        uint64_t key);
    // Queues one job of any other kind under `key`.
    void push_job(uint64_t key, int64_t priority, std::function<void()> work);
    // Starts a new generation of the key: zero counters, its queued jobs dropped, its chunks
    // free to be requested again.
    void cancel(uint64_t key);
    PregenProgress progress(uint64_t key) const;
    // Jobs waiting in the queue.
    std::size_t queue_len() const;
    // Jobs being run at the moment.
    uint64_t running() const;

    // One turn of worker `index`: waits up to `wait` for a job it may take, then runs it (or
    // drops it when its key was cancelled since). False when no job came in time.
    bool run_next(unsigned index, std::chrono::milliseconds wait);
    // For the end of the process: no worker takes a job from now on, and the call returns once
    // the jobs already taken have finished (or `limit` has passed; false then).
    bool close(std::chrono::milliseconds limit);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The process-wide pool, built on first use (its threads are not started by this).
PregenPool& pregen_pool();
// Before the process takes the generator's tables down: the pool's threads live as long as the
// process, so they stop taking jobs, and the jobs under way finish first.
void close_pregen();

// Starts the process-wide pool's threads once; every operation below calls it first.
void start_pregen_workers();
// The body of pool thread `index` (run below normal priority by start_pregen_workers): takes the
// nearest job it may, drops jobs whose key was cancelled since, survives failing jobs. Never returns.
[[noreturn]] void pregen_worker(unsigned index);
// Queues chunk jobs when the chunk cache is enabled; nothing otherwise.
void request_pregen(uint64_t seed, ForestGenerator forest, std::vector<ChunkKey> chunks, int32_t centre_cx,
                    int32_t centre_cz, uint64_t key);
// World creation's request: the disc of radius 64 chunks around the spawn position, then the
// far-voxel tiles planned around it (when the far cache is on), with every worker open. Returns
// the key to read progress under.
uint64_t pregen_new_world(uint64_t seed, ForestGenerator forest, float x, float z);
void cancel_pregen(uint64_t key);
// (0, 0) for a key never used.
PregenProgress pregen_progress(uint64_t key);
void set_pregen_share(float share);

struct BuiltChunk;
// The pre-built chunks of a destination world, nearest first: by the f32 distance from the
// chunk's centre to the arrival position (x, z), then chunk x, then chunk z; stable.
void order_arrival_chunks(std::vector<BuiltChunk>& chunks, float x, float z);

// ---- Look-ahead pre-generation and river prefetch (run by the pump on a wanted-set rebuild) ----

// The chunks around the points the focus reaches in 1.5, 3, 5, 8 and 12 s (at most 3000 blocks
// ahead), discs of radius R + 1, minus the wanted set, sorted by distance to the focus chunk
// then x, z, without duplicates.
std::vector<ChunkKey> look_ahead_chunks(int32_t view_radius, float x, float z, float vx, float vz,
                                        ChunkKey focus_chunk, const absl::flat_hash_set<ChunkKey>& wanted);

// At 12 blocks per second or more and with the chunk cache enabled: lowers the pool to its
// playing share and queues look_ahead_chunks under kStreamPregenKey.
void pregen_look_ahead(uint64_t seed, ForestGenerator forest, int32_t view_radius, float x, float z, float vx,
                       float vz, ChunkKey focus_chunk, const absl::flat_hash_set<ChunkKey>& wanted);

// The points at 0, 2.5, 6 and 12 s ahead, in that order.
std::array<std::pair<float, float>, 4> river_prefetch_points(float x, float z, float vx, float vz);
// On Biomes worlds, in smooth mode, above 20 blocks per second: prepares the river layout at
// each of river_prefetch_points.
void prefetch_rivers_ahead(uint64_t seed, WorldKind kind, float x, float z, float vx, float vz);

}  // namespace mf::world
