// One game tick with the world around the player loaded: the player walks a small circle at the
// spawn point, so every tick moves the body, tests its box and reads loaded blocks. Whatever hurts
// the player over the run (beasts, cold water, drowning) is healed after each tick, so every timed
// tick is a living player's: "lowest_health" is the least health a tick left, "fallen" counts the
// ticks that ended with the player down (0 when the figure is right).
#include <benchmark/benchmark.h>

#include <algorithm>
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
    const float full = game.avatar.health;
    float lowest = full;
    int64_t fallen = 0;
    for (auto _ : state) {
        mf::game::FrameInput input;
        input.move = {0.0f, 1.0f};
        input.look = {20.0f, 0.0f};
        mf::game::game_tick(game, *world, input);
        game.sounds.clear();
        game.chat.clear();
        lowest = std::min(lowest, game.avatar.health);
        if (game.avatar.fallen) ++fallen;
        game.avatar.health = full;
        game.avatar.breath = 10.0f;
    }
    state.counters["lowest_health"] = lowest;
    state.counters["fallen"] = static_cast<double>(fallen);
}

BENCHMARK(BM_GameTick)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
