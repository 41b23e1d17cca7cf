#include "world/lod/voxel_lod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "world/lod/far_voxel_tiles.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

using namespace std::chrono_literals;

constexpr float kFar = 672.0f;                     // view radius 4
constexpr float kLoaded = (4.0f - 0.17f) * 24.0f;  // 91.92

uint64_t islands_seed() {
    constexpr uint64_t seed = 0x15A4'0000'0047ull;
    register_world_kind(seed, WorldKind::Islands);
    return seed;
}

std::vector<FarVoxelKey> plan_keys(float x, float z, float far_radius = kFar, float loaded = kLoaded) {
    LevelAnchors anchors{};
    std::vector<FarVoxelKey> keys;
    for (const auto& t : plan_far_tiles(x, z, far_radius, loaded, anchors))
        keys.push_back(t.key());
    return keys;
}

// A state whose pool is ours: the test takes the jobs and sends the meshes.
struct FakePool {
    FarVoxelState state;
    base::Sender<FarVoxelMesh> tx;

    explicit FakePool(uint64_t seed) : state(far_voxels_new(seed)) {
        state.queue = std::make_shared<FarVoxelQueue>();
        auto channel = base::unbounded<FarVoxelMesh>();
        tx = channel.tx;
        state.results = std::move(channel.rx);
        (void)take_far_handoff();
    }

    void update(float x, float z, float far_radius = kFar, float loaded = kLoaded,
                const FarEditMap& edits = {}) {
        far_voxel_workers(state, x, 0.0f, z, far_radius, loaded, edits);
    }
    FarVoxelHandoff frame(float x, float z, float far_radius = kFar, float loaded = kLoaded,
                          const FarEditMap& edits = {}) {
        update(x, z, far_radius, loaded, edits);
        auto batch = take_far_handoff();
        EXPECT_TRUE(batch.has_value());
        return batch ? std::move(*batch) : FarVoxelHandoff{};
    }
    std::vector<FarVoxelJob> take_jobs() {
        std::lock_guard lock(state.queue->mutex);
        return std::exchange(state.queue->jobs, {});
    }
    void deliver(const FarVoxelKey& key, bool quick = false, uint32_t tops = 2) {
        FarVoxelMesh m;
        m.key = key;
        m.quick = quick;
        m.quad_counts[0] = tops;
        m.indices.resize(6 * tops);
        m.build_ms = 3.0f;
        (void)tx.send(std::move(m));
    }
    // Answers every queued job with a mesh of its kind.
    std::size_t answer_all() {
        const auto jobs = take_jobs();
        for (const auto& j : jobs)
            deliver(j.key, j.quick);
        return jobs.size();
    }
};

std::set<FarVoxelKey> key_set(const std::vector<FarVoxelKey>& keys) {
    return {keys.begin(), keys.end()};
}

TEST(FarVoxelWorkers, FirstCallQueuesEveryPlannedTile) {
    FakePool pool(islands_seed());
    const FarVoxelHandoff batch = pool.frame(10.0f, 20.0f);
    const auto wanted = plan_keys(10.0f, 20.0f);
    EXPECT_EQ(batch.wanted, wanted);
    EXPECT_EQ(batch.wanted_count, wanted.size());
    EXPECT_TRUE(batch.meshes.empty());
    EXPECT_TRUE(batch.cancelled.empty());
    EXPECT_FALSE(batch.final);
    EXPECT_EQ(batch.generation, pool.state.generation);
    EXPECT_EQ(batch.building_count, wanted.size());
    const auto jobs = pool.take_jobs();
    ASSERT_EQ(jobs.size(), wanted.size());
    LevelAnchors anchors{};
    const auto plan = plan_far_tiles(10.0f, 20.0f, kFar, kLoaded, anchors);
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        EXPECT_EQ(jobs[k].key, plan[k].key());
        EXPECT_EQ(jobs[k].quick, plan[k].inside);  // hidden tiles are built cheaply
        EXPECT_FALSE(jobs[k].urgent);
    }
    // Jobs in flight are not sent twice.
    pool.update(10.0f, 20.0f);
    EXPECT_TRUE(pool.take_jobs().empty());
}

