// g++ 12 reports the ChunkKey alternative of a result handed back by a failed send as possibly
// uninitialised; it is always constructed (a known false positive of its variant analysis).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "world/stream/streaming/workers.h"

#include <absl/container/flat_hash_set.h>
#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "base/log.h"
#include "base/panic.h"
#include "world/gen/column/thread_caches.h"
#include "world/mesh/chunk_build.h"
#include "world/stream/cache/chunk_cache.h"

namespace mf::world {
namespace {

template <class T>
std::optional<T> take_job(SharedReceiver<T>& jobs, bool& holding) {
    for (;;) {
        // The workers of one kind wait on the one channel side by side, each for a while at most.
        auto job = jobs.rx.recv_timeout(kIdleBeforeRelease);
        if (job) {
            holding = true;
            return std::move(*job);
        }
        if (job.error() == base::RecvError::Disconnected) return std::nullopt;
        // While the view is still, a pool of builders would otherwise keep a full set each for good.
        if (std::exchange(holding, false)) release_idle_builder();
    }
}

// Builds allocate and free meshes of a few hundred kilobytes each, many threads at once. With
// glibc's defaults those come from fresh mappings or trimmed heap tops: page faults on every build,
// and the threads queue on the process's one memory-map lock. Keeping freed memory for reuse
// (the heap is not trimmed, and blocks below 32 MiB never get their own mapping) removes both.
void keep_freed_memory_for_builds() {
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    });
}

ChunkBuild build_with_job(const WorldJob& job, Chunk chunk, uint64_t seed, const ChunkMaker& maker,
                          bool with_checks) {
    BuiltChunk built;
    if (maker.pack && maker.build_packed) {
        built = maker.build_packed(seed, job.key.cx, job.key.cz, chunk, maker.pack);
    } else {
        built = maker.build(seed, job.key.cx, job.key.cz, chunk);
        if (maker.pack) maker.pack(built);
    }
    std::vector<BlockPos> checks = with_checks ? water_checks(chunk) : std::vector<BlockPos>();
    return ChunkBuild{std::move(built), std::move(chunk), std::move(checks)};
}

// Reports a failed build from inside its handler. The pump asks for a failed chunk again on the
// next call, so a chunk that keeps failing is reported once per thread.
void report_failed_build(absl::flat_hash_set<ChunkKey>& reported, std::string_view what, ChunkKey key) {
    if (!reported.insert(key).second) return;
    const std::string why = report_panic(std::current_exception());
    base::log("[world] {} chunk ({}, {}) failed: {}", what, key.cx, key.cz, why);
}

}  // namespace

ChunkMaker default_chunk_maker(ChunkPacker pack) {
    BuiltChunk (*build)(uint64_t, int32_t, int32_t, const Chunk&) = &build_chunk;
    BuiltChunk (*build_packed)(uint64_t, int32_t, int32_t, const Chunk&, const ChunkPacker&) = &build_chunk;
    return ChunkMaker{&load_or_store_cached_chunk, build, std::move(pack), build_packed};
}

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

