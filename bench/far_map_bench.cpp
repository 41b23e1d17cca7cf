// The far map's bake at a view setting, and what it keeps resident afterwards: the level cells, the
// shown-tile hashes, the shared level image, the upload list and, unless the far-voxel tiles draw
// the distance (the horizon worker then bakes the far map only), the horizon mesh and its card map.
// Args: view radius in chunks, 1 when far voxels are active. far_map_moved: the bake that follows a
// move of the build centre (as each bake does in flight), the heap it needs at once and what it hands over;
// its third arg is the move in build cells (96 blocks) east, its fourth the place (the label names it).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "world/core/view_range.h"
#include "world/far/far_build.h"
#include "world/far/far_pool.h"
#include "world/seeds/world_kind.h"
#include "world/stream/streaming/far_radius.h"

// Live heap bytes and their peak, counted by the global allocation functions below, so a bake's
// peak shows what it holds at once and not what the allocator keeps for reuse.
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};

void* counted_alloc(std::size_t n, std::size_t align) {
    void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (n + align - 1) / align * align)
                                                : std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    const int64_t live = g_live.fetch_add(static_cast<int64_t>(malloc_usable_size(p))) +
                         static_cast<int64_t>(malloc_usable_size(p));
    int64_t peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return p;
}

void counted_free(void* p) {
    if (!p) return;
    g_live.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
    std::free(p);
}

void* operator new(std::size_t n) {
    return counted_alloc(n, 0);
}
void* operator new[](std::size_t n) {
    return counted_alloc(n, 0);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return counted_alloc(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return counted_alloc(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept {
    counted_free(p);
}
void operator delete[](void* p) noexcept {
    counted_free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    counted_free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    counted_free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    counted_free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    counted_free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    counted_free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    counted_free(p);
}

namespace {

using namespace mf::world;

// As in the game: the threads share four malloc arenas.
const int kArenas = [] {
    mallopt(M_ARENA_MAX, 4);
    return 4;
}();

constexpr uint64_t kSeed = 12345;

// The places a bake is measured in: the overworld, and two where the horizon mesh is always baked.
struct Place {
    const char* name;
    uint64_t seed;
    WorldKind kind;
};
constexpr Place kPlaces[] = {
    {"overworld", kSeed, WorldKind::Biomes},
    {"hell", 0x4E11'0001, WorldKind::Hell},
    {"moon", 0x300'0001, WorldKind::Moon},
};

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

FarMapJob far_map_job(int32_t radius, bool far_voxels, const Place& place = kPlaces[0]) {
    const float far = far_radius_for(radius, static_cast<uint8_t>(place.kind));
    const float near = view_distance_of(radius);
    FarMapJob job;
    job.cancel = std::make_shared<FarBakeCancel>();
    job.seed = place.seed;
    job.near_radius = horizon_near_radius(near);
    job.inner_radius = horizon_inner_radius(near);
    job.view_distance = static_cast<uint32_t>(far);
    job.skip_horizon = far_voxels;
    return job;
}

void await_idle_far_workers() {
    while (far_pool_running() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// The process-wide tables a first bake builds (the relief atlas, the model shape atlas, tree
// models, catalogues): the game builds them at start for its chunks and models anyway. One bake
// with the horizon is made and dropped before the cases, and what it left live is reported apart.
double first_use_bytes() {
    static const double bytes = [] {
        const int64_t before = g_live.load();
        { FarMapOutput warm = far_map_thread(far_map_job(6, false)); }
        await_idle_far_workers();
        return static_cast<double>(g_live.load() - before);
    }();
    return bytes;
}

void far_map_resident(benchmark::State& state) {
    const auto radius = static_cast<int32_t>(state.range(0));
    const bool far_voxels = state.range(1) != 0;
    const float far = far_radius_for(radius, static_cast<uint8_t>(WorldKind::Biomes));
    const double first_use = first_use_bytes();
    double cells = 0, layer = 0, uploads = 0, mesh = 0, cards = 0, grown = 0, heap_peak = 0, heap_kept = 0,
           heap_idle = 0, idle_rss = 0;
    for (auto _ : state) {
        FarMapJob job = far_map_job(radius, far_voxels);
        const double before = resident_bytes();
        const int64_t live_before = g_live.load();
        g_peak.store(live_before);
        FarMapOutput out = far_map_thread(std::move(job));
        grown = resident_bytes() - before;
        heap_peak = static_cast<double>(g_peak.load() - live_before);
        heap_kept = static_cast<double>(g_live.load() - live_before);
        // What stays once the far workers have been idle long enough to end.
        await_idle_far_workers();
        heap_idle = static_cast<double>(g_live.load() - live_before);
        idle_rss = resident_bytes() - before;
        cells = 0;
        for (const auto& level : out.map.level_cells)
            cells += capacity_bytes(level);
        for (const auto& tiles : out.map.shown_tiles)
            cells += capacity_bytes(tiles);
        layer = out.bake.far_layer ? capacity_bytes(*out.bake.far_layer) : 0.0;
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
    state.counters["heap_peak_MiB"] = heap_peak / 1048576.0;
    state.counters["heap_kept_MiB"] = heap_kept / 1048576.0;
    state.counters["first_use_MiB"] = first_use / 1048576.0;
    state.counters["heap_idle_MiB"] = heap_idle / 1048576.0;
    state.counters["rss_idle_MiB"] = idle_rss / 1048576.0;
}
void far_map_moved(benchmark::State& state) {
    const auto radius = static_cast<int32_t>(state.range(0));
    const bool far_voxels = state.range(1) != 0;
    const auto cells = static_cast<int32_t>(state.range(2));
    const Place& place = kPlaces[state.range(3)];
    if (place.kind != WorldKind::Biomes) register_world_kind(place.seed, place.kind);
    state.SetLabel(place.name);
    (void)first_use_bytes();
    double layer = 0, uploads = 0, heap_peak = 0, ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FarMapOutput first = far_map_thread(far_map_job(radius, far_voxels, place));
        await_idle_far_workers();
        FarMapJob job = far_map_job(radius, far_voxels, place);
        job.map = std::move(first.map);
        job.cards = std::move(first.cards);
        job.cell_i = cells;
        first = {};
        const int64_t live_before = g_live.load();
        g_peak.store(live_before);
        state.ResumeTiming();
        FarMapOutput out = far_map_thread(std::move(job));
        state.PauseTiming();
        heap_peak = static_cast<double>(g_peak.load() - live_before);
        layer = out.bake.far_layer ? capacity_bytes(*out.bake.far_layer) : 0.0;
        uploads = out.bake.uploads ? capacity_bytes(out.bake.uploads->bytes) : 0.0;
        ms = out.bake.build_ms;
        benchmark::DoNotOptimize(out);
        out = {};
        await_idle_far_workers();
        state.ResumeTiming();
    }
    state.counters["level_image_MiB"] = layer / 1048576.0;
    state.counters["uploads_MiB"] = uploads / 1048576.0;
    state.counters["heap_peak_MiB"] = heap_peak / 1048576.0;
    state.counters["build_ms"] = ms;
}
// The default view with far voxels (the overworld's flight) and without (the horizon mesh is baked:
// the overworld with far voxels off, Hell, the Moon), one and two build cells on; and Hell at the
// largest view (the 1024 grid).
BENCHMARK(far_map_moved)
    ->Args({6, 1, 1, 0})
    ->Args({6, 1, 2, 0})
    ->Args({6, 0, 1, 0})
    ->Args({6, 0, 2, 0})
    ->Args({6, 0, 1, 1})
    ->Args({6, 0, 1, 2})
    ->Args({24, 0, 1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
