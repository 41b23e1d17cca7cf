// The far map's bake at a view setting, and what it keeps resident afterwards: the level cells, the
// shown-tile hashes, the shared level image, the upload list and, unless the far-voxel tiles draw
// the distance (the horizon worker then bakes the far map only), the horizon mesh and its card map.
// Args: view radius in chunks, 1 when far voxels are active.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "world/core/view_range.h"
#include "world/far/far_build.h"
#include "world/seeds/world_kind.h"
#include "world/stream/far_radius.h"

namespace {

using namespace mf::world;

constexpr uint64_t kSeed = 12345;

// The process's resident size in bytes, from /proc/self/status.
double resident_bytes() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0.0;
    char line[256];
    double kb = 0.0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atof(line + 6);
    std::fclose(f);
    return kb * 1024.0;
}

template <class T>
double capacity_bytes(const std::vector<T>& v) {
    return static_cast<double>(v.capacity() * sizeof(T));
}

void far_map_resident(benchmark::State& state) {
    const auto radius = static_cast<int32_t>(state.range(0));
    const bool far_voxels = state.range(1) != 0;
    const float far = far_radius_for(radius, static_cast<uint8_t>(WorldKind::Biomes));
    const float near = view_distance_of(radius);
    double cells = 0, layer = 0, uploads = 0, mesh = 0, cards = 0, grown = 0;
    for (auto _ : state) {
        FarMapJob job;
        job.cancel = std::make_shared<FarBakeCancel>();
        job.seed = kSeed;
        job.near_radius = horizon_near_radius(near);
        job.inner_radius = horizon_inner_radius(near);
        job.view_distance = static_cast<uint32_t>(far);
        job.skip_horizon = far_voxels;
        const double before = resident_bytes();
        FarMapOutput out = far_map_thread(std::move(job));
        grown = resident_bytes() - before;
        cells = 0;
        for (const auto& level : out.map.level_cells)
            cells += capacity_bytes(level);
        for (const auto& tiles : out.map.shown_tiles)
            cells += capacity_bytes(tiles);
        layer = out.map.far_layer ? capacity_bytes(*out.map.far_layer) : 0.0;
        uploads = out.bake.uploads ? capacity_bytes(out.bake.uploads->bytes) : 0.0;
        mesh = capacity_bytes(out.mesh.vertices) + capacity_bytes(out.mesh.indices);
        // A tree node holds the entry and about four words of links.
        cards = static_cast<double>(out.cards.size() * (sizeof(HorizonCardMap::value_type) + 32));
        benchmark::DoNotOptimize(out);
    }
    state.counters["far"] = far;
    state.counters["cells_MiB"] = cells / 1048576.0;
    state.counters["level_image_MiB"] = layer / 1048576.0;
    state.counters["uploads_MiB"] = uploads / 1048576.0;
    state.counters["horizon_MiB"] = mesh / 1048576.0;
    state.counters["cards_MiB"] = cards / 1048576.0;
    state.counters["resident_MiB"] = (cells + layer + uploads + mesh + cards) / 1048576.0;
    state.counters["rss_growth_MiB"] = grown / 1048576.0;
}
// The default view (6 chunks) with and without far voxels, and the largest (24).
BENCHMARK(far_map_resident)
    ->Args({6, 1})
    ->Args({6, 0})
    ->Args({24, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