TEST(FarVoxelWorkers, WithdrawalsWaitForTheWholePicture) {
    FakePool pool(islands_seed());
    pool.frame(0.0f, 0.0f);
    const auto at_home = plan_keys(0.0f, 0.0f);
    pool.answer_all();
    FarVoxelHandoff batch = pool.frame(0.0f, 0.0f);
    EXPECT_TRUE(batch.final);
    EXPECT_EQ(batch.meshes.size(), at_home.size());
    EXPECT_EQ(batch.live_count, at_home.size());
    EXPECT_EQ(pool.state.stats.built, at_home.size());
    EXPECT_EQ(pool.state.stats.quads, 2 * at_home.size());
    EXPECT_EQ(pool.state.stats.kinds[0], 2 * at_home.size());
    EXPECT_FLOAT_EQ(pool.state.stats.sample_ms_total, 3.0f * static_cast<float>(at_home.size()));

    // Far away, nothing is withdrawn while any new tile lacks its mesh, however often it moves.
    const auto away = plan_keys(5000.0f, 0.0f);
    for (const float x : {5000.0f, 5010.0f, 5000.0f}) {
        batch = pool.frame(x, 0.0f);
        EXPECT_FALSE(batch.final);
        EXPECT_TRUE(batch.cancelled.empty());
    }
    auto jobs = pool.take_jobs();
    ASSERT_EQ(jobs.size(), away.size());
    // No live tile covers the new area: every job there is an urgent quick one.
    for (const auto& j : jobs) {
        EXPECT_TRUE(j.urgent);
        EXPECT_TRUE(j.quick);
    }
    for (std::size_t k = 0; k + 1 < jobs.size(); ++k)
        pool.deliver(jobs[k].key, true);
    batch = pool.frame(5000.0f, 0.0f);
    EXPECT_FALSE(batch.final);
    EXPECT_TRUE(batch.cancelled.empty());
    EXPECT_EQ(batch.live_count, at_home.size() + away.size() - 1);

    pool.deliver(jobs.back().key, true);
    batch = pool.frame(5000.0f, 0.0f);
    EXPECT_TRUE(batch.final);
    EXPECT_EQ(key_set(batch.cancelled), key_set(at_home));  // the two plans share no tile
    EXPECT_EQ(batch.live_count, away.size());
    EXPECT_EQ(pool.state.stats.lite, away.size());
    // The quick tiles are now rebuilt in full, as ordinary jobs (none of them is hidden).
    jobs = pool.take_jobs();
    EXPECT_EQ(jobs.size(), away.size());
    for (const auto& j : jobs) {
        EXPECT_FALSE(j.quick);
        EXPECT_FALSE(j.urgent);
    }
}

TEST(FarVoxelWorkers, MeshesOfUnwantedKeysAreDropped) {
    FakePool pool(islands_seed());
    pool.frame(0.0f, 0.0f);
    pool.deliver({0, 900, 900});
    const FarVoxelHandoff batch = pool.frame(0.0f, 0.0f);
    EXPECT_TRUE(batch.meshes.empty());
    EXPECT_EQ(pool.state.stats.built, 0u);
    EXPECT_FALSE(pool.state.live.contains(FarVoxelKey{0, 900, 900}));
}

TEST(FarVoxelWorkers, EvictedTilesOfThisStateAreAskedAgain) {
    FakePool pool(islands_seed());
    pool.frame(0.0f, 0.0f);
    pool.answer_all();
    pool.frame(0.0f, 0.0f);
    const FarVoxelKey evicted{0, 1, 1}, other{0, 2, 2};
    ASSERT_TRUE(pool.state.live.contains(evicted));
    report_evicted_far_tiles(pool.state.generation, {evicted});
    report_evicted_far_tiles(pool.state.generation + 1000, {other});
    const FarVoxelHandoff batch = pool.frame(0.0f, 0.0f);
    EXPECT_FALSE(batch.final);
    const auto jobs = pool.take_jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].key, evicted);
    EXPECT_TRUE(pool.state.live.contains(other));
}

