// The far-voxel blocks behind the near ground: over rolling ground (the cover disc of radius 6
// around the eye's chunk, each chunk's 2 × 2-column cells stepping from cell to cell), a ring of
// far tiles out to 768 blocks whose blocks follow the same heights, a top and four walls each and
// water under the sea line. A moving view cuts its plan anew every frame; a still one takes the
// kept cut. "tiles" counts the tiles in view, "tiles_left" those not wholly behind the ground,
// "hidden" the blocks left out of those, to tell a faster cut from a different one. The same ring
// with the ground of its blocks' quarters times the blocks hidden behind nearer blocks, and with
// its quads kept by quarters the quarters of showing blocks left out and the draws that takes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include "gpu/frame/frame.h"
#include "gpu/frame/passes.h"
#include "gpu/terrain/far_tiles.h"
#include "gpu/terrain/land_depth.h"
#include "rolling_ground.h"

namespace {

using namespace mf;

constexpr int32_t kCover = bench::kRollingCover;
constexpr uint32_t kWidth = 640, kHeight = 384;  // the window at 640 × 360
constexpr float kSea = 62.0f;

// The finest tiles whose square lies beyond 160 blocks of the eye's chunk, out to 768.
const gpu::FarSwap& far_ring() {
    static const gpu::FarSwap swap = [] {
        gpu::FarSwap out;
        for (int32_t tz = -12; tz < 12; ++tz)
            for (int32_t tx = -12; tx < 12; ++tx) {
                const float x0 = float(tx) * 64.0f, z0 = float(tz) * 64.0f;
                const float nx = std::max({x0 - 12.0f, 12.0f - (x0 + 64.0f), 0.0f});
                const float nz = std::max({z0 - 12.0f, 12.0f - (z0 + 64.0f), 0.0f});
                if (nx * nx + nz * nz < 160.0f * 160.0f) continue;
                const world::FarVoxelKey key{0, tx, tz};
                gpu::FarTileGpu& t = out.resident[key];
                out.front.insert(key);
                gpu::FarTileBlocks& b = t.blocks;
                b.present = true;
                t.bounds_min = {x0, std::numeric_limits<float>::infinity(), z0};
                t.bounds_max = {x0 + 64.0f, -std::numeric_limits<float>::infinity(), z0 + 64.0f};
                for (size_t g = 0; g < 7; ++g)
                    for (size_t k = 0; k <= gpu::far_block_count; ++k)
                        b.starts[g][k] = uint32_t(6 * k);
                for (size_t k = 0; k < gpu::far_block_count; ++k) {
                    const float bx = x0 + 8.0f * float(k % 8), bz = z0 + 8.0f * float(k / 8);
                    const float top = bench::rolling_height(bx + 4.0, bz + 4.0);
                    for (size_t g = 0; g < 6; ++g)
                        b.boxes[g][k] = {{bx, top - (g == 3 ? 0.0f : 4.0f), bz}, {bx + 8.0f, top, bz + 8.0f}};
                    b.boxes[2][k].max[1] = b.boxes[2][k].min[1];
                    if (top < kSea)
                        b.boxes[gpu::far_water_group][k] = {{bx, kSea, bz}, {bx + 8.0f, kSea, bz + 8.0f}};
                    else
                        b.starts[gpu::far_water_group][k + 1] = b.starts[gpu::far_water_group][k];
                    b.ground[k] = std::max(top, kSea);
                    t.bounds_min[1] = std::min(t.bounds_min[1], top - 4.0f);
                    t.bounds_max[1] = std::max(t.bounds_max[1], std::max(top, kSea));
                }
                // Water ranges end where the last block's do.
                for (size_t k = 1; k <= gpu::far_block_count; ++k)
                    b.starts[gpu::far_water_group][k] =
                        std::max(b.starts[gpu::far_water_group][k], b.starts[gpu::far_water_group][k - 1]);
            }
        // The last batch, every tile shown: the far land stands whole.
        out.final = true;
        return out;
    }();
    return swap;
}

struct Scene {
    gpu::LandDepth land;
    std::array<float, 3> eye;
    gpu::FarBlockView view;
    gpu::FarPassPlan plan;
};

Scene scene_at(float yaw, uint32_t width, uint32_t height) {
    const glm::vec3 eye(12.0f, 72.0f, 12.0f);
    const glm::vec3 target = eye + glm::vec3(std::sin(yaw), -0.15f, -std::cos(yaw));
    const glm::mat4 vp = gpu::camera_projection(1.2f, width, height) * gpu::camera_view(eye, target);
    Scene s{gpu::land_depth(vp, eye, width, height, bench::rolling_chunks(), 0, 0, kCover),
            {eye.x, eye.y, eye.z},
            {},
            {}};
    s.view.frustum = gpu::frustum_planes(vp);
    s.view.cover_radius = kCover;
    // The tiles in view, as the plan gives them.
    for (const auto& [key, tile] : far_ring().resident)
        if (gpu::frustum_has_box(s.view.frustum, gpu::Box3{tile.bounds_min, tile.bounds_max}))
            s.plan.plain.push_back(key);
    // Nearest first, as the plan walks them.
    const auto distance = [&](const world::FarVoxelKey& k) {
        const gpu::FarTileGpu& t = far_ring().resident.at(k);
        const float dx = std::max({t.bounds_min[0] - eye.x, 0.0f, eye.x - t.bounds_max[0]});
        const float dz = std::max({t.bounds_min[2] - eye.z, 0.0f, eye.z - t.bounds_max[2]});
        return dx * dx + dz * dz;
    };
    std::stable_sort(s.plan.plain.begin(), s.plan.plain.end(),
                     [&](const auto& a, const auto& b) { return distance(a) < distance(b); });
    s.plan.walk = 1;
    return s;
}

size_t hidden_bits(const gpu::FarPassPlan& plan) {
    size_t n = 0;
    for (const auto& [key, mask] : plan.hidden_blocks)
        for (const gpu::FarBlockMask m : mask)
            n += size_t(std::popcount(m));
    return n;
}

// A view that moves: the plan cut anew.
void BM_far_blocks_behind_land(benchmark::State& state) {
    const Scene s =
        scene_at(float(state.range(0)) * 0.01f, uint32_t(state.range(1)), uint32_t(state.range(2)));
    gpu::FarPassPlan plan;
    for (auto _ : state) {
        plan = s.plan;
        gpu::hide_far_behind_land(plan, far_ring(), s.eye, s.view, s.land);
        benchmark::DoNotOptimize(plan.hidden_blocks.size());
    }
    state.counters["tiles"] = double(s.plan.plain.size());
    state.counters["tiles_left"] = double(plan.plain.size());
    state.counters["hidden"] = double(hidden_bits(plan));
}
BENCHMARK(BM_far_blocks_behind_land)->Apply(bench::rolling_views)->Unit(benchmark::kMicrosecond);

// A still view: the kept cut taken again.
void BM_far_blocks_behind_land_still(benchmark::State& state) {
    Scene s = scene_at(0.8f, kWidth, kHeight);
    s.land.drawing = 1;
    gpu::FarLandCuts cuts;
    gpu::FarPassPlan plan;
    for (auto _ : state) {
        plan = s.plan;
        gpu::hide_far_behind_land_cached(cuts, plan, far_ring(), s.eye, s.view, s.land);
        benchmark::DoNotOptimize(plan.hidden_blocks.size());
    }
    state.counters["cuts"] = double(cuts.cuts);
    state.counters["hidden"] = double(hidden_bits(plan));
}
BENCHMARK(BM_far_blocks_behind_land_still)->Unit(benchmark::kMicrosecond);

// The sky's cover of the far land for a view that moves: made anew from the plan's tiles, the
// plan as the land leaves it ("cut" 1: its tiles and blocks behind the ground left out) or whole.
void BM_far_sky_cover(benchmark::State& state) {
    const Scene s =
        scene_at(float(state.range(0)) * 0.01f, uint32_t(state.range(1)), uint32_t(state.range(2)));
    gpu::FarPassPlan plan = s.plan;
    if (state.range(3) != 0) gpu::hide_far_behind_land(plan, far_ring(), s.eye, s.view, s.land);
    const gpu::FarCover cover{0, 0, kCover};
    size_t bins = 0;
    for (auto _ : state) {
        const gpu::FarSkyCover c = gpu::far_sky_cover(plan, far_ring(), s.eye, 0.0f, cover);
        bins = size_t(
            std::count_if(c.slopes.begin(), c.slopes.end(), [](float v) { return v > gpu::far_no_top; }));
        benchmark::DoNotOptimize(bins);
    }
    state.counters["bins"] = double(bins);
}
BENCHMARK(BM_far_sky_cover)
    ->ArgNames({"yaw_centiradians", "w", "h", "cut"})
    ->Args({80, 640, 384, 0})
    ->Args({0, 640, 384, 1})
    ->Args({80, 640, 384, 1})
    ->Args({240, 640, 384, 1})
    ->Unit(benchmark::kMicrosecond);

// The sky's scissors over the land depth, with the far land's cover ("far" 1) and without: the
// blocks left to the sky, to tell a faster cut from a different one.
void BM_sky_scissors(benchmark::State& state) {
    const Scene s =
        scene_at(float(state.range(0)) * 0.01f, uint32_t(state.range(1)), uint32_t(state.range(2)));
    const gpu::FarSkyCover c = gpu::far_sky_cover(s.plan, far_ring(), s.eye, 0.0f, {0, 0, kCover});
    const gpu::FarSkyCover* far = state.range(3) != 0 ? &c : nullptr;
    uint64_t area = 0;
    for (auto _ : state) {
        const std::vector<VkRect2D> scissors = gpu::sky_scissors(s.land, s.land.width, s.land.height, far);
        area = 0;
        for (const VkRect2D& r : scissors)
            area += uint64_t(r.extent.width) * r.extent.height;
        benchmark::DoNotOptimize(area);
    }
    state.counters["blocks"] = double(area / (gpu::kSkyBlock * gpu::kSkyBlock));
}
BENCHMARK(BM_sky_scissors)
    ->ArgNames({"yaw_centiradians", "w", "h", "far"})
    ->Args({80, 640, 384, 0})
    ->Args({80, 640, 384, 1})
    ->Args({80, 1280, 720, 0})
    ->Args({80, 1280, 720, 1})
    ->Unit(benchmark::kMicrosecond);

// The far ring with each block's ground kept by parts too (args: 1) or by blocks alone (0), the
// parts at the rolling heights of their centres and the block at the lowest of them.
const gpu::FarSwap& far_ring_by_parts(bool parts) {
    static const std::array<gpu::FarSwap, 2> swaps = [] {
        std::array<gpu::FarSwap, 2> out{far_ring(), far_ring()};
        for (gpu::FarSwap& swap : out)
            for (auto& [key, tile] : swap.resident) {
                gpu::FarTileBlocks& b = tile.blocks;
                constexpr size_t split = gpu::far_ground_split;
                const float side = 8.0f / float(split);
                for (size_t k = 0; k < gpu::far_block_count; ++k) {
                    const float bx = float(key.x) * 64.0f + 8.0f * float(k % 8);
                    const float bz = float(key.z) * 64.0f + 8.0f * float(k / 8);
                    float lowest = std::numeric_limits<float>::infinity();
                    for (size_t p = 0; p < split * split; ++p) {
                        const float h =
                            std::max(kSea, bench::rolling_height(bx + side * (float(p % split) + 0.5f),
                                                                 bz + side * (float(p / split) + 0.5f)));
                        b.part_ground[k][p] = h;
                        lowest = std::min(lowest, h);
                    }
                    b.ground[k] = lowest;
                }
            }
        out[0] = [&] {
            gpu::FarSwap blocks = out[1];
            for (auto& [key, tile] : blocks.resident)
                tile.blocks.part_ground = gpu::far_no_part_ground();
            return blocks;
        }();
        return out;
    }();
    return swaps[parts ? 1 : 0];
}

// The ring with its blocks' quads kept by quarters too: each block of a group holds a quad a
// quarter, the tops at the rolling heights of the quarters' centres, the walls 4 below them and
// the water at the sea over the quarters under it.
const gpu::FarSwap& far_ring_by_quarters() {
    static const gpu::FarSwap swap = [] {
        gpu::FarSwap out = far_ring_by_parts(true);
        for (auto& [key, tile] : out.resident) {
            gpu::FarTileBlocks& b = tile.blocks;
            b.quarters.resize(7 * gpu::far_block_count);
            const float x0 = float(key.x) * 64.0f, z0 = float(key.z) * 64.0f;
            for (size_t g = 0; g < 7; ++g) {
                uint32_t at = 0;
                for (size_t k = 0; k < gpu::far_block_count; ++k) {
                    b.starts[g][k] = at;
                    gpu::Box3 block = gpu::empty_box();
                    for (size_t p = 0; p < gpu::far_block_parts; ++p) {
                        if (p > 0) gpu::far_quarters(b, g, k).starts[p - 1] = uint16_t(at - b.starts[g][k]);
                        if (p == gpu::far_tree_part) continue;  // no trees
                        const float qx = 8.0f * float(k % 8) + 4.0f * float(p % 2);
                        const float qz = 8.0f * float(k / 8) + 4.0f * float(p / 2);
                        const float top = bench::rolling_height(x0 + qx + 2.0, z0 + qz + 2.0);
                        float lo = g == 3 || g == 2 ? top : top - 4.0f, hi = top;
                        if (g == gpu::far_water_group) {
                            if (top >= kSea) continue;
                            lo = hi = kSea;
                        }
                        gpu::far_quarters(b, g, k).boxes[p] = {
                            {int16_t(qx), int16_t(lo), int16_t(qz)},
                            {int16_t(qx + 4.0f), int16_t(hi), int16_t(qz + 4.0f)}};
                        gpu::widen(block, x0 + qx, lo, z0 + qz);
                        gpu::widen(block, x0 + qx + 4.0f, hi, z0 + qz + 4.0f);
                        at += 6;
                    }
                    b.boxes[g][k] = block;
                }
                b.starts[g][gpu::far_block_count] = at;
            }
        }
        return out;
    }();
    return swap;
}

size_t hidden_quarters(const gpu::FarPassPlan& plan) {
    size_t n = 0;
    for (const auto& [key, masks] : plan.hidden_parts)
        for (const gpu::FarPartMask& m : masks)
            for (const uint64_t w : m)
                n += size_t(std::popcount(w));
    return n;
}

// The runs the plan's tiles are drawn in (faces and water), blocks and quarters left out.
size_t plan_runs(const gpu::FarPassPlan& plan, const gpu::FarSwap& swap, const Scene& s) {
    size_t runs = 0;
    for (const world::FarVoxelKey& key : plan.plain) {
        const gpu::FarTileBlocks& blocks = swap.resident.at(key).blocks;
        gpu::FarBlockView view = s.view;
        const auto hidden = plan.hidden_blocks.find(key);
        view.hidden = hidden == plan.hidden_blocks.end() ? nullptr : &hidden->second;
        const auto parts = plan.hidden_parts.find(key);
        std::array<std::array<bool, gpu::far_block_count>, 7> shows{};
        for (size_t g = 0; g < 7; ++g)
            for (size_t k = 0; k < gpu::far_block_count; ++k)
                shows[g][k] = gpu::far_block_shows(blocks, g, k, s.eye, view);
        runs += gpu::far_block_draws(blocks, 0, 5, shows,
                                     parts == plan.hidden_parts.end() ? nullptr : &parts->second)
                    .size();
        runs += gpu::far_block_draws(blocks, 6, 6, shows,
                                     parts == plan.hidden_parts.end() ? nullptr : &parts->second)
                    .size();
    }
    return runs;
}

// The quartered ring behind the land, as BM_far_blocks_behind_land: "quarters" counts the
// quarters left out of the blocks that show, "runs" the draws the tiles take.
void BM_far_quarters_behind_land(benchmark::State& state) {
    const Scene s =
        scene_at(float(state.range(0)) * 0.01f, uint32_t(state.range(1)), uint32_t(state.range(2)));
    const gpu::FarSwap& swap = far_ring_by_quarters();
    gpu::FarPassPlan plan;
    for (auto _ : state) {
        plan = s.plan;
        gpu::hide_far_behind_land(plan, swap, s.eye, s.view, s.land);
        benchmark::DoNotOptimize(plan.hidden_blocks.size());
    }
    state.counters["tiles_left"] = double(plan.plain.size());
    state.counters["hidden"] = double(hidden_bits(plan));
    state.counters["quarters"] = double(hidden_quarters(plan));
    state.counters["runs"] = double(plan_runs(plan, swap, s));
    state.counters["runs_by_blocks"] = double(plan_runs(
        [&] {
            gpu::FarPassPlan blocks = plan;
            blocks.hidden_parts.clear();
            return blocks;
        }(),
        swap, s));
}
BENCHMARK(BM_far_quarters_behind_land)->Apply(bench::rolling_views)->Unit(benchmark::kMicrosecond);

// The blocks hidden behind nearer blocks, as a moving view judges them every frame: "squares"
// counts the ground squares the tiles hide with, "hidden" the blocks left out; "parts" 2 keeps
// the quads by quarters too, "quarters" counting those left out of the blocks that show.
void BM_far_blocks_behind_blocks(benchmark::State& state) {
    const Scene s = scene_at(float(state.range(0)) * 0.01f, kWidth, kHeight);
    const gpu::FarSwap& swap =
        state.range(1) == 2 ? far_ring_by_quarters() : far_ring_by_parts(state.range(1) != 0);
    const gpu::FarCover cover{0, 0, kCover};
    gpu::FarPassPlan plan;
    for (auto _ : state) {
        plan = s.plan;
        gpu::hide_blocks_behind_blocks(plan, swap, s.eye, 0.0f, s.view.frustum, {}, cover);
        benchmark::DoNotOptimize(plan.hidden_blocks.size());
    }
    std::vector<gpu::FarGroundSquare> squares;
    for (const world::FarVoxelKey& key : s.plan.plain)
        gpu::block_ground_squares(swap.resident.at(key).blocks, key, s.eye, 0.0f, s.view.frustum, cover,
                                  squares);
    state.counters["squares"] = double(squares.size());
    state.counters["hidden"] = double(hidden_bits(plan));
    state.counters["quarters"] = double(hidden_quarters(plan));
    state.counters["runs"] = double(plan_runs(plan, swap, s));
}
BENCHMARK(BM_far_blocks_behind_blocks)
    ->ArgNames({"yaw_centiradians", "parts"})
    ->ArgsProduct({{0, 80, 240}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
