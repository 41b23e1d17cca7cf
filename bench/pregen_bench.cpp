// World creation's pre-generation as the player waits for it: the nearest chunks of the creation
// disc around a Biomes spawn with the launcher's default world options (towns on), run through a
// pool of the given number of threads into a fresh chunk cache. Reports jobs a second (wall) and
// the process's CPU milliseconds a job; also run it with a single thread to see the cost of one job
// without the others. The cache folder is a temporary one, emptied before each run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "world/seeds/world_kind.h"
#include "world/stream/cache/chunk_cache.h"
#include "world/stream/cache/pregen.h"
#include "world/stream/world.h"

namespace {

using namespace mf::world;

constexpr uint64_t kSeed = 7'473'351'393'938'237'369ull;
constexpr ChunkKey kCentre{0, 1};

double process_cpu_s() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

const std::filesystem::path& cache_root() {
    static const std::filesystem::path root = [] {
        auto dir = std::filesystem::temp_directory_path() / ("pregen-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        ::setenv("MORROWFEN_CHUNK_CACHE", dir.c_str(), 1);
        GeneratorOptions options;
        options.cities = true;
        register_world_settings(kSeed, options);
        register_world_kind(kSeed, WorldKind::Biomes);
        // The seed's process-wide tables are built once, before any timed run.
        pregen_chunk_job(kSeed, ForestGenerator::Models, kCentre.cx, kCentre.cz);
        return dir;
    }();
    return root;
}

// The creation disc's order: by squared distance from the centre, then x, then z.
std::vector<ChunkKey> nearest_chunks(std::size_t count) {
    std::vector<ChunkKey> disc;
    for (int32_t dz = -64; dz <= 64; ++dz)
        for (int32_t dx = -64; dx <= 64; ++dx)
            if (dx * dx + dz * dz <= 4'160) disc.push_back({kCentre.cx + dx, kCentre.cz + dz});
    const auto d2 = [](const ChunkKey& k) {
        const int64_t dx = k.cx - kCentre.cx, dz = k.cz - kCentre.cz;
        return dx * dx + dz * dz;
    };
    std::sort(disc.begin(), disc.end(), [&](const ChunkKey& a, const ChunkKey& b) {
        return std::tuple(d2(a), a.cx, a.cz) < std::tuple(d2(b), b.cx, b.cz);
    });
    disc.resize(std::min(count, disc.size()));
    return disc;
}

void BM_CreationPregen(benchmark::State& state) {
    const auto threads = static_cast<unsigned>(state.range(0));
    const auto count = static_cast<std::size_t>(state.range(1));
    cache_root();
    double jobs_per_s = 0.0, cpu_ms_per_job = 0.0;
    for (auto _ : state) {
        if (const auto folder = chunk_cache_entry(kSeed, ForestGenerator::Models)) {
            std::error_code ec;
            std::filesystem::remove_all(*folder, ec);
        }
        PregenPool pool(threads, &pregen_chunk_job);
        pool.request_chunks(kSeed, ForestGenerator::Models, nearest_chunks(count), kCentre, 1);
        const double c0 = process_cpu_s();
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<std::jthread> workers;
        for (unsigned i = 0; i < threads; ++i)
            workers.emplace_back([&pool, i] {
                while (pool.run_next(i, std::chrono::milliseconds(0))) {
                }
            });
        workers.clear();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cpu = process_cpu_s() - c0;
        state.SetIterationTime(wall);
        jobs_per_s = static_cast<double>(count) / wall;
        cpu_ms_per_job = 1e3 * cpu / static_cast<double>(count);
    }
    state.counters["jobs_per_s"] = jobs_per_s;
    state.counters["cpu_ms_per_job"] = cpu_ms_per_job;
}

BENCHMARK(BM_CreationPregen)
    ->Args({1, 48})
    ->Args({12, 600})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