TEST(FarVoxelWorkers, BatchesMergeUntilTheRendererTakesThem) {
    FakePool pool(islands_seed());
    pool.frame(0.0f, 0.0f);
    pool.answer_all();
    pool.frame(0.0f, 0.0f);
    const FarVoxelKey k{0, 0, 0};

    // Two calls each with a mesh for k: only the newer one is left.
    report_evicted_far_tiles(pool.state.generation, {k});
    pool.frame(0.0f, 0.0f);
    pool.take_jobs();
    pool.deliver(k, false, 5);
    pool.update(0.0f, 0.0f);
    report_evicted_far_tiles(pool.state.generation, {k});
    pool.update(0.0f, 0.0f);
    pool.take_jobs();
    pool.deliver(k, false, 7);
    pool.update(0.0f, 0.0f);
    FarVoxelHandoff batch = *take_far_handoff();
    ASSERT_EQ(batch.meshes.size(), 1u);
    EXPECT_EQ(batch.meshes[0].quad_counts[0], 7u);

    // A mesh for k, then an empty plan (everything inside the loaded area) withdrawing it: the
    // waiting mesh goes.
    report_evicted_far_tiles(pool.state.generation, {k});
    pool.frame(0.0f, 0.0f);
    pool.take_jobs();
    pool.deliver(k, false, 9);
    pool.update(0.0f, 0.0f);
    pool.update(0.0f, 0.0f, kFar, 100000.0f);
    batch = *take_far_handoff();
    EXPECT_TRUE(batch.meshes.empty());
    EXPECT_TRUE(batch.wanted.empty());
    EXPECT_FALSE(batch.final);  // an empty plan is never final
    EXPECT_TRUE(key_set(batch.cancelled).contains(k));
    EXPECT_TRUE(pool.state.live.empty());

    // Cancelled, then a new mesh for k before the renderer looked: the cancellation goes.
    pool.update(0.0f, 0.0f);
    pool.take_jobs();
    pool.deliver(k);
    pool.update(0.0f, 0.0f);
    pool.update(0.0f, 0.0f, kFar, 100000.0f);
    pool.update(0.0f, 0.0f);
    pool.take_jobs();
    pool.deliver(k);
    pool.update(0.0f, 0.0f);
    batch = *take_far_handoff();
    EXPECT_FALSE(key_set(batch.cancelled).contains(k));
    ASSERT_EQ(batch.meshes.size(), 1u);
    EXPECT_EQ(batch.meshes[0].key, k);
}

TEST(FarVoxelWorkers, EditsFarEnoughAwayRebuildTheTilesAroundThem) {
    FakePool pool(islands_seed());
    pool.frame(0.0f, 0.0f);
    pool.answer_all();
    pool.frame(0.0f, 0.0f);
    FarEditMap edits;
    edits[ChunkKey{1, 1}][BlockPos{36, 70, 36}] = Block::Stone;
    pool.state.edited_chunks.push_back({1, 1});
    // Centre (36, 36) lies 50.9 from the viewer, nearer than 0.9 × 91.92 − 24: it waits.
    pool.frame(0.0f, 0.0f, kFar, kLoaded, edits);
    EXPECT_TRUE(pool.take_jobs().empty());
    EXPECT_TRUE(pool.state.pending_chunks.contains(ChunkKey{1, 1}));
    EXPECT_EQ(pool.state.stats.rebuilds, 0u);
    // With a smaller loaded area it is far enough: the one live tile whose square, grown by 24,
    // holds the centre is rebuilt with the edit.
    pool.frame(0.0f, 0.0f, kFar, 40.0f, edits);
    const auto jobs = pool.take_jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].key, (FarVoxelKey{0, 0, 0}));
    EXPECT_EQ(jobs[0].edits, (std::vector<BlockEdit>{{{36, 70, 36}, Block::Stone}}));
    EXPECT_EQ(pool.state.stats.rebuilds, 1u);
    EXPECT_TRUE(pool.state.pending_chunks.empty());
}

// Whether two tile squares share some area (touching edges do not).
bool mlod_squares_overlap(const FarVoxelKey& a, const FarVoxelKey& b) {
    const auto [ax, az] = far_voxel_tile_origin(a);
    const auto [bx, bz] = far_voxel_tile_origin(b);
    const int64_t as = far_tile_size(a.lod), bs = far_tile_size(b.lod);
    return ax < bx + bs && bx < ax + as && az < bz + bs && bz < az + as;
}

