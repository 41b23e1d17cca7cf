// Chunk generation and the chunk build, one chunk at a time on one thread, over a fixed square of
// 8 x 8 chunks of an Islands world. Each benchmark reports the median microseconds per chunk
// ("median_us") beside Google Benchmark's own mean.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "world/gen/chunk_gen.h"
#include "world/gen/world_kind.h"
#include "world/mesh/chunk_build.h"
#include "world/stream/world.h"

namespace {

using namespace mf::world;

constexpr uint64_t kSeed = 20'240'611;

const std::vector<ChunkKey>& bench_keys() {
    static const std::vector<ChunkKey> keys = [] {
        register_world_kind(kSeed, WorldKind::Islands);
        std::vector<ChunkKey> k;
        for (int32_t cz = -4; cz < 4; ++cz)
            for (int32_t cx = -4; cx < 4; ++cx)
                k.push_back({cx, cz});
        return k;
    }();
    return keys;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

template <class F>
void time_per_chunk(benchmark::State& state, F&& one) {
    const auto& keys = bench_keys();
    std::vector<double> us;
    std::size_t i = 0;
    for (auto _ : state) {
        const ChunkKey key = keys[i++ % keys.size()];
        const auto t0 = std::chrono::steady_clock::now();
        one(key, i - 1);
        const auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    state.counters["median_us"] = median(us);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_generate_chunk(benchmark::State& state) {
    time_per_chunk(state, [](ChunkKey key, std::size_t) {
        Chunk c = generate_chunk(kSeed, ForestGenerator::Models, key.cx, key.cz);
        benchmark::DoNotOptimize(c.top_y);
    });
}

void BM_build_chunk(benchmark::State& state) {
    std::vector<Chunk> chunks;
    for (const auto& key : bench_keys())
        chunks.push_back(generate_chunk(kSeed, ForestGenerator::Models, key.cx, key.cz));
    time_per_chunk(state, [&chunks](ChunkKey key, std::size_t i) {
        BuiltChunk b = build_chunk(kSeed, key.cx, key.cz, chunks[i % chunks.size()]);
        benchmark::DoNotOptimize(b.terrain.vertices.data());
    });
}

// One pass over the 64 chunks per run; generation sees the per-thread column cache as streaming does.
BENCHMARK(BM_generate_chunk)->Iterations(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_build_chunk)->Iterations(192)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
