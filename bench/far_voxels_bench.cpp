// Meshing far-voxel tiles: tiles meshed per second on 1 and 8 threads. The tiles (levels 0 to 5
// of a Biomes world around the origin) are built once beforehand; each thread then meshes them in
// turn, so the figure is the mesher's alone.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "world/lod/far_voxel_mesh.h"
#include "world/lod/far_voxel_tiles.h"

namespace {

using namespace mf::world;

constexpr uint64_t kSeed = 12345;

const std::vector<FarVoxelTile>& tiles() {
    static const std::vector<FarVoxelTile> built = [] {
        std::vector<FarVoxelTile> out;
        for (uint8_t lod = 0; lod <= 5; ++lod)
            for (int32_t k = 0; k < 4; ++k) {
                const FarVoxelKey key{lod, k % 2 - 1, k / 2 - 1};
                FarVoxelTile t = build_far_voxel_tile(kSeed, key, false);
                t.key = key;
                out.push_back(std::move(t));
            }
        // Every tile meshed once first: the shade tables and the water and river lookups that the
        // mesher fills on first use are built before timing (else the first run pays them alone).
        for (const FarVoxelTile& t : out)
            (void)mesh_far_voxel_tile(t, kSeed, t.key, {});
        return out;
    }();
    return built;
}

void mesh_tiles(benchmark::State& state) {
    const auto threads = static_cast<unsigned>(state.range(0));
    const auto& set = tiles();
    constexpr std::size_t kPerThread = 48;
    uint64_t meshed = 0, quads = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        std::atomic<uint64_t> quad_sum{0};
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                uint64_t q = 0;
                for (std::size_t n = 0; n < kPerThread; ++n) {
                    const FarVoxelTile& tile = set[(n + t * 7) % set.size()];
                    const FarVoxelMesh mesh = mesh_far_voxel_tile(tile, kSeed, tile.key, {});
                    q += mesh.indices.size() / 6;
                }
                quad_sum += q;
            });
        for (auto& th : pool)
            th.join();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        meshed += threads * kPerThread;
        quads += quad_sum.load();
    }
    state.counters["tiles_per_s"] = static_cast<double>(meshed) / seconds;
    state.counters["quads_per_tile"] = static_cast<double>(quads) / static_cast<double>(meshed);
}
BENCHMARK(mesh_tiles)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