// After the first whole picture a job is urgent (and quick) exactly when no live tile of any level
// shares area with its square; a covered job is quick only when hidden.
TEST(FarVoxelWorkers, GapFillingFollowsTheCoverOfLiveTilesOfEveryLevel) {
    for (const auto [x, z] : {std::pair{700.0f, 300.0f}, {-650.0f, -900.0f}}) {
        FakePool pool(islands_seed());
        pool.frame(0.0f, 0.0f);
        pool.answer_all();
        ASSERT_TRUE(pool.frame(0.0f, 0.0f).final);
        const auto live = pool.state.live;
        pool.frame(x, z);
        LevelAnchors anchors{};
        std::set<FarVoxelKey> inside;
        for (const auto& t : plan_far_tiles(x, z, kFar, kLoaded, anchors))
            if (t.inside) inside.insert(t.key());
        std::size_t urgent = 0, covered = 0;
        for (const FarVoxelJob& j : pool.take_jobs()) {
            const bool cover = std::any_of(live.begin(), live.end(),
                                           [&](const FarVoxelKey& k) { return mlod_squares_overlap(k, j.key); });
            EXPECT_EQ(j.urgent, !cover) << int{j.key.lod} << " " << j.key.x << " " << j.key.z;
            EXPECT_EQ(j.quick, !cover || inside.contains(j.key)) << int{j.key.lod} << " " << j.key.x;
            (cover ? covered : urgent) += 1;
        }
        EXPECT_GT(urgent, 0u) << x;
        EXPECT_GT(covered, 0u) << x;
    }
}

// An edited chunk is applied once its centre lies at least 0.9 × D − 24 from the viewer.
TEST(FarVoxelWorkers, EditsWaitWhileNearerThanTheReach) {
    struct Case {
        ChunkKey chunk;
        float x, z, loaded;
        bool waits;
    };
    const Case cases[] = {
        {{1, 0}, 0.0f, 12.0f, 68.0f, true},    // 36 from the viewer, reach 37.2
        {{1, 0}, 0.0f, 12.0f, 66.0f, false},   // reach 35.4
        {{3, 0}, 18.0f, 12.0f, 100.0f, false}, // 66 from the viewer, reach exactly 66
        {{-2, 1}, 12.0f, 36.0f, 60.0f, false}, // 48 west of the viewer, reach 30
    };
    for (const Case& c : cases) {
        FakePool pool(islands_seed());
        pool.state.edited_chunks.push_back(c.chunk);
        pool.update(c.x, c.z, kFar, c.loaded);
        EXPECT_TRUE(pool.state.edited_chunks.empty());
        EXPECT_EQ(pool.state.pending_chunks.contains(c.chunk), c.waits) << c.chunk.cx << " " << c.loaded;
    }
}

TEST(FarVoxelWorkers, OnlyIslandsAndBiomesWorldsRunThem) {
    for (const WorldKind kind : {WorldKind::Hell, WorldKind::Moon}) {
        const uint64_t seed = 0x4E11'0000'0000ull + static_cast<uint8_t>(kind);
        register_world_kind(seed, kind);
        (void)take_far_handoff();
        FarVoxelState state = far_voxels_new(seed);
        far_voxel_workers(state, 0.0f, 0.0f, 0.0f, kFar, kLoaded, {});
        EXPECT_FALSE(state.queue);
        EXPECT_TRUE(state.workers.empty());
        EXPECT_FALSE(take_far_handoff().has_value());
    }
    // Generations count up, one per state.
    const FarVoxelState a = far_voxels_new(1), b = far_voxels_new(1);
    EXPECT_EQ(b.generation, a.generation + 1);
}

