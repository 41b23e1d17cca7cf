#include "world/workers.h"

#include <string>

#include "world/world.h"

namespace mf::world {
namespace {

// Stand-in for the chunk build: only the key is handed back.
BuiltChunk build_chunk_stand_in(const Chunk& chunk) {
    return BuiltChunk{chunk.key()};
}

template <class T>
std::optional<T> take_job(SharedReceiver<T>& jobs) {
    // The workers of one kind share the receiver; the one holding the lock waits for the next job.
    std::lock_guard lock(jobs.mutex);
    return jobs.rx.recv();
}

}  // namespace

bool outside_focus(const StreamFocus& focus, const ChunkKey& key) {
    if (focus.present == 0) return false;
    const int64_t r = focus.radius;
    const int64_t limit = (r + 1) * (r + 2);
    const int64_t dx = static_cast<int64_t>(key.cx) - focus.cx;
    const int64_t dz = static_cast<int64_t>(key.cz) - focus.cz;
    if (dx * dx + dz * dz <= limit) return false;
    if (focus.lx == 0 && focus.lz == 0) return true;
    const int64_t ax = focus.lx - dx;
    const int64_t az = focus.lz - dz;
    return ax * ax + az * az > limit;
}

void apply_job_to_chunk(const WorldJob& job, Chunk& chunk) {
    chunk.apply_edits(job.edits);
    for (const auto& f : job.forms) {
        if (const auto index = chunk.cell_index(f.pos)) chunk.aux.set(*index, f.aux);
    }
    chunk.no_decoration = job.plant_cells;
}

void world_job_queue_worker(std::shared_ptr<SharedReceiver<WorldJob>> jobs,
                            base::Sender<WorldJobResult> results, std::shared_ptr<SharedFocus> focus,
                            uint64_t /*seed*/, ForestGenerator /*forest*/) {
    lower_current_thread_priority();
    while (auto job = take_job(*jobs)) {
        bool skip;
        {
            std::lock_guard lock(focus->mutex);
            skip = outside_focus(focus->focus, job->key);
        }
        if (skip) {
            (void)results.send(WorldJobResult(std::in_place_type<ChunkKey>, job->key));
            continue;
        }
        Chunk chunk(job->key);
        if (!job->edits.empty() || !job->plant_cells.empty()) apply_job_to_chunk(*job, chunk);
        BuiltChunk built = build_chunk_stand_in(chunk);
        (void)results.send(WorldJobResult(std::in_place_type<ChunkBuild>,
                                          ChunkBuild{std::move(built), std::move(chunk), {}}));
    }
}

void remesh_worker(std::shared_ptr<SharedReceiver<RemeshJob>> jobs, base::Sender<ChunkBuild> results,
                   uint64_t /*seed*/) {
    while (auto job = take_job(*jobs)) {
        apply_job_to_chunk(job->job, job->chunk);
        BuiltChunk built = build_chunk_stand_in(job->chunk);
        (void)results.send(ChunkBuild{std::move(built), std::move(job->chunk), {}});
    }
}

std::vector<JoinHandle<void>> start_remesh_workers(std::shared_ptr<SharedReceiver<RemeshJob>> jobs,
                                                   const base::Sender<ChunkBuild>& results, uint64_t seed,
                                                   int count) {
    std::vector<JoinHandle<void>> handles;
    for (int i = 0; i < count; ++i) {
        auto handle =
            spawn_named("morrowfen-remesh-" + std::to_string(i),
                        [jobs, tx = results, seed]() mutable { remesh_worker(jobs, std::move(tx), seed); });
        if (handle) handles.push_back(std::move(*handle));
    }
    return handles;
}

}  // namespace mf::world
