// Time from an empty world to every chunk ready around a point, from cold (the chunk cache is
// switched off so that every chunk is generated and built): BM_StreamToReady at radius 8 by world
// worker count, for the scaling; BM_ReadyFromCold at the view radii 12 and 24 with 8 workers. Both
// pump every millisecond. The pump takes at most 3 to 12 builds per call (3 at rest once the
// nearest missing chunk is half the view distance away), so at that pace fast workers wait on it:
// BM_WorkerScaling pumps every 0.1 ms, so that the workers' own pace shows.
// The workers pack each build as the game's do. "cpu_ms_per_chunk" is the CPU time of every
// thread of the process per chunk made ready, "pump_cpu_ms_per_chunk" the share of the thread
// that calls stream_world: on a shared machine the wall clock tells little, these move far less.
// "pump_bound_share" is the share of pump calls that left finished builds waiting.
// BM_StreamWithHeapTrims streams as BM_StreamToReady with the game's heap trimmer running.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "base/heap_trim.h"
#include "gpu/terrain/geometry.h"
#include "world/stream/streaming/readiness.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"

namespace {

using mf::world::World;

constexpr uint64_t kIslandsSeed = 20261216;
constexpr int32_t kRadius = 8;

double cpu_ms(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

void stream_to_ready(benchmark::State& state, uint64_t workers, int32_t radius,
                     std::chrono::microseconds pause = std::chrono::milliseconds(1)) {
    ::setenv("MORROWFEN_CHUNK_CACHE", "", 1);
    double seconds = 0.0;
    double process_ms = 0.0;
    double pump_ms = 0.0;
    uint64_t chunks = 0;
    uint64_t calls = 0;
    uint64_t bound_calls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>(World::create(kIslandsSeed, mf::world::ForestGenerator::Models,
                                                           mf::world::WorldKind::Islands, radius, workers,
                                                           &mf::gpu::pack_built_chunk));
        const float x = world->spawn_point()[0];
        const float y = world->spawn_point()[1];
        const float z = world->spawn_point()[2];
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        const double process_start = cpu_ms(CLOCK_PROCESS_CPUTIME_ID);
        const double pump_start = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
        for (;;) {
            mf::world::stream_world(*world, x, y, z);
            ++calls;
            if (world->stream_counts().built_waiting) ++bound_calls;
            const auto [ready, total] = mf::world::chunks_ready_around(*world, x, y, z, radius);
            if (ready == total) {
                chunks += total;
                break;
            }
            std::this_thread::sleep_for(pause);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        process_ms += cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - process_start;
        pump_ms += cpu_ms(CLOCK_THREAD_CPUTIME_ID) - pump_start;

        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["chunks_per_s"] = seconds > 0.0 ? static_cast<double>(chunks) / seconds : 0.0;
    state.counters["chunks"] = static_cast<double>(chunks) / static_cast<double>(state.iterations());
    state.counters["cpu_ms_per_chunk"] = chunks > 0 ? process_ms / static_cast<double>(chunks) : 0.0;
    state.counters["pump_cpu_ms_per_chunk"] = chunks > 0 ? pump_ms / static_cast<double>(chunks) : 0.0;
    state.counters["pump_bound_share"] =
        calls > 0 ? static_cast<double>(bound_calls) / static_cast<double>(calls) : 0.0;
}

void BM_StreamToReady(benchmark::State& state) {
    stream_to_ready(state, static_cast<uint64_t>(state.range(0)), kRadius);
}

void BM_WorkerScaling(benchmark::State& state) {
    stream_to_ready(state, static_cast<uint64_t>(state.range(0)), kRadius, std::chrono::microseconds(100));
}

void BM_ReadyFromCold(benchmark::State& state) {
    stream_to_ready(state, 8, static_cast<int32_t>(state.range(0)));
}

// As the game streams: its heap trimmer runs every tenth of a second beside the workers (the
// game's cadence while chunks come and go). Run it with MALLOC_ARENA_MAX=1 (the game's one arena)
// and without, to see whether the one arena and its trims slow the builds.
void BM_StreamWithHeapTrims(benchmark::State& state) {
    const mf::base::HeapTrimmer trimmer(mf::base::TrimCadence{.idle_period = std::chrono::milliseconds(100)});
    stream_to_ready(state, static_cast<uint64_t>(state.range(0)), kRadius);
    state.counters["trims"] = static_cast<double>(trimmer.trims());
}

BENCHMARK(BM_StreamToReady)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

BENCHMARK(BM_WorkerScaling)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

BENCHMARK(BM_StreamWithHeapTrims)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

BENCHMARK(BM_ReadyFromCold)
    ->ArgName("radius")
    ->Arg(12)
    ->Arg(24)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
