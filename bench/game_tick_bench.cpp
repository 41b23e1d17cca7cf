// One game tick with the world around the player loaded: the player walks a small circle at the
// spawn point, so every tick moves the body, tests its box and reads loaded blocks. Whatever hurts
// the player over the run (beasts, cold water, drowning) is healed after each tick, so every timed
// tick is a living player's: "lowest_health" is the least health a tick left, "fallen" counts the
// ticks that ended with the player down (0 when the figure is right).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "game/avatar/travel/placement.h"
#include "game/creatures/living/creature.h"
#include "game/effects/falling_leaves.h"
#include "game/game.h"
#include "game/new_game.h"
#include "game/tick.h"
#include "world/stream/feeds/tree_feed.h"
#include "world/stream/streaming/readiness.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"

namespace {

constexpr uint64_t kIslandsSeed = 20260101;
constexpr int32_t kRadius = 5;

// A new game on the Islands seed with every chunk within the radius of the spawn loaded.
struct LoadedGame {
    std::unique_ptr<mf::world::World> world;
    mf::game::Game game;
};

LoadedGame load_game() {
    auto world = std::make_unique<mf::world::World>(mf::world::World::create(
        kIslandsSeed, mf::world::ForestGenerator::Models, mf::world::WorldKind::Islands, kRadius, 4));
    mf::game::Game game = mf::game::new_game(*world, false);
    const glm::vec3 p = game.player.position;
    for (;;) {
        mf::world::stream_world(*world, p.x, p.y, p.z);
        const auto [ready, total] = mf::world::chunks_ready_around(*world, p.x, p.y, p.z, kRadius);
        if (ready == total) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return {std::move(world), std::move(game)};
}

// One tick of the player walking a small circle; the tick's cues and chat lines are dropped.
void walk_tick(mf::game::Game& game, mf::world::World& world) {
    mf::game::FrameInput input;
    input.move = {0.0f, 1.0f};
    input.look = {20.0f, 0.0f};
    mf::game::game_tick(game, world, input);
    game.events.sounds.clear();
    game.events.chat.clear();
}

void BM_GameTick(benchmark::State& state) {
    auto [world, game] = load_game();
    const float full = game.player.health;
    float lowest = full;
    int64_t fallen = 0;
    for (auto _ : state) {
        walk_tick(game, *world);
        lowest = std::min(lowest, game.player.health);
        if (game.avatar.fallen) ++fallen;
        game.player.health = full;
        game.avatar.breath = 10.0f;
    }
    state.counters["lowest_health"] = lowest;
    state.counters["fallen"] = static_cast<double>(fallen);
}

BENCHMARK(BM_GameTick)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same tick with a loaded creature list (no spawning): walkers, birds and fish of many kinds
// within 40 blocks of the player. The difference to 0 creatures, divided by the count, is the
// tick's cost per creature.
void BM_GameTickCreatures(benchmark::State& state) {
    auto [world, game] = load_game();
    const glm::vec3 p = game.player.position;
    game.clock_minutes = 60;  // night: the undead stay
    auto& list = game.creatures.creatures;
    list.clear();
    const int64_t wanted = state.range(0);
    for (uint64_t i = 0; int64_t(list.size()) < wanted && i < 100000; ++i) {
        const uint16_t kind = uint16_t(i % mf::game::kBuiltinSpecies);
        const mf::game::SpeciesRecord& s = mf::game::species_of(kind);
        const float a = float(i) * 2.3999632f, r = 6.0f + float(i % 34);
        const auto spot = mf::game::find_free_cell_near(
            *world, s.half, s.height, int32_t(p.x + std::sin(a) * r), int32_t(p.z + std::cos(a) * r));
        if (!spot) continue;
        list.push_back(mf::game::new_creature((1ull << 62) + i, kind, *spot, a));
    }
    for (auto _ : state) {
        game.creatures.next_spawn_time = 1e30f;
        walk_tick(game, *world);
    }
    state.counters["creatures"] = double(list.size());
}

BENCHMARK(BM_GameTickCreatures)
    ->Arg(0)
    ->Arg(200)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The tick's falling-leaves pass alone (the trees within reach and the block box around the
// player), as the tick runs it once, at the spawn point of the Islands seed and at a spot among
// trees: the loaded tree nearest the spawn. "emitters" is the count the pass kept.
void BM_LeafEmitters(benchmark::State& state) {
    auto [world, game] = load_game();
    {
        // The tree feed arrives after the chunks.
        const glm::vec3 p = game.player.position;
        for (int i = 0; i < 20000; ++i) {
            const mf::world::TreeFeed& trees = mf::world::tree_feed_of(*world);
            if (trees.built && !trees.busy) break;
            mf::world::stream_world(*world, p.x, p.y, p.z);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    if (state.range(0) != 0) {
        const glm::vec3 p = game.player.position;
        float best = 1e30f;
        for (const mf::world::PlacedTree& t : mf::world::tree_feed_of(*world).standing) {
            const float d = (t.x - p.x) * (t.x - p.x) + (t.z - p.z) * (t.z - p.z);
            if (d < best && d < 60.0f * 60.0f) {
                best = d;
                game.player.position = {t.x + 2.0f, t.y, t.z};
            }
        }
    }
    for (auto _ : state) {
        game.hands.leaf_emitters = mf::game::gather_leaf_emitters(game.player.position, *world);
        benchmark::DoNotOptimize(game.hands.leaf_emitters.data());
    }
    state.counters["emitters"] = double(game.hands.leaf_emitters.size());
}

BENCHMARK(BM_LeafEmitters)->ArgName("among_trees")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
