// Chunk generation and the chunk build, one chunk at a time on one thread, over a fixed square of
// 8 x 8 chunks of an Islands world. Each benchmark reports the median microseconds per chunk
// ("median_us", wall clock; "median_cpu_us", the thread's CPU time, steadier on a shared machine)
// beside Google Benchmark's own mean. Each benchmark also prints a digest of what it made for the
// 64 chunks (the generated blocks, the built bytes), to compare two versions of the code.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

#include "world/gen/column/chunk_gen.h"
#include "world/mesh/chunk_build.h"
#include "world/seeds/world_kind.h"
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

double thread_cpu_us() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

template <class F>
void time_per_chunk(benchmark::State& state, F&& one) {
    const auto& keys = bench_keys();
    std::vector<double> us;
    std::vector<double> cpu_us;
    std::size_t i = 0;
    for (auto _ : state) {
        const ChunkKey key = keys[i++ % keys.size()];
        const double c0 = thread_cpu_us();
        const auto t0 = std::chrono::steady_clock::now();
        one(key, i - 1);
        const auto t1 = std::chrono::steady_clock::now();
        cpu_us.push_back(thread_cpu_us() - c0);
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    state.counters["median_us"] = median(us);
    state.counters["median_cpu_us"] = median(cpu_us);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

struct Fnv {
    uint64_t h = 0xCBF29CE484222325ull;
    template <class T>
    void add(const std::vector<T>& v) {
        const auto* b = reinterpret_cast<const uint8_t*>(v.data());
        for (std::size_t i = 0; i < v.size() * sizeof(T); ++i)
            h = (h ^ b[i]) * 0x100000001B3ull;
        h = (h ^ v.size()) * 0x100000001B3ull;
    }
};

// Every byte of the 64 generated chunks: blocks and auxiliary bytes section by section (absent
// ones marked), heights, top level and the branch flag.
uint64_t generated_digest() {
    Fnv d;
    for (const auto& key : bench_keys()) {
        const Chunk c = generate_chunk(kSeed, ForestGenerator::Models, key.cx, key.cz);
        for (const SectionBytes* bytes : {&c.blocks, &c.aux}) {
            for (std::size_t slot = 0; slot < kSectionCount; ++slot) {
                const uint8_t* s = bytes->section(slot);
                d.add(s ? std::vector<uint8_t>(s, s + kSectionBytes) : std::vector<uint8_t>());
            }
        }
        d.add(std::vector<int16_t>(c.heights.begin(), c.heights.end()));
        d.add(std::vector<int32_t>{c.top_y, c.has_branches ? 1 : 0});
    }
    return d.h;
}

void BM_generate_chunk(benchmark::State& state) {
    static bool printed = false;
    if (!printed) {
        printed = true;
        // On a thread of its own, so that the timed runs do not find its columns in their cache.
        uint64_t digest = 0;
        std::thread([&digest] { digest = generated_digest(); }).join();
        std::fprintf(stderr, "generated blocks digest of the 64 chunks: %016llx\n",
                     static_cast<unsigned long long>(digest));
    }
    time_per_chunk(state, [](ChunkKey key, std::size_t) {
        Chunk c = generate_chunk(kSeed, ForestGenerator::Models, key.cx, key.cz);
        benchmark::DoNotOptimize(c.top_y);
    });
}

void BM_build_chunk(benchmark::State& state) {
    std::vector<Chunk> chunks;
    for (const auto& key : bench_keys())
        chunks.push_back(generate_chunk(kSeed, ForestGenerator::Models, key.cx, key.cz));
    static bool printed = false;
    if (!printed) {
        printed = true;
        Fnv d;
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            const BuiltChunk b = build_chunk(kSeed, bench_keys()[i].cx, bench_keys()[i].cz, chunks[i]);
            for (const MeshBuffers* m : {&b.terrain, &b.water, &b.glass, &b.decoration}) {
                d.add(m->vertices);
                d.add(m->indices);
            }
            for (const auto& slices : b.face_slices)
                d.add(slices);
            d.add(std::vector<uint32_t>(b.face_starts.begin(), b.face_starts.end()));
            d.add(b.light.blocking);
        }
        std::fprintf(stderr, "built bytes digest of the 64 chunks: %016llx\n",
                     static_cast<unsigned long long>(d.h));
    }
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
