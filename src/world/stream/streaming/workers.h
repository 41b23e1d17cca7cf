#pragma once
// The bodies of the world and remesh worker threads. A world worker takes build jobs from the
// channel all world workers share, obtains the chunk (chunk cache or generation), writes the
// job's edits into a copy and builds it; a remesh worker rebuilds a copy of a loaded chunk with
// its edits. Both hand the build back over their result channel.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/channel.h"
#include "base/thread.h"
#include "world/mesh/chunk_build.h"
#include "world/stream/streaming/streaming.h"

namespace mf::world {

enum class ForestGenerator : uint8_t;
// The receiving end of a job channel, shared by the workers of one kind.
template <class T>
struct SharedReceiver {
    base::Receiver<T> rx;
};

// How a worker obtains and builds a chunk; tests put their own in place of the real ones.
struct ChunkMaker {
    Chunk (*obtain)(uint64_t seed, ForestGenerator forest, int32_t cx, int32_t cz);
    BuiltChunk (*build)(uint64_t seed, int32_t cx, int32_t cz, const Chunk& chunk);
    // Run on every build when set.
    ChunkPacker pack;
    // Builds and packs in one step when set (and `pack` is): the packer reads the build's own
    // buffers, without the copies `build` hands back.
    BuiltChunk (*build_packed)(uint64_t seed, int32_t cx, int32_t cz, const Chunk& chunk,
                               const ChunkPacker& pack) = nullptr;
};
// The chunk cache (or generation) and the chunk build, then `pack` when given.
ChunkMaker default_chunk_maker(ChunkPacker pack = {});

// Whether a worker should skip the job of chunk `key` for this focus.
bool outside_focus(const StreamFocus& focus, const ChunkKey& key);

// Writes a job's block edits, auxiliary-byte edits and plant cells into a chunk copy.
void apply_job_to_chunk(const WorldJob& job, Chunk& chunk);

// The Water cells of the chunk's own columns below which, or beside which, lies an open cell
// (Air, a wheat stage, or water with a flow level), sorted by position.
std::vector<BlockPos> water_checks(const Chunk& chunk);

// Takes jobs until the job channel is disconnected. A job whose build fails is answered as
// skipped, so that the pump asks for the chunk again instead of waiting for it for ever.
void world_job_queue_worker(std::shared_ptr<SharedReceiver<WorldJob>> jobs,
                            base::Sender<WorldJobResult> results, std::shared_ptr<SharedFocus> focus,
                            uint64_t seed, ForestGenerator forest, ChunkMaker maker = default_chunk_maker());
// Takes remesh jobs until the job channel is disconnected. A job whose build fails is answered
// as skipped on `failures` (the world workers' result channel), so that its key leaves in_flight.
void remesh_worker(std::shared_ptr<SharedReceiver<RemeshJob>> jobs, base::Sender<ChunkBuild> results,
                   base::Sender<WorldJobResult> failures, uint64_t seed,
                   ChunkMaker maker = default_chunk_maker());

// Spawns up to `count` remesh threads "morrowfen-remesh-<i>"; one that cannot start is skipped.
std::vector<JoinHandle<void>> start_remesh_workers(std::shared_ptr<SharedReceiver<RemeshJob>> jobs,
                                                   const base::Sender<ChunkBuild>& results, uint64_t seed,
                                                   int count,
                                                   const base::Sender<WorldJobResult>& failures = {},
                                                   const ChunkPacker& pack = {});

}  // namespace mf::world
