// The largest blast: 50,000 kJ (the blast command's cap; radius 12) at the centre of a solid stone
// cube of 31 blocks a side, built high in the sky of a generated world. "Blast" times the blast
// itself (breaking, burst, rubble, the recording of the broken cells); "FollowingTicks" times the
// destruction steps of the 60 ticks after it (support scan in slices, collapse, rubble, dust), one
// iteration per tick, and reports the slowest of them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "game/destruction/blast.h"
#include "game/destruction/destruction.h"
#include "game/records/tick_step.h"
#include "world/stream/world.h"

namespace {

constexpr int32_t kX = 4800, kY = 400, kZ = 4800, kHalf = 15;
// The blast command's cap, 50,000 kJ (radius 8.8; in stone it pays for 833 blocks), and a blast of
// the largest radius, 12, strong enough to clear the whole sphere.
constexpr float kCommandCap = 50'000.0f * 1000.0f;
constexpr float kLargest = 1e9f;

mf::world::World stone_cube() {
    using namespace mf::world;
    World w = World::create(7001, ForestGenerator::Models, WorldKind::Biomes, 1, 1);
    for (int32_t x = -kHalf; x <= kHalf; ++x)
        for (int32_t y = -kHalf; y <= kHalf; ++y)
            for (int32_t z = -kHalf; z <= kHalf; ++z)
                put_block(w, {kX + x, kY + y, kZ + z}, Block::Stone, 0);
    return w;
}

const glm::vec3 kCentre{kX + 0.5f, kY + 0.5f, kZ + 0.5f};

void Blast(benchmark::State& state) {
    uint64_t broken = 0;
    for (auto _ : state) {
        mf::world::World w = stone_cube();
        mf::game::DestructionState s;
        const auto start = std::chrono::steady_clock::now();
        broken = mf::game::explode_blocks(s, w, kCentre, static_cast<float>(state.range(0)), true).broken;
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(s);
    }
    state.counters["broken"] = static_cast<double>(broken);
}
BENCHMARK(Blast)
    ->Arg(static_cast<int64_t>(kCommandCap))
    ->Arg(static_cast<int64_t>(kLargest))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();

void FollowingTicks(benchmark::State& state) {
    mf::world::World w = stone_cube();
    mf::game::DestructionState s;
    mf::game::explode_blocks(s, w, kCentre, static_cast<float>(state.range(0)), true);
    double slowest = 0.0;
    int ticks = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        mf::game::advance_destruction(s, w, mf::game::kTick);
        slowest = std::max(
            slowest,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // The tick's drain empties these lists; the bench has no game to drain into.
        s.sounds.clear();
        s.cleared.clear();
        s.drops.clear();
        s.crush_zones.clear();
        ++ticks;
    }
    state.counters["slowest_ms"] = slowest;
    state.counters["rubble"] = static_cast<double>(s.rubble.size());
}
BENCHMARK(FollowingTicks)
    ->Arg(static_cast<int64_t>(kCommandCap))
    ->Arg(static_cast<int64_t>(kLargest))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

}  // namespace

BENCHMARK_MAIN();
