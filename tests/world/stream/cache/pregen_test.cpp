#include "world/stream/cache/pregen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "base/hash.h"
#include "base/panic.h"
#include "base/switches.h"
#include "world/stream/world.h"

namespace mf::world {
namespace {

using mf::base::ScopedSwitch;
using mf::base::Switch;
using std::chrono::milliseconds;

struct RanChunk {
    uint64_t seed;
    ForestGenerator forest;
    int32_t cx;
    int32_t cz;
    bool operator==(const RanChunk&) const = default;
};

// A pool whose chunk jobs only record themselves; the test runs them with run_next.
struct RecordingPool {
    std::vector<RanChunk> ran;
    PregenPool pool{4, [this](uint64_t seed, ForestGenerator forest, int32_t cx, int32_t cz) {
                        ran.push_back({seed, forest, cx, cz});
                    }};

    std::size_t run_all(unsigned worker = 0) {
        std::size_t n = 0;
        while (pool.run_next(worker, milliseconds(0)))
            ++n;
        return n;
    }
};

TEST(Pregen, ThreadCountAndShare) {
    const std::pair<unsigned, unsigned> counts[] = {{0, 1},   {1, 1},   {2, 1},  {3, 2},
                                                    {13, 12}, {16, 12}, {64, 12}};
    for (auto [processors, threads] : counts)
        EXPECT_EQ(pregen_thread_count(processors), threads) << processors;

    const std::tuple<float, unsigned, unsigned> shares[] = {
        {0.34f, 8, 3},  {0.34f, 1, 1},  {0.34f, 2, 1}, {0.34f, 12, 4},        {0.0f, 12, 1},
        {-1.0f, 12, 1}, {2.0f, 12, 12}, {1.0f, 5, 5},  {std::nanf(""), 6, 1}, {0.25f, 2, 1},
    };
    for (auto [share, threads, active] : shares)
        EXPECT_EQ(pregen_active_for_share(share, threads), active) << share << " of " << threads;

    EXPECT_EQ(pregen_creation_key(1234), base::fnv1a64("create-1234"));
    EXPECT_EQ(kStreamPregenKey, 0x121a19da0e2b9b8eull);
}

TEST(Pregen, NearestFirstEachChunkOnceAndProgress) {
    RecordingPool p;
    const uint64_t a = 11, b = 12;
    p.pool.request_chunks(7, ForestGenerator::Models, {{3, 0}, {0, 0}, {0, 1}, {-1, 0}}, {0, 0}, a);
    // Already handed out under another key: only (5, 5) is new.
    p.pool.request_chunks(7, ForestGenerator::Models, {{0, 0}, {5, 5}}, {0, 0}, b);
    EXPECT_EQ(p.pool.progress(a), (PregenProgress{0, 4}));
    EXPECT_EQ(p.pool.progress(b), (PregenProgress{0, 1}));
    EXPECT_EQ(p.pool.progress(99), (PregenProgress{0, 0}));

    EXPECT_EQ(p.run_all(), 5u);
    // By distance from the centre, then request order.
    const std::vector<RanChunk> order{{7, ForestGenerator::Models, 0, 0},
                                      {7, ForestGenerator::Models, 0, 1},
                                      {7, ForestGenerator::Models, -1, 0},
                                      {7, ForestGenerator::Models, 3, 0},
                                      {7, ForestGenerator::Models, 5, 5}};
    EXPECT_EQ(p.ran, order);
    EXPECT_EQ(p.pool.progress(a), (PregenProgress{4, 4}));
    EXPECT_EQ(p.pool.progress(b), (PregenProgress{1, 1}));

    // Another forest option writes another cache folder: the same chunk is queued again.
    p.pool.request_chunks(7, ForestGenerator::Legacy, {{0, 0}}, {0, 0}, a);
    p.pool.request_chunks(7, ForestGenerator::Models, {{0, 0}}, {0, 0}, a);
    EXPECT_EQ(p.pool.progress(a), (PregenProgress{4, 5}));
}

TEST(Pregen, CancelGivesZeroAndFreesTheChunks) {
    RecordingPool p;
    const uint64_t key = pregen_creation_key(5);
    const std::vector<ChunkKey> disc{{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    p.pool.request_chunks(5, ForestGenerator::Models, disc, {0, 0}, key);
    ASSERT_TRUE(p.pool.run_next(0, milliseconds(0)));
    EXPECT_EQ(p.pool.progress(key), (PregenProgress{1, 5}));

    p.pool.cancel(key);
    EXPECT_EQ(p.pool.progress(key), (PregenProgress{0, 0}));
    EXPECT_EQ(p.pool.queue_len(), 0u);
    EXPECT_EQ(p.run_all(), 0u);

    // A retried world creation queues its disc again and its progress reaches the queue.
    p.pool.request_chunks(5, ForestGenerator::Models, disc, {0, 0}, key);
    EXPECT_EQ(p.pool.progress(key), (PregenProgress{0, 5}));
    EXPECT_EQ(p.run_all(), 5u);
    EXPECT_EQ(p.pool.progress(key), (PregenProgress{5, 5}));
    EXPECT_EQ(p.ran.size(), 6u);

    // Cancelling one key leaves another key's work alone.
    p.pool.request_chunks(5, ForestGenerator::Models, {{9, 9}}, {0, 0}, key);
    p.pool.request_chunks(5, ForestGenerator::Models, {{8, 8}}, {0, 0}, kStreamPregenKey);
    p.pool.cancel(key);
    EXPECT_EQ(p.run_all(), 1u);
    EXPECT_EQ(p.ran.back().cx, 8);
    EXPECT_EQ(p.pool.progress(kStreamPregenKey), (PregenProgress{1, 1}));
}

TEST(Pregen, FailedAndCancelledRunningJobs) {
    RecordingPool p;
    const uint64_t key = 77;
    p.pool.push_job(key, 0, [] { mf::panic("generation failed"); });
    p.pool.push_job(key, 1, [] { throw 3; });
    uint64_t running_inside = 0;
    p.pool.push_job(key, 2, [&] { running_inside = p.pool.running(); });
    EXPECT_EQ(p.run_all(), 3u);
    EXPECT_EQ(running_inside, 1u);
    EXPECT_EQ(p.pool.running(), 0u) << "failed jobs are no longer running";
    // Faults count as finished so that the progress reaches the queue.
    EXPECT_EQ(p.pool.progress(key), (PregenProgress{3, 3}));

    // A job that is cancelled while it runs is not counted in the new generation.
    p.pool.push_job(key, 0, [&] { p.pool.cancel(key); });
    EXPECT_EQ(p.run_all(), 1u);
    EXPECT_EQ(p.pool.progress(key), (PregenProgress{0, 0}));
}

TEST(Pregen, OnlyActiveWorkersTakeJobs) {
    RecordingPool p;
    EXPECT_EQ(p.pool.active(), 4u);
    p.pool.set_share(0.0f);
    EXPECT_EQ(p.pool.active(), 1u);
    p.pool.push_job(1, 0, [] {});
    EXPECT_FALSE(p.pool.run_next(1, milliseconds(0)));
    EXPECT_FALSE(p.pool.run_next(3, milliseconds(0)));
    EXPECT_TRUE(p.pool.run_next(0, milliseconds(0)));

    p.pool.set_share(0.5f);
    EXPECT_EQ(p.pool.active(), 2u);
    p.pool.push_job(1, 0, [] {});
    EXPECT_TRUE(p.pool.run_next(1, milliseconds(0)));
    p.pool.open_all();
    EXPECT_EQ(p.pool.active(), 4u);
}

TEST(Pregen, AClosedPoolTakesNoJobAndWaitsForTheOneUnderWay) {
    RecordingPool p;
    std::atomic<bool> inside{false}, release{false};
    p.pool.push_job(1, 0, [&] {
        inside = true;
        while (!release)
            std::this_thread::yield();
    });
    p.pool.push_job(1, 1, [] {});
    std::thread worker([&] { p.pool.run_next(0, milliseconds(1000)); });
    while (!inside)
        std::this_thread::yield();
    // The job under way holds the close back until its end.
    EXPECT_FALSE(p.pool.close(milliseconds(20)));
    release = true;
    EXPECT_TRUE(p.pool.close(milliseconds(5000)));
    worker.join();
    EXPECT_EQ(p.pool.running(), 0u);
    // The queued job stays queued: no worker takes it after the close.
    EXPECT_FALSE(p.pool.run_next(0, milliseconds(0)));
    EXPECT_EQ(p.pool.queue_len(), 1u);
}

// ---- Look-ahead ----

std::vector<ChunkKey> disc_around(ChunkKey c, int32_t reach) {
    std::vector<ChunkKey> out;
    for (int32_t dz = -reach; dz <= reach; ++dz)
        for (int32_t dx = -reach; dx <= reach; ++dx)
            if (dx * dx + dz * dz <= reach * (reach + 1)) out.push_back({c.cx + dx, c.cz + dz});
    return out;
}

TEST(PregenLookAhead, DiscsMinusWantedSortedOnce) {
    const absl::flat_hash_set<ChunkKey> none;
    // At rest every point is the focus: one disc of radius R + 1 = 13 holds 577 chunks.
    EXPECT_EQ(look_ahead_chunks(12, 100.0f, -30.0f, 0.0f, 0.0f, {4, -2}, none).size(), 577u);

    // At 400 blocks per second the 8 s and 12 s points are both capped 3000 blocks ahead.
    const float x = 12.0f, z = 12.0f;
    const ChunkKey focus{0, 0};
    const auto chunks = look_ahead_chunks(2, x, z, 400.0f, 0.0f, focus, none);
    std::set<ChunkKey> expected;
    for (float ahead : {600.0f, 1200.0f, 2000.0f, 3000.0f})
        for (const auto& k : disc_around(chunk_key_of(static_cast<int32_t>(x + ahead), 12), 3))
            expected.insert(k);
    EXPECT_EQ(std::set<ChunkKey>(chunks.begin(), chunks.end()), expected);
    EXPECT_EQ(chunks.size(), expected.size());
    auto d2 = [](const ChunkKey& k) { return int64_t{k.cx} * k.cx + int64_t{k.cz} * k.cz; };
    for (std::size_t i = 1; i < chunks.size(); ++i)
        EXPECT_LT(std::tuple(d2(chunks[i - 1]), chunks[i - 1].cx, chunks[i - 1].cz),
                  std::tuple(d2(chunks[i]), chunks[i].cx, chunks[i].cz));

    // Chunks the world workers will build anyway are left out.
    absl::flat_hash_set<ChunkKey> wanted(chunks.begin(), chunks.begin() + 10);
    const auto rest = look_ahead_chunks(2, x, z, 400.0f, 0.0f, focus, wanted);
    EXPECT_EQ(rest.size(), chunks.size() - 10);
    EXPECT_EQ(rest.front(), chunks[10]);
}

TEST(PregenLookAhead, SpeedAndCacheGateTheAllowance) {
    // Every look-ahead chunk counts as wanted, so nothing is queued: only the allowance moves.
    absl::flat_hash_set<ChunkKey> wanted;
    for (int32_t cz = -10; cz <= 10; ++cz)
        for (int32_t cx = -10; cx <= 20; ++cx)
            wanted.insert({cx, cz});
    PregenPool& pool = pregen_pool();
    const unsigned playing = pregen_active_for_share(kPlayingPregenShare, pool.threads());
    const auto dir = std::filesystem::temp_directory_path() / ("mf-pregen-gate-" + std::to_string(getpid()));
    {
        ScopedSwitch cache(Switch::ChunkCache, dir.string());
        pool.open_all();
        pregen_look_ahead(3, ForestGenerator::Models, 1, 0.0f, 0.0f, 11.9f, 0.0f, {0, 0}, wanted);
        EXPECT_EQ(pool.active(), pool.threads());
        pregen_look_ahead(3, ForestGenerator::Models, 1, 0.0f, 0.0f, 12.0f, 0.0f, {0, 0}, wanted);
        EXPECT_EQ(pool.active(), playing);
    }
    {
        ScopedSwitch no_cache(Switch::ChunkCache, "");
        pool.open_all();
        pregen_look_ahead(3, ForestGenerator::Models, 1, 0.0f, 0.0f, 0.0f, 50.0f, {0, 0}, wanted);
        EXPECT_EQ(pool.active(), pool.threads());
    }
    EXPECT_EQ(pregen_progress(kStreamPregenKey), (PregenProgress{0, 0}));
    set_pregen_share(kPlayingPregenShare);
}

TEST(PregenLookAhead, RiverPointsStartAtTheFocus) {
    const auto points = river_prefetch_points(10.0f, -4.0f, 8.0f, -2.0f);
    const std::array<std::pair<float, float>, 4> expected{
        {{10.0f, -4.0f}, {30.0f, -9.0f}, {58.0f, -16.0f}, {106.0f, -28.0f}}};
    EXPECT_EQ(points, expected);
}

// ---- The process-wide pool with the real chunk cache ----

TEST(PregenProcessPool, WorldCreationOpensEveryWorker) {
    ScopedSwitch no_cache(Switch::ChunkCache, "");
    ScopedSwitch no_far_cache(Switch::FarCache, "");
    set_pregen_share(0.0f);
    const uint64_t key = pregen_new_world(424242, ForestGenerator::Models, 100.5f, -3000.0f);
    EXPECT_EQ(key, pregen_creation_key(424242));
    EXPECT_EQ(pregen_pool().active(), pregen_pool().threads());
    // Without the caches no chunk and no far tile is queued.
    EXPECT_EQ(pregen_progress(key).queued, 0u);
    set_pregen_share(kPlayingPregenShare);
}

TEST(PregenProcessPool, ProgressReachesItsQueueAndCancelGivesZero) {
    const auto dir = std::filesystem::temp_directory_path() / ("mf-pregen-cache-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    const uint64_t key = 0x5EED'0001;
    const uint64_t seed = 0xC0FFEE;
    {
        ScopedSwitch no_cache(Switch::ChunkCache, "");
        request_pregen(seed, ForestGenerator::Models, {{0, 0}}, 0, 0, key);
        EXPECT_EQ(pregen_progress(key), (PregenProgress{0, 0}));
    }
    ScopedSwitch cache(Switch::ChunkCache, dir.string());
    set_pregen_share(1.0f);
    request_pregen(seed, ForestGenerator::Models, {{0, 0}, {1, 0}, {0, -1}}, 0, 0, key);
    EXPECT_EQ(pregen_progress(key).queued, 3u);
    // The pool's threads work in the background; the bound only keeps a stuck pool from
    // hanging the test.
    for (int i = 0; i < 600'000 && pregen_progress(key).done < 3; ++i)
        std::this_thread::sleep_for(milliseconds(1));
    EXPECT_EQ(pregen_progress(key), (PregenProgress{3, 3}));
    EXPECT_TRUE(std::filesystem::exists(dir));

    cancel_pregen(key);
    EXPECT_EQ(pregen_progress(key), (PregenProgress{0, 0}));
    set_pregen_share(kPlayingPregenShare);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace mf::world