TEST(FarVoxelQueue, JobOrder) {
    EXPECT_EQ(far_voxel_worker_count(1), 1u);
    EXPECT_EQ(far_voxel_worker_count(2), 1u);
    EXPECT_EQ(far_voxel_worker_count(4), 2u);
    EXPECT_EQ(far_voxel_worker_count(8), 3u);
    EXPECT_EQ(far_voxel_worker_count(64), 3u);

    auto job = [](FarVoxelKey k, bool urgent = false) { return FarVoxelJob{{}, k, false, urgent}; };
    const float r = 100.0f;
    // Crossing the circle scores 0; near the viewer deep inside scores r − far; far outside
    // scores its distance beyond the circle.
    EXPECT_EQ(far_job_score(job({0, 1, 0}), 0.0f, 0.0f, r), 0.0f);
    EXPECT_FLOAT_EQ(far_job_score(job({0, 0, 0}), 0.0f, 0.0f, 1000.0f), 1000.0f - std::sqrt(2.0f * 64 * 64));
    EXPECT_FLOAT_EQ(far_job_score(job({0, 10, 0}), 0.0f, 0.0f, r), 540.0f);
    EXPECT_FLOAT_EQ(far_job_score(job({0, 10, 0}, true), 0.0f, 0.0f, r), 540.0f - 1'000'000.0f);

    std::vector<FarVoxelJob> jobs{job({0, 10, 0}), job({0, 1, 0}), job({0, -2, 0}), job({0, 50, 0}, true)};
    // Urgent first even far outside; then the crossing tiles in queue order.
    EXPECT_EQ(take_best_far_job(jobs, 0.0f, 0.0f, r)->key, (FarVoxelKey{0, 50, 0}));
    EXPECT_EQ(take_best_far_job(jobs, 0.0f, 0.0f, r)->key, (FarVoxelKey{0, 1, 0}));
    EXPECT_EQ(take_best_far_job(jobs, 0.0f, 0.0f, r)->key, (FarVoxelKey{0, -2, 0}));
    EXPECT_EQ(take_best_far_job(jobs, 0.0f, 0.0f, r)->key, (FarVoxelKey{0, 10, 0}));
    EXPECT_FALSE(take_best_far_job(jobs, 0.0f, 0.0f, r).has_value());
    // A tile deep inside a large circle waits behind one nearer the rim.
    std::vector<FarVoxelJob> inner{job({0, 0, 0}), job({0, 6, 0})};
    EXPECT_EQ(take_best_far_job(inner, 0.0f, 0.0f, 500.0f)->key, (FarVoxelKey{0, 6, 0}));
}

// The names of this process's threads.
std::vector<std::string> thread_names() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    return names;
}
std::size_t far_voxel_threads() {
    const auto names = thread_names();
    return static_cast<std::size_t>(std::count_if(
        names.begin(), names.end(), [](const std::string& n) { return n.starts_with("morrowfen-far-v"); }));
}
// The far-voxel thread count once it settles at `expected`, or what it is after a minute: a
// joined thread can still be listed in /proc for a moment after the join returns.
std::size_t far_voxel_threads_settled(std::size_t expected) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    std::size_t n = far_voxel_threads();
    while (n != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        n = far_voxel_threads();
    }
    return n;
}

