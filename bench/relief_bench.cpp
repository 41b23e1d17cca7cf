// Relief height per column: the blended atlas field as the island columns ask it, column after
// column along rows, one thread. The atlas is decoded before timing starts.
#include <benchmark/benchmark.h>

#include "world/relief/relief_atlas.h"
#include "world/relief/relief_height.h"

namespace {

void BM_ReliefHeightPerColumn(benchmark::State& state) {
    mf::world::relief_atlas();
    const uint64_t seed = 0x5E1'1EF;
    int32_t x = 0, z = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            mf::world::relief_height_at(seed, static_cast<float>(x), static_cast<float>(z), 0.0f));
        if (++x == 2048) {
            x = 0;
            z += 7;
        }
    }
}
BENCHMARK(BM_ReliefHeightPerColumn)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
