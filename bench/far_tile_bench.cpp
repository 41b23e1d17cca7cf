// Building one far-voxel tile on one thread, at level 0 (the finest, with face light, structures
// and tree boxes) and level 5 (forest canopy), for tiles of a Biomes world around the origin.
// Every tile is built from the generator (no cache folder, no process table), each iteration a
// tile not built before, so that the per-thread column cache holds little of it. Reports the
// median milliseconds per tile, wall clock and thread CPU time.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "world/lod/far_voxel_tiles.h"

namespace {

using namespace mf::world;

constexpr uint64_t kSeed = 12345;

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void build_tiles(benchmark::State& state) {
    const auto lod = static_cast<uint8_t>(state.range(0));
    std::vector<double> wall, cpu;
    int32_t n = 0;
    for (auto _ : state) {
        // A different tile each time, over a 4 x 4 square of tiles.
        const FarVoxelKey key{lod, n % 4 - 2, (n / 4) % 4 - 2};
        ++n;
        const double c0 = thread_cpu_ms();
        const auto t0 = std::chrono::steady_clock::now();
        FarVoxelTile tile = build_far_voxel_tile(kSeed, key, false);
        const auto t1 = std::chrono::steady_clock::now();
        cpu.push_back(thread_cpu_ms() - c0);
        wall.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        benchmark::DoNotOptimize(tile);
    }
    state.counters["median_ms"] = median(wall);
    state.counters["median_cpu_ms"] = median(cpu);
}
BENCHMARK(build_tiles)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
