#include "world/stream/streaming/workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "base/panic.h"
#include "world/stream/no_chunk_cache.h"
#include "world/stream/streaming/readiness.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::world {
namespace {

using namespace std::chrono_literals;

using WorkersTest = NoChunkCacheTest;

Chunk workers_empty_chunk(uint64_t, ForestGenerator, int32_t cx, int32_t cz) {
    return Chunk(ChunkKey{cx, cz});
}

// A build that fails on every chunk of column 13.
BuiltChunk workers_fragile_build(uint64_t, int32_t cx, int32_t cz, const Chunk&) {
    if (cx == 13) mf::panic("no mesh for this chunk");
    BuiltChunk b;
    b.cx = cx;
    b.cz = cz;
    return b;
}

TEST_F(WorkersTest, AFailedBuildIsAnsweredAsSkippedAndTheWorkerGoesOn) {
    auto jobs = base::unbounded<WorldJob>();
    auto results = base::unbounded<WorldJobResult>();
    auto shared = std::make_shared<SharedReceiver<WorldJob>>();
    shared->rx = std::move(jobs.rx);
    auto focus = std::make_shared<SharedFocus>();
    auto worker = spawn_named("morrowfen-world-0", [shared, tx = results.tx, focus]() mutable {
        world_job_queue_worker(shared, std::move(tx), focus, 1, ForestGenerator::Models,
                               ChunkMaker{&workers_empty_chunk, &workers_fragile_build});
    });
    ASSERT_TRUE(worker.has_value());
    results.tx = base::Sender<WorldJobResult>();
    for (const ChunkKey key : {ChunkKey{13, 0}, ChunkKey{12, 0}, ChunkKey{13, 1}}) {
        WorldJob job;
        job.key = key;
        ASSERT_TRUE(jobs.tx.send(std::move(job)).has_value());
    }
    jobs.tx = base::Sender<WorldJob>();

    std::vector<std::string> answers;
    while (auto r = results.rx.recv_timeout(30s)) {
        if (const auto* key = std::get_if<ChunkKey>(&*r))
            answers.push_back("skipped " + std::to_string(key->cx));
        else
            answers.push_back("built " + std::to_string(std::get<ChunkBuild>(*r).built.cx));
    }
    EXPECT_EQ(answers, (std::vector<std::string>{"skipped 13", "built 12", "skipped 13"}));
    EXPECT_TRUE(worker->join().has_value());
}

TEST_F(WorkersTest, AFailedRemeshIsAnsweredAsSkipped) {
    auto jobs = base::unbounded<RemeshJob>();
    auto results = base::unbounded<ChunkBuild>();
    auto failures = base::unbounded<WorldJobResult>();
    auto shared = std::make_shared<SharedReceiver<RemeshJob>>();
    shared->rx = std::move(jobs.rx);
    auto worker =
        spawn_named("morrowfen-remesh-0", [shared, tx = results.tx, failed = failures.tx]() mutable {
            remesh_worker(shared, std::move(tx), std::move(failed), 1,
                          ChunkMaker{&workers_empty_chunk, &workers_fragile_build});
        });
    ASSERT_TRUE(worker.has_value());
    results.tx = base::Sender<ChunkBuild>();
    failures.tx = base::Sender<WorldJobResult>();
    for (const ChunkKey key : {ChunkKey{13, 4}, ChunkKey{12, 4}}) {
        WorldJob job;
        job.key = key;
        ASSERT_TRUE(jobs.tx.send(RemeshJob{std::move(job), Chunk(key)}).has_value());
    }
    jobs.tx = base::Sender<RemeshJob>();
    EXPECT_TRUE(worker->join().has_value());

    auto failed = failures.rx.try_recv();
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(std::get<ChunkKey>(*failed), (ChunkKey{13, 4}));
    EXPECT_FALSE(failures.rx.try_recv().has_value());
    auto built = results.rx.try_recv();
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ(built->built.cx, 12);
    EXPECT_FALSE(results.rx.try_recv().has_value());
}

TEST(WaterChecks, ListsWaterBesideAnOpening) {
    Chunk chunk(ChunkKey{0, 0});
    // Fill a stone box around the tested cells, and one stone level far below it over sections
    // never written (y -28 .. -13), then carve.
    for (int32_t y = -12; y <= 12; y = y == -12 ? 0 : y + 1)
        for (int32_t z = -1; z <= 24; ++z)
            for (int32_t x = -1; x <= 24; ++x)
                chunk.set_block({x, y, z}, Block::Stone);
    struct Case {
        BlockPos water;
        std::optional<BlockPos> open;
        Block open_block;
        uint8_t open_aux;
        bool listed;
    };
    const Case cases[] = {
        {{2, 10, 2}, std::nullopt, Block::Air, 0, false},      // walled in
        {{5, 10, 5}, BlockPos{5, 9, 5}, Block::Air, 0, true},  // air below
        {{8, 10, 8}, BlockPos{9, 10, 8}, Block::WheatGreen, 0, true},
        {{11, 10, 11}, BlockPos{11, 10, 12}, Block::Water, 0xF3, true},  // flowing water beside
        {{14, 10, 14}, BlockPos{14, 10, 15}, Block::Water, 0, false},    // still water beside
        {{17, 10, 17}, BlockPos{17, 11, 17}, Block::Air, 0, false},      // air above only
        {{20, 10, 20}, BlockPos{20, 10, 19}, Block::Lava, 0, false},
        {{3, 10, 20}, BlockPos{2, 10, 20}, Block::Air, 0, true},          // air on the -x side
        {{20, 10, 3}, BlockPos{20, 10, 2}, Block::WheatSprout, 0, true},  // a crop on the -z side
        {{-1, 10, 3}, BlockPos{-1, 9, 3}, Block::Air, 0, false},          // border column: the neighbour's
        // At the first level of a section the cell below lies in the section under it.
        {{6, 4, 13}, BlockPos{6, 3, 13}, Block::Air, 0, true},
        {{9, 4, 13}, std::nullopt, Block::Air, 0, false},
        {{12, -12, 3}, std::nullopt, Block::Air, 0, true},  // below: a section never written
    };
    for (const auto& c : cases) {
        chunk.set_block(c.water, Block::Water);
        if (c.open) {
            chunk.set_block(*c.open, c.open_block);
            chunk.aux.set(*chunk.cell_index(*c.open), c.open_aux);
        }
    }
    std::vector<BlockPos> expected;
    for (const auto& c : cases)
        if (c.listed) expected.push_back(c.water);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(water_checks(chunk), expected);
}

// Pumps until the disc around (x, z) is ready, moving the fake clock; fails after two minutes
// of wall time so that a stuck stream ends the test instead of hanging it.
StreamResult workers_pump_until_ready(World& w, std::chrono::steady_clock::time_point& t, float x, float z,
                                      std::vector<ChunkKey>* removed = nullptr,
                                      std::size_t* meshed = nullptr) {
    StreamResult last;
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < deadline) {
        t += 16ms;
        last = stream_world(w, x, 60.0f, z);
        if (removed) removed->insert(removed->end(), last.removed.begin(), last.removed.end());
        if (meshed)
            for (const auto& b : last.built)
                *meshed += b.terrain.vertices.empty() ? 0 : 1;
        const auto [ready, total] = chunks_ready_around(w, x, 60.0f, z, w.view_radius());
        if (ready == total && state_of(w).in_flight.empty()) return last;
        std::this_thread::sleep_for(1ms);
    }
    ADD_FAILURE() << "streaming did not settle";
    return last;
}

