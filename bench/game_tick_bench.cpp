// One game tick with the world around the player loaded: the player walks a small circle at the
// spawn point, so every tick moves the body, tests its box and reads loaded blocks.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

#include "game/game.h"
#include "game/new_game.h"
#include "game/tick.h"
#include "world/stream/readiness.h"
#include "world/stream/streaming.h"
#include "world/stream/world.h"

namespace {

constexpr uint64_t kIslandsSeed = 20260101;
constexpr int32_t kRadius = 5;

void BM_GameTick(benchmark::State& state) {
    auto world = std::make_unique<mf::world::World>(mf::world::World::create(
        kIslandsSeed, mf::world::ForestGenerator::Models, mf::world::WorldKind::Islands, kRadius, 4));
    mf::game::Game game = mf::game::new_game(*world, false);
    const glm::vec3 p = game.avatar.position;
    for (;;) {
        mf::world::stream_world(*world, p.x, p.y, p.z);
        const auto [ready, total] = mf::world::chunks_ready_around(*world, p.x, p.y, p.z, kRadius);
        if (ready == total) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (auto _ : state) {
        mf::game::FrameInput input;
        input.move = {0.0f, 1.0f};
        input.look = {20.0f, 0.0f};
        mf::game::game_tick(game, *world, input);
        game.sounds.clear();
        game.chat.clear();
    }
    state.counters["health"] = game.avatar.health;
}

BENCHMARK(BM_GameTick)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
