// The frame's land depth over rolling ground: the cover disc of radius 6 around the eye's chunk,
// each chunk's 2 × 2-column cells at heights that step from cell to cell (its nine squares at the
// lowest of theirs), seen from two blocks
// over the ground at the game's window size; the cached case is a view that has not moved. The
// counters (tiles given a depth, pixels covered) show a faster drawing draws the same depth.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include "gpu/frame/frame.h"
#include "gpu/terrain/land_depth.h"
#include "rolling_ground.h"

namespace {

using namespace mf;

constexpr int32_t kCover = bench::kRollingCover;
constexpr uint32_t kWidth = 640, kHeight = 384;  // the window at 640 × 360

// The set bits of a depth's bit words.
size_t bits_set(const std::vector<uint64_t>& words) {
    size_t n = 0;
    for (const uint64_t w : words)
        n += size_t(std::popcount(w));
    return n;
}

struct View {
    glm::mat4 view_projection;
    glm::vec3 eye;
};

// The eye over the middle of chunk (0, 0), looking along `yaw` a little down.
View view_at(float yaw, uint32_t width = kWidth, uint32_t height = kHeight) {
    const glm::vec3 eye(12.0f, 72.0f, 12.0f);
    const glm::vec3 target = eye + glm::vec3(std::sin(yaw), -0.15f, -std::cos(yaw));
    return {gpu::camera_projection(1.2f, width, height) * gpu::camera_view(eye, target), eye};
}

void BM_land_depth(benchmark::State& state) {
    const auto& chunks = bench::rolling_chunks();
    const uint32_t width = uint32_t(state.range(1)), height = uint32_t(state.range(2));
    const View v = view_at(float(state.range(0)) * 0.01f, width, height);
    for (auto _ : state) {
        const gpu::LandDepth d =
            gpu::land_depth(v.view_projection, v.eye, width, height, chunks, 0, 0, kCover);
        benchmark::DoNotOptimize(d.far.data());
    }
    // What the depth holds, to tell a faster drawing from a different one.
    const gpu::LandDepth d = gpu::land_depth(v.view_projection, v.eye, width, height, chunks, 0, 0, kCover);
    state.counters["depth_tiles"] =
        double(std::count_if(d.far.begin(), d.far.end(), [](float f) { return std::isfinite(f); }));
    state.counters["covered_pixels"] = double(bits_set(d.covered));
}
BENCHMARK(BM_land_depth)
    ->Apply(bench::rolling_views)
    ->Unit(benchmark::kMicrosecond);

// The marking of the tiles the ground covers whole, once a depth is drawn; "full" counts them.
void BM_mark_full_tiles(benchmark::State& state) {
    const auto& chunks = bench::rolling_chunks();
    const uint32_t width = uint32_t(state.range(1)), height = uint32_t(state.range(2));
    const View v = view_at(float(state.range(0)) * 0.01f, width, height);
    gpu::LandDepth d = gpu::land_depth(v.view_projection, v.eye, width, height, chunks, 0, 0, kCover);
    for (auto _ : state) {
        gpu::mark_full_tiles(d);
        benchmark::DoNotOptimize(d.full.data());
    }
    state.counters["full"] = double(bits_set(d.full));
}
BENCHMARK(BM_mark_full_tiles)
    ->Apply(bench::rolling_views)
    ->Unit(benchmark::kMicrosecond);

void BM_land_depth_still(benchmark::State& state) {
    const auto& chunks = bench::rolling_chunks();
    const View v = view_at(0.0f);
    gpu::LandDepthCache cache;
    for (auto _ : state) {
        const gpu::LandDepth& d =
            gpu::cached_land_depth(cache, v.view_projection, v.eye, kWidth, kHeight, chunks, 0, 0, kCover);
        benchmark::DoNotOptimize(d.far.data());
    }
    state.counters["drawn"] = double(cache.drawn);
}
BENCHMARK(BM_land_depth_still)->Unit(benchmark::kMicrosecond);

// The depth's hiding test over the boxes a frame asks it about: for each 8 × 8 square of the disc
// and the ring past it, the solid under its top, its top layer and a box standing on it, seen at
// three yaws. "hidden" counts the boxes the depth hides, to tell a faster test from a different one.
void BM_land_hides(benchmark::State& state) {
    const auto& chunks = bench::rolling_chunks();
    const View v = view_at(float(state.range(0)) * 0.01f);
    const gpu::LandDepth d = gpu::land_depth(v.view_projection, v.eye, kWidth, kHeight, chunks, 0, 0, kCover);
    std::vector<gpu::Box3> boxes;
    for (const auto& [key, chunk] : chunks)
        for (size_t k = 0; k < 9; ++k) {
            const float x0 = float(key.cx * 24 + int32_t(k % 3) * 8),
                        z0 = float(key.cz * 24 + int32_t(k / 3) * 8);
            const float top = chunk.opaque_tops[k];
            boxes.push_back({{x0, 40.0f, z0}, {x0 + 8.0f, top, z0 + 8.0f}});
            boxes.push_back({{x0, top - 1.0f, z0}, {x0 + 8.0f, top, z0 + 8.0f}});
            boxes.push_back({{x0 + 2.0f, top, z0 + 2.0f}, {x0 + 6.0f, top + 3.0f, z0 + 6.0f}});
        }
    size_t hidden = 0;
    for (auto _ : state) {
        hidden = 0;
        for (const gpu::Box3& b : boxes)
            hidden += gpu::land_hides(d, b) ? 1 : 0;
        benchmark::DoNotOptimize(hidden);
    }
    state.counters["boxes"] = double(boxes.size());
    state.counters["hidden"] = double(hidden);
}
BENCHMARK(BM_land_hides)
    ->ArgName("yaw_centiradians")
    ->Arg(0)
    ->Arg(80)
    ->Arg(240)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