TEST(FarVoxelWorkers, WorkersThatShutDownLeaveWaitingJobs) {
    auto queue = std::make_shared<FarVoxelQueue>();
    auto wanted = std::make_shared<FarWantedKeys>();
    auto channel = base::unbounded<FarVoxelMesh>();
    // A job whose key is not wanted is dropped unbuilt.
    queue->jobs.push_back(FarVoxelJob{{}, {0, 0, 0}, true, false});
    auto worker =
        spawn_named("far-voxel-test", [tx = channel.tx, queue, wanted, seed = islands_seed()]() mutable {
            voxel_lod_worker(std::move(tx), queue, wanted, seed);
        });
    ASSERT_TRUE(worker);
    channel.tx = {};
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (;;) {
        {
            std::lock_guard lock(queue->mutex);
            if (queue->jobs.empty()) break;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(1ms);
    }
    // Shut down with jobs waiting: the worker leaves without building them.
    {
        std::lock_guard lock(queue->mutex);
        queue->shutdown = true;
        queue->jobs.push_back(FarVoxelJob{{}, {0, 1, 0}, true, false});
        std::lock_guard wl(wanted->mutex);
        wanted->keys.insert({0, 1, 0});
    }
    queue->wake.notify_all();
    ASSERT_TRUE(worker->join());
    EXPECT_EQ(channel.rx.try_recv().error(), base::RecvError::Disconnected);
    EXPECT_EQ(queue->jobs.size(), 1u);
}

// Drives the real workers frame by frame, as the streaming does, over an Islands world.
TEST(FarVoxelWorkers, HeadlessFramesOverAnIslandsWorld) {
    if (far_voxels_switched_off()) GTEST_SKIP() << "far voxels are switched off";
    (void)take_far_handoff();
    FarVoxelState state = far_voxels_new(islands_seed());
    const float radius = 300.0f;  // levels 0 and 1
    std::set<FarVoxelKey> shown;  // what a renderer taking every batch would draw
    std::size_t frames_to_final = 0;
    auto frame = [&](float x, float z) {
        far_voxel_workers(state, x, 0.0f, z, radius, kLoaded, {});
        FarVoxelHandoff batch = *take_far_handoff();
        // Nothing is withdrawn unless every wanted tile has its mesh.
        if (!batch.cancelled.empty()) EXPECT_TRUE(batch.final || batch.wanted.empty());
        for (const auto& k : batch.cancelled)
            shown.erase(k);
        for (const auto& m : batch.meshes) {
            EXPECT_TRUE(std::find(batch.wanted.begin(), batch.wanted.end(), m.key) != batch.wanted.end());
            shown.insert(m.key);
        }
        return batch;
    };
    auto run_until = [&](auto done, float x, float z) {
        const auto deadline = std::chrono::steady_clock::now() + 10min;
        std::size_t n = 0;
        for (;;) {
            FarVoxelHandoff b = frame(x, z);
            ++n;
            if (done(b)) return n;
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "no end after " << n << " frames";
                return n;
            }
            std::this_thread::sleep_for(5ms);
        }
    };
    const FarVoxelHandoff first = frame(0.0f, 0.0f);
    EXPECT_FALSE(first.final);
    EXPECT_GT(state.workers.size(), 0u);
    frames_to_final = run_until([](const FarVoxelHandoff& b) { return b.final; }, 0.0f, 0.0f);
    // The workers have named themselves by now.
    EXPECT_EQ(far_voxel_threads_settled(state.workers.size()), state.workers.size());
    EXPECT_GT(frames_to_final, 1u);
    EXPECT_EQ(shown, key_set(plan_keys(0.0f, 0.0f, radius)));
    EXPECT_GT(state.stats.quads, 0u);

    // Far away no live tile covers the ground: the first meshes to come back are quick ones, and
    // the picture is whole again before their full rebuilds are done.
    const float x1 = 3000.0f;
    std::size_t quick_first = 0;
    bool whole = false;
    run_until(
        [&](const FarVoxelHandoff& b) {
            for (const auto& m : b.meshes)
                // A quick request takes a full tile when its file is at hand.
                if (!whole) quick_first += (m.quick || m.from_cache) ? 1 : 0;
            if (b.final) whole = true;
            return b.final && state.quick_built.empty();
        },
        x1, 0.0f);
    EXPECT_EQ(quick_first, plan_keys(x1, 0.0f, radius).size());
    EXPECT_EQ(shown, key_set(plan_keys(x1, 0.0f, radius)));

    // An evicted tile is asked for again and comes back.
    const FarVoxelKey k = *shown.begin();
    shown.erase(k);
    report_evicted_far_tiles(state.generation, {k});
    run_until([&](const FarVoxelHandoff& b) { return b.final; }, x1, 0.0f);
    EXPECT_TRUE(shown.contains(k));

    state.shut_down();
    EXPECT_EQ(far_voxel_threads_settled(0), 0u);
}

// Run with MORROWFEN_FAR_VOXELS=0 (its own CTest entry): no plan, no thread, no batch.
TEST(FarVoxelsOff, NoThreadNoBatch) {
    if (!far_voxels_switched_off()) GTEST_SKIP() << "needs MORROWFEN_FAR_VOXELS=0";
    (void)take_far_handoff();
    FarVoxelState state = far_voxels_new(islands_seed());
    for (int i = 0; i < 3; ++i)
        far_voxel_workers(state, 0.0f, 0.0f, 0.0f, kFar, kLoaded, {});
    EXPECT_FALSE(state.queue);
    EXPECT_EQ(far_voxel_threads(), 0u);
    EXPECT_FALSE(take_far_handoff().has_value());
}

}  // namespace
}  // namespace mf::world
