// A whole body relief map: 4,194,304 columns sampled on the bake's workers below normal
// priority, then the mip chain. Reports the map's kept bytes and the process's peak resident
// size after the bake.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "world/planets/body_relief.h"

namespace {

double peak_resident_mib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

void BM_BodyReliefBake(benchmark::State& state) {
    const auto kind = static_cast<uint8_t>(state.range(0));
    size_t kept = 0;
    for (auto _ : state) {
        auto map = mf::world::bake_body_relief(0x5E1'1EF, kind);
        if (!map) {
            state.SkipWithError(map.error().chain().c_str());
            return;
        }
        kept = map->pixels.size() + map->mips.size();
        benchmark::DoNotOptimize(map->mips.data());
    }
    state.counters["kept_MiB"] = double(kept) / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = peak_resident_mib();
}
// The Moon, then Verdance.
BENCHMARK(BM_BodyReliefBake)
    ->Arg(mf::world::kMoonBodyKind)
    ->Arg(0)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
