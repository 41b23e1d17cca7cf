#pragma once
// The bodies of the world and remesh worker threads.
//
// Stand-in until chunk generation and the chunk build land: a world worker honours the focus
// test, starts from an empty chunk, writes the job's edits, auxiliary bytes and plant cells
// into it and answers Built with a bare BuiltChunk; a remesh worker does the same on its copy.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/channel.h"
#include "base/thread.h"
#include "world/streaming.h"

namespace mf::world {

enum class ForestGenerator : uint8_t;
template <class T>
struct SharedReceiver;

// Whether a worker should skip the job of chunk `key` for this focus.
bool outside_focus(const StreamFocus& focus, const ChunkKey& key);

// Writes a job's block edits, auxiliary-byte edits and plant cells into a chunk copy.
void apply_job_to_chunk(const WorldJob& job, Chunk& chunk);

// Takes jobs until the job channel is disconnected.
void world_job_queue_worker(std::shared_ptr<SharedReceiver<WorldJob>> jobs,
                            base::Sender<WorldJobResult> results, std::shared_ptr<SharedFocus> focus,
                            uint64_t seed, ForestGenerator forest);
void remesh_worker(std::shared_ptr<SharedReceiver<RemeshJob>> jobs, base::Sender<ChunkBuild> results,
                   uint64_t seed);

// Spawns up to `count` remesh threads "morrowfen-remesh-<i>"; one that cannot start is skipped.
std::vector<JoinHandle<void>> start_remesh_workers(std::shared_ptr<SharedReceiver<RemeshJob>> jobs,
                                                   const base::Sender<ChunkBuild>& results, uint64_t seed,
                                                   int count);

}  // namespace mf::world