TEST_F(WorkersTest, RealWorkersStreamAMovingFocus) {
    World w = World::create(3107, ForestGenerator::Models, WorldKind::Islands, 2, 2);
    auto t = std::chrono::steady_clock::time_point{};
    state_of(w).stream_clock = [&t] { return t; };
    const float x = w.spawn_point()[0];
    const float z = w.spawn_point()[2];

    std::size_t meshed = 0;
    workers_pump_until_ready(w, t, x, z, nullptr, &meshed);
    EXPECT_EQ(state_of(w).loaded.size(), 21u);
    EXPECT_GT(meshed, 0u);

    // Three chunks east: the western column of chunks goes, the eastern one comes.
    std::vector<ChunkKey> removed;
    const ChunkKey before = *state_of(w).wanted_key;
    workers_pump_until_ready(w, t, x + 72.0f, z, &removed);
    EXPECT_EQ(state_of(w).wanted_key, (ChunkKey{before.cx + 3, before.cz}));
    EXPECT_TRUE(std::find(removed.begin(), removed.end(), ChunkKey{before.cx - 2, before.cz}) !=
                removed.end());
    EXPECT_FALSE(state_of(w).loaded.contains(ChunkKey{before.cx - 2, before.cz}));
    EXPECT_TRUE(state_of(w).loaded.contains(ChunkKey{before.cx + 5, before.cz}));

    // An edit near the focus is remeshed into the loaded chunk.
    const BlockPos p{base::floor_to<int32_t>(x + 72.0f), 200, base::floor_to<int32_t>(z)};
    ASSERT_TRUE(put_block(w, p, Block::Brick, 0));
    EXPECT_FALSE(state_of(w).remesh_dirty.empty());
    workers_pump_until_ready(w, t, x + 72.0f, z);
    EXPECT_EQ(state_of(w).loaded.at(chunk_key_of(p)).block_at(p), Block::Brick);
    EXPECT_TRUE(state_of(w).remesh_dirty.empty());
}

TEST_F(WorkersTest, DroppingAWorldWithJobsInFlightJoinsEveryWorker) {
    auto world =
        std::make_unique<World>(World::create(3108, ForestGenerator::Models, WorldKind::Islands, 6, 3));
    for (int i = 0; i < 3; ++i)
        stream_world(*world, world->spawn_point()[0], 60.0f, world->spawn_point()[2]);
    ASSERT_FALSE(state_of(*world).in_flight.empty());
    put_block(*world, {0, 200, 0}, Block::Brick, 0);
    state_of(*world).remesh_dirty.insert(ChunkKey{0, 0});

    auto dropped = std::make_shared<std::promise<void>>();
    auto done = dropped->get_future();
    std::thread dropper([w = std::move(world), dropped]() mutable {
        w.reset();
        dropped->set_value();
    });
    if (done.wait_for(120s) != std::future_status::ready) {
        dropper.detach();
        FAIL() << "dropping the world did not join its workers";
    }
    dropper.join();
}

}  // namespace
}  // namespace mf::world