std::vector<BlockPos> water_checks(const Chunk& chunk) {
    std::vector<BlockPos> out;
    const auto water = block_id(Block::Water);
    // A neighbour's block byte and, for water only, its auxiliary byte (0 in an absent section).
    auto opens = [water](uint8_t block, const uint8_t* aux) {
        return opens_water(static_cast<Block>(block), block == water && aux != nullptr ? *aux : 0);
    };
    for (std::size_t slot = 0; slot < kSectionCount; ++slot) {
        const uint8_t* cells = chunk.blocks.section(slot);
        if (cells == nullptr) continue;
        const uint8_t* forms = chunk.aux.section(slot);
        const uint8_t* lower = slot > 0 ? chunk.blocks.section(slot - 1) : nullptr;
        const uint8_t* lower_forms = slot > 0 ? chunk.aux.section(slot - 1) : nullptr;
        // Most cells are not water: memchr skips them many at a time.
        const uint8_t* end = cells + kSectionBytes;
        for (const uint8_t* at = cells;
             (at = static_cast<const uint8_t*>(std::memchr(at, water, static_cast<std::size_t>(end - at))));
             ++at) {
            const auto offset = static_cast<std::size_t>(at - cells);
            const std::size_t column = offset % kColumnCells;
            constexpr auto side = static_cast<std::size_t>(kChunkSide);
            const std::size_t dx = column % side;
            const std::size_t dz = column / side;
            // Border cells belong to the neighbours, which list them themselves.
            if (dx == 0 || dx == side - 1 || dz == 0 || dz == side - 1) continue;
            // The four sides share the cell's level, and so its section.
            auto side_opens = [&](std::size_t n) { return opens(cells[n], forms ? forms + n : nullptr); };
            // The exits of water_exits: below (nothing under the lowest level), then the four sides.
            bool below = false;
            if (offset >= kColumnCells) {
                below = side_opens(offset - kColumnCells);
            } else if (slot > 0) {
                const std::size_t n = offset + kSectionBytes - kColumnCells;
                below = opens(lower ? lower[n] : 0, lower_forms ? lower_forms + n : nullptr);
            }
            if (below || side_opens(offset + 1) || side_opens(offset - 1) || side_opens(offset + side) ||
                side_opens(offset - side)) {
                out.push_back(chunk.position_of(slot * kSectionBytes + offset));
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

void world_job_queue_worker(std::shared_ptr<SharedReceiver<WorldJob>> jobs,
                            base::Sender<WorldJobResult> results, std::shared_ptr<SharedFocus> focus,
                            uint64_t seed, ForestGenerator forest, ChunkMaker maker) {
    lower_current_thread_priority();
    keep_freed_memory_for_builds();
    absl::flat_hash_set<ChunkKey> reported;
    bool holding = false;
    while (auto job = take_job(*jobs, holding)) {
        const bool skip = outside_focus(focus->snapshot(), job->key);
        if (!skip) {
            try {
                Chunk chunk = maker.obtain(seed, forest, job->key.cx, job->key.cz);
                if (!job->edits.empty() || !job->plant_cells.empty()) apply_job_to_chunk(*job, chunk);
                (void)results.send(WorldJobResult(std::in_place_type<ChunkBuild>,
                                                  build_with_job(*job, std::move(chunk), seed, maker, true)));
                continue;
            } catch (...) {
                // This thread lives on; the chunk is answered as skipped so that it leaves in_flight.
                report_failed_build(reported, "building", job->key);
            }
        }
        (void)results.send(WorldJobResult(std::in_place_type<ChunkKey>, job->key));
    }
}

void remesh_worker(std::shared_ptr<SharedReceiver<RemeshJob>> jobs, base::Sender<ChunkBuild> results,
                   base::Sender<WorldJobResult> failures, uint64_t seed, ChunkMaker maker) {
    keep_freed_memory_for_builds();
    absl::flat_hash_set<ChunkKey> reported;
    bool holding = false;
    while (auto job = take_job(*jobs, holding)) {
        const ChunkKey key = job->job.key;
        try {
            apply_job_to_chunk(job->job, job->chunk);
            // The pump drops the water checks of a remesh, so none are listed.
            (void)results.send(build_with_job(job->job, std::move(job->chunk), seed, maker, false));
        } catch (...) {
            // The loaded chunk keeps its mesh; the key must still leave in_flight.
            report_failed_build(reported, "remeshing", key);
            (void)failures.send(WorldJobResult(std::in_place_type<ChunkKey>, key));
        }
    }
}

std::vector<JoinHandle<void>> start_remesh_workers(std::shared_ptr<SharedReceiver<RemeshJob>> jobs,
                                                   const base::Sender<ChunkBuild>& results, uint64_t seed,
                                                   int count, const base::Sender<WorldJobResult>& failures,
                                                   const ChunkPacker& pack) {
    std::vector<JoinHandle<void>> handles;
    for (int i = 0; i < count; ++i) {
        auto handle = spawn_named("morrowfen-remesh-" + std::to_string(i),
                                  [jobs, tx = results, failed = failures, seed, pack]() mutable {
                                      remesh_worker(jobs, std::move(tx), std::move(failed), seed,
                                                    default_chunk_maker(std::move(pack)));
                                  });
        if (handle) handles.push_back(std::move(*handle));
    }
    return handles;
}

}  // namespace mf::world
