#include "world/stream/streaming/streaming.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

#include "base/num.h"
#include "base/switches.h"
#include "world/lod/voxel_lod.h"
#include "world/stream/no_chunk_cache.h"
#include "world/stream/streaming/far_radius.h"
#include "world/stream/streaming/readiness.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"

namespace mf::world {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using StreamTest = NoChunkCacheTest;

// The test plays the workers: it reads the jobs the pump sends and answers them by hand.
struct StreamFakeWorkers {
    base::Receiver<WorldJob> jobs;
    base::Sender<WorldJobResult> results;
    base::Receiver<RemeshJob> remesh_jobs;
    base::Sender<ChunkBuild> remesh_results;
};

StreamFakeWorkers stream_attach_fakes(World& w) {
    // The same capacity as the real channel: twice the worker count.
    auto jobs = base::bounded<WorldJob>(2 * state_of(w).world_workers.size());
    auto results = base::unbounded<WorldJobResult>();
    auto remesh_jobs = base::unbounded<RemeshJob>();
    auto remesh_results = base::unbounded<ChunkBuild>();
    state_of(w).job_tx = std::move(jobs.tx);
    state_of(w).built_rx = std::move(results.rx);
    state_of(w).remesh.remesh_tx = std::move(remesh_jobs.tx);
    state_of(w).remesh.remesh_rx = std::move(remesh_results.rx);
    return {std::move(jobs.rx), std::move(results.tx), std::move(remesh_jobs.rx),
            std::move(remesh_results.tx)};
}

BuiltChunk stream_built(ChunkKey key) {
    BuiltChunk b;
    b.cx = key.cx;
    b.cz = key.cz;
    return b;
}

WorldJobResult stream_answer(ChunkKey key, std::vector<BlockPos> checks = {}) {
    return WorldJobResult(std::in_place_type<ChunkBuild>,
                          ChunkBuild{stream_built(key), Chunk(key), std::move(checks)});
}

// Answers every job waiting, in order; returns their keys.
std::vector<ChunkKey> stream_answer_all(StreamFakeWorkers& f) {
    std::vector<ChunkKey> keys;
    while (auto job = f.jobs.try_recv()) {
        keys.push_back(job->key);
        (void)f.results.send(stream_answer(job->key));
    }
    return keys;
}

// A world driven by a clock the test moves; by default the Moon (no spawn search, no
// decoration feeds).
struct StreamRig {
    World world;
    Clock::time_point t{};
    StreamFakeWorkers fake;

    explicit StreamRig(int32_t radius, uint64_t workers = 2, uint64_t seed = 3101,
                       WorldKind kind = WorldKind::Moon)
        : world(World::create(seed, ForestGenerator::Models, kind, radius, workers)),
          fake(stream_attach_fakes(world)) {
        state_of(world).stream_clock = [this] { return t; };
    }

    StreamResult pump(float x, float z, Clock::duration step = 16ms) {
        t += step;
        return stream_world(world, x, 40.0f, z);
    }

    // Pumps and answers until every wanted chunk is loaded.
    void settle(float x, float z) {
        pump(x, z);
        for (int i = 0; i < 1000 && state_of(world).nearest_missing != std::numeric_limits<float>::max();
             ++i) {
            stream_answer_all(fake);
            pump(x, z);
        }
        ASSERT_EQ(state_of(world).nearest_missing, std::numeric_limits<float>::max());
    }
};

TEST_F(StreamTest, WantedDiscAtRest) {
    struct Case {
        int32_t radius;
        std::size_t chunks;
    };
    // R = 3: the 7 x 7 square minus the (3, 3) corners and the (3, 2) edges.
    for (const Case c : {Case{1, 9}, Case{2, 21}, Case{3, 37}}) {
        StreamRig rig(c.radius);
        rig.pump(12.0f, 12.0f);
        EXPECT_EQ(state_of(rig.world).wanted.size(), c.chunks) << c.radius;
        EXPECT_EQ(state_of(rig.world).wanted_order.size(), c.chunks);
        EXPECT_EQ(state_of(rig.world).wanted_key, (ChunkKey{0, 0}));
    }
    // The 5 x 5 square of R = 2 loses exactly its corners.
    StreamRig rig(2);
    rig.pump(-0.5f, 30.0f);  // chunk (-1, 1)
    EXPECT_FALSE(state_of(rig.world).wanted.contains(ChunkKey{-3, -1}));
    EXPECT_TRUE(state_of(rig.world).wanted.contains(ChunkKey{-3, 0}));
    EXPECT_TRUE(state_of(rig.world).wanted.contains(ChunkKey{-2, 2}));
    const StreamFocus f = state_of(rig.world).stream_focus->snapshot();
    EXPECT_EQ(f.present, 1u);
    EXPECT_EQ((ChunkKey{f.cx, f.cz}), (ChunkKey{-1, 1}));
    EXPECT_EQ(f.radius, 2);
}

TEST_F(StreamTest, RequestsGoOutNearestFirst) {
    const std::vector<ChunkKey> order = wanted_chunks(0, 0, 2, 0, 0, 0.0f, 0.0f);
    const std::vector<ChunkKey> head = {{0, 0},  {0, -1},  {-1, 0}, {1, 0},  {0, 1}, {-1, -1}, {1, -1},
                                        {-1, 1}, {1, 1},   {0, -2}, {-2, 0}, {2, 0}, {0, 2},   {-1, -2},
                                        {1, -2}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}, {-1, 2},  {1, 2}};
    EXPECT_EQ(order, head);

    // Two workers: at rest at most four jobs in flight, the first four of that order.
    StreamRig rig(2, 2);
    rig.pump(12.0f, 12.0f);
    std::vector<ChunkKey> sent;
    while (auto job = rig.fake.jobs.try_recv())
        sent.push_back(job->key);
    EXPECT_EQ(sent, (std::vector<ChunkKey>{{0, 0}, {0, -1}, {-1, 0}, {1, 0}}));
    EXPECT_EQ(state_of(rig.world).in_flight.size(), 4u);
    // Nothing more goes out while they are in flight.
    rig.pump(12.0f, 12.0f);
    EXPECT_FALSE(rig.fake.jobs.try_recv().has_value());
}

TEST_F(StreamTest, LookAheadLeadsAtSpeed) {
    // Settled at exactly 60 blocks per second along +x with R = 12: 2.5 chunks rounds to 3.
    {
        StreamRig rig(12, 2);
        state_of(rig.world).velocity = {60.0f, 0.0f};
        rig.pump(12.0f, 12.0f);
        EXPECT_EQ(state_of(rig.world).lead, (std::pair<int32_t, int32_t>{3, 0}));
        // R = 5 caps the lead at 5 / 3 = 1 chunk.
        StreamRig small(5, 2);
        state_of(small.world).velocity = {0.0f, -300.0f};
        small.pump(12.0f, 12.0f);
        EXPECT_EQ(state_of(small.world).lead, (std::pair<int32_t, int32_t>{0, -1}));
    }

    StreamRig rig(12, 2);
    // 66 blocks per second along +x, a call every 50 ms, for five seconds: the smoothing settles.
    float x = 12.0f;
    for (int i = 0; i < 100; ++i) {
        x += 3.3f;
        rig.pump(x, 12.0f, 50ms);
    }
    EXPECT_NEAR(state_of(rig.world).velocity.first, 66.0f, 0.5f);
    EXPECT_EQ(state_of(rig.world).lead, (std::pair<int32_t, int32_t>{3, 0}));
    EXPECT_TRUE(state_of(rig.world).fast_motion);
    EXPECT_TRUE(fast_motion());
    const int32_t cx = state_of(rig.world).wanted_key->cx;
    // The look-ahead disc reaches 15 chunks ahead; behind, the disc ends at 12.
    EXPECT_TRUE(state_of(rig.world).wanted.contains(ChunkKey{cx + 15, 0}));
    EXPECT_FALSE(state_of(rig.world).wanted.contains(ChunkKey{cx - 13, 0}));
    EXPECT_EQ(state_of(rig.world).stream_focus->snapshot().lx, 3);
    // Ahead comes first: two chunks ahead (0.45 d) before one behind (1.6 d).
    const auto& order = state_of(rig.world).wanted_order;
    const auto at = [&](ChunkKey k) { return std::find(order.begin(), order.end(), k) - order.begin(); };
    EXPECT_LT(at({cx + 2, 0}), at({cx - 1, 0}));
    EXPECT_EQ(order.front(), (ChunkKey{cx, 0}));

    // A chunk straight ahead at distance d keys 1024 * 0.45 d, straight behind 1024 * 1.6 d (+1024
    // outside the disc around the focus chunk); checked through the order of neighbours.
    const std::vector<ChunkKey> fast = wanted_chunks(0, 0, 12, 3, 0, 60.0f, 0.0f);
    const auto pos = [&](ChunkKey k) { return std::find(fast.begin(), fast.end(), k) - fast.begin(); };
    EXPECT_LT(pos({3, 0}), pos({-1, 0}));   // 1.35 < 1.6
    EXPECT_LT(pos({-1, 0}), pos({4, 0}));   // 1.6 < 1.8
    EXPECT_LT(pos({14, 0}), pos({-5, 0}));  // 6.3 + 1 < 8.0
}

// The wanted order by the priority key of every chunk of the disc (and of the look-ahead disc):
// with d the distance, u the unit velocity (none when 1/|v| is not a positive finite number),
// g = (dx, dz) · u / d and w = min(|v| / 60, 1): (1 + 0.6 w max(−g, 0)) · d (1 − 0.55 w max(g, 0)),
// plus 1 outside the disc around the focus, times 1024, truncated; ties by dz, then dx.
std::vector<ChunkKey> wanted_by_key(int32_t cx, int32_t cz, int32_t r, int32_t lx, int32_t lz, float vx,
                                    float vz) {
    const int64_t limit = int64_t{r} * (r + 1);
    const int64_t m = std::max(std::abs(lx), std::abs(lz));
    const float speed = std::sqrt(vx * vx + vz * vz);
    const bool heading = std::isfinite(1.0f / speed) && 1.0f / speed > 0.0f;
    const float ux = heading ? vx / speed : 0.0f, uz = heading ? vz / speed : 0.0f;
    const float w = std::min(speed / 60.0f, 1.0f);
    std::vector<std::tuple<int64_t, int64_t, int64_t>> keyed;
    for (int64_t dz = -(r + m); dz <= r + m; ++dz) {
        for (int64_t dx = -(r + m); dx <= r + m; ++dx) {
            const bool near = dx * dx + dz * dz <= limit;
            const bool ahead = (lx != 0 || lz != 0) && (lx - dx) * (lx - dx) + (lz - dz) * (lz - dz) <= limit;
            if (!near && !ahead) continue;
            const float d = std::sqrt(static_cast<float>(dx * dx + dz * dz));
            const float g =
                d == 0.0f ? 0.0f : (static_cast<float>(dx) * ux + static_cast<float>(dz) * uz) / d;
            float key = (1.0f + 0.6f * w * std::max(-g, 0.0f)) * (d * (1.0f - 0.55f * w * std::max(g, 0.0f)));
            if (!near) key += 1.0f;
            keyed.emplace_back(static_cast<int64_t>(key * 1024.0f), dz, dx);
        }
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<ChunkKey> out;
    for (const auto& [key, dz, dx] : keyed)
        out.push_back({cx + static_cast<int32_t>(dx), cz + static_cast<int32_t>(dz)});
    return out;
}

TEST_F(StreamTest, WantedOrderFollowsThePriorityKey) {
    struct Case {
        int32_t r, lx, lz;
        float vx, vz;
    };
    for (const Case& c :
         {Case{6, 0, 0, 0.0f, 0.0f}, Case{6, 0, 0, 30.0f, 0.0f}, Case{6, 0, 0, -20.0f, 45.0f},
          Case{8, 2, -1, 70.0f, -35.0f}, Case{5, 0, 0, std::numeric_limits<float>::infinity(), 0.0f},
          Case{5, 1, 1, 12.0f, 12.0f}}) {
        EXPECT_EQ(wanted_chunks(3, -2, c.r, c.lx, c.lz, c.vx, c.vz),
                  wanted_by_key(3, -2, c.r, c.lx, c.lz, c.vx, c.vz))
            << c.r << " " << c.vx << " " << c.vz;
    }
}

// Edited chunks up to three chunks from the focus chunk on both axes go to the remesh workers.
TEST_F(StreamTest, RemeshReachesThreeChunksFromTheFocus) {
    StreamRig wide(5, 2, 3103);
    wide.settle(12.0f, 12.0f);
    put_block(wide.world, {3 * 24 + 10, 30, -3 * 24 + 10}, Block::Brick, 0);
    put_block(wide.world, {-3 * 24 + 10, 30, 10}, Block::Brick, 0);
    wide.pump(12.0f, 12.0f);
    std::vector<ChunkKey> sent;
    while (auto job = wide.fake.remesh_jobs.try_recv())
        sent.push_back(job->job.key);
    EXPECT_EQ(sent, (std::vector<ChunkKey>{{-3, 0}, {3, -3}}));
    EXPECT_FALSE(wide.fake.jobs.try_recv().has_value());
}

TEST_F(StreamTest, VelocityTimingRules) {
    StreamRig rig(2);
    rig.pump(0.0f, 0.0f);
    rig.pump(1.0f, 0.0f, 100ms);
    const float v = state_of(rig.world).velocity.first;
    EXPECT_NEAR(v, 10.0f * 0.4f, 1e-4f);
    // Less than a millisecond later: neither the velocity nor the sample change.
    rig.pump(50.0f, 0.0f, 500us);
    EXPECT_EQ(state_of(rig.world).velocity.first, v);
    EXPECT_EQ(state_of(rig.world).last_sample->x, 1.0f);
    // A pause of more than a second resets the velocity.
    rig.pump(2.0f, 0.0f, 1500ms);
    EXPECT_EQ(state_of(rig.world).velocity, (std::pair{0.0f, 0.0f}));
    // So does a jump faster than 400 blocks per second.
    rig.pump(3.0f, 0.0f, 100ms);
    EXPECT_GT(state_of(rig.world).velocity.first, 0.0f);
    rig.pump(100.0f, 0.0f, 100ms);
    EXPECT_EQ(state_of(rig.world).velocity, (std::pair{0.0f, 0.0f}));
}

TEST_F(StreamTest, NonFiniteFocusDoesNothingAndFarFocusIsClamped) {
    StreamRig rig(2);
    for (const float bad : {std::nanf(""), std::numeric_limits<float>::infinity()}) {
        for (int axis = 0; axis < 3; ++axis) {
            float p[3] = {1.0f, 2.0f, 3.0f};
            p[axis] = bad;
            rig.t += 16ms;
            const StreamResult r = stream_world(rig.world, p[0], p[1], p[2]);
            EXPECT_TRUE(r.built.empty() && r.removed.empty());
            EXPECT_FALSE(r.nearest_missing || r.horizon || r.horizon_bake);
        }
    }
    EXPECT_FALSE(state_of(rig.world).wanted_key || state_of(rig.world).last_sample);
    EXPECT_TRUE(state_of(rig.world).in_flight.empty());

    const StreamResult r = rig.pump(5'000'000.0f, -5'000'000.0f);
    ASSERT_TRUE(r.nearest_missing.has_value());
    EXPECT_EQ(state_of(rig.world).wanted_key, (ChunkKey{43690, -43691}));
    EXPECT_EQ(state_of(rig.world).last_sample->x, 1048576.0f);
}

TEST_F(StreamTest, BuildsAreInsertedAndEvictedWhenTheFocusMovesAway) {
    StreamRig rig(1, 3);
    StreamResult first = rig.pump(12.0f, 12.0f);
    EXPECT_TRUE(first.built.empty());
    ASSERT_TRUE(first.nearest_missing.has_value());
    EXPECT_EQ(*first.nearest_missing, 0.0f);
    EXPECT_EQ(chunks_ready_around(rig.world, 12.0f, 0.0f, 12.0f, 1), (std::pair<uint64_t, uint64_t>{0, 9}));

    std::size_t shown = 0;
    for (int i = 0; i < 10; ++i) {
        stream_answer_all(rig.fake);
        shown += rig.pump(12.0f, 12.0f).built.size();
    }
    EXPECT_EQ(shown, 9u);
    EXPECT_EQ(state_of(rig.world).loaded.size(), 9u);
    EXPECT_TRUE(state_of(rig.world).in_flight.empty());
    EXPECT_EQ(state_of(rig.world).nearest_missing, std::numeric_limits<float>::max());
    EXPECT_EQ(chunks_ready_around(rig.world, 12.0f, 0.0f, 12.0f, 1), (std::pair<uint64_t, uint64_t>{9, 9}));

    // Move ten chunks east: every old chunk leaves, reported once, sorted.
    const StreamResult moved = rig.pump(252.0f, 12.0f);
    std::vector<ChunkKey> old;
    for (int32_t dz = -1; dz <= 1; ++dz)
        for (int32_t dx = -1; dx <= 1; ++dx)
            old.push_back({dx, dz});
    std::sort(old.begin(), old.end());
    EXPECT_EQ(moved.removed, old);
    EXPECT_TRUE(state_of(rig.world).loaded.empty());
    // Nearest missing: the focus stands inside a missing chunk.
    EXPECT_EQ(*moved.nearest_missing, 0.0f);
    // A build that arrives after its key left the wanted set is dropped, not shown.
    (void)rig.fake.results.send(stream_answer({0, 0}));
    const StreamResult late = rig.pump(252.0f, 12.0f);
    EXPECT_TRUE(late.built.empty());
    EXPECT_FALSE(state_of(rig.world).loaded.contains(ChunkKey{0, 0}));
}

// A view radius changed while the world runs: the next pump wants the new disc, evicting what
// lies beyond a smaller one, and hands the new radius to the far terrain's focus.
TEST_F(StreamTest, AChangedViewRadiusTakesEffectOnTheNextPump) {
    StreamRig rig(3, 3);
    rig.settle(12.0f, 12.0f);
    ASSERT_EQ(state_of(rig.world).loaded.size(), 37u);

    struct Step {
        int32_t asked;
        int32_t radius;
        size_t wanted;
        size_t removed;
    };
    // Out of range asks are clamped to 1..24; asking the radius in use changes nothing.
    for (const Step st : {Step{1, 1, 9, 28}, Step{1, 1, 9, 0}, Step{-4, 1, 9, 0}, Step{2, 2, 21, 0},
                          Step{99, 24, wanted_chunks(0, 0, 24, 0, 0, 0.0f, 0.0f).size(), 0}}) {
        rig.world.set_view_radius(st.asked);
        EXPECT_EQ(rig.world.view_radius(), st.radius) << st.asked;
        const StreamResult r = rig.pump(12.0f, 12.0f);
        EXPECT_EQ(state_of(rig.world).wanted.size(), st.wanted) << st.asked;
        EXPECT_EQ(r.removed.size(), st.removed) << st.asked;
        EXPECT_EQ(state_of(rig.world).stream_focus->snapshot().radius, st.radius) << st.asked;
    }
}

TEST_F(StreamTest, SkippedJobsAreAskedAgain) {
    StreamRig rig(1, 1);
    rig.pump(12.0f, 12.0f);
    auto job = rig.fake.jobs.try_recv();
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(job->key, (ChunkKey{0, 0}));
    auto other = rig.fake.jobs.try_recv();
    ASSERT_TRUE(other.has_value());
    (void)rig.fake.results.send(WorldJobResult(std::in_place_type<ChunkKey>, job->key));
    (void)rig.fake.results.send(WorldJobResult(std::in_place_type<ChunkKey>, other->key));
    rig.pump(12.0f, 12.0f);
    EXPECT_TRUE(state_of(rig.world).loaded.empty());
    EXPECT_FALSE(state_of(rig.world).loaded.contains(ChunkKey{0, 0}));
    auto again = rig.fake.jobs.try_recv();
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->key, (ChunkKey{0, 0}));
}

TEST_F(StreamTest, ReceiveBudgetFollowsHowMuchIsMissing) {
    // Nothing loaded: the nearest missing chunk is under the focus, so up to 12 results a call.
    StreamRig rig(2, 1);
    rig.pump(12.0f, 12.0f);
    while (rig.fake.jobs.try_recv()) {
    }
    for (int i = 0; i < 20; ++i)
        (void)rig.fake.results.send(WorldJobResult(std::in_place_type<ChunkKey>, ChunkKey{100, i}));
    rig.pump(12.0f, 12.0f);
    EXPECT_EQ(rig.fake.results.len(), 8u);

    // Everything loaded and at rest: round(0 * 9) + 3 = 3.
    StreamRig full(1, 1);
    full.settle(12.0f, 12.0f);
    for (int i = 0; i < 10; ++i)
        (void)full.fake.results.send(WorldJobResult(std::in_place_type<ChunkKey>, ChunkKey{100, i}));
    full.pump(12.0f, 12.0f);
    EXPECT_EQ(full.fake.results.len(), 7u);
}

TEST_F(StreamTest, AnEditedChunkIsRemeshedAndReadyAgain) {
    StreamRig rig(2, 2);
    rig.settle(12.0f, 12.0f);
    ASSERT_EQ(chunks_ready_around(rig.world, 12.0f, 0.0f, 12.0f, 2), (std::pair<uint64_t, uint64_t>{21, 21}));

    // An edit inside chunk (0, 0) away from its rim marks that chunk alone.
    put_block(rig.world, {10, 30, 10}, Block::Brick, 0);
    EXPECT_EQ(state_of(rig.world).remesh_dirty, (absl::flat_hash_set<ChunkKey>{{0, 0}}));
    EXPECT_EQ(chunks_ready_around(rig.world, 12.0f, 0.0f, 12.0f, 2), (std::pair<uint64_t, uint64_t>{20, 21}));

    rig.pump(12.0f, 12.0f);
    auto job = rig.fake.remesh_jobs.try_recv();
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(job->job.key, (ChunkKey{0, 0}));
    EXPECT_EQ(job->job.edits, (std::vector<BlockEdit>{{{10, 30, 10}, Block::Brick}}));
    EXPECT_EQ(job->chunk.key(), (ChunkKey{0, 0}));
    EXPECT_TRUE(state_of(rig.world).in_flight.contains(ChunkKey{0, 0}));
    EXPECT_TRUE(state_of(rig.world).remesh_dirty.empty());
    // Not asked of the world workers as well.
    EXPECT_FALSE(rig.fake.jobs.try_recv().has_value());

    // A world build and a remesh arrive in the same call: the remesh result comes first.
    (void)rig.fake.results.send(stream_answer({5, 5}));  // not wanted: dropped
    Chunk rebuilt = job->chunk;
    rebuilt.set_block({10, 30, 10}, Block::Brick);
    (void)rig.fake.remesh_results.send(ChunkBuild{stream_built({0, 0}), std::move(rebuilt), {}});
    const StreamResult r = rig.pump(12.0f, 12.0f);
    ASSERT_EQ(r.built.size(), 1u);
    EXPECT_EQ((ChunkKey{r.built[0].cx, r.built[0].cz}), (ChunkKey{0, 0}));
    EXPECT_EQ(state_of(rig.world).loaded.at({0, 0}).block_at({10, 30, 10}), Block::Brick);
    EXPECT_TRUE(state_of(rig.world).in_flight.empty());
    EXPECT_EQ(chunks_ready_around(rig.world, 12.0f, 0.0f, 12.0f, 2), (std::pair<uint64_t, uint64_t>{21, 21}));

    // Beyond three chunks of the focus chunk an edited chunk goes to the world workers instead.
    StreamRig wide(5, 2, 3102);
    wide.settle(12.0f, 12.0f);
    put_block(wide.world, {4 * 24 + 10, 30, 10}, Block::Brick, 0);
    wide.pump(12.0f, 12.0f);
    EXPECT_FALSE(wide.fake.remesh_jobs.try_recv().has_value());
    auto rebuild = wide.fake.jobs.try_recv();
    ASSERT_TRUE(rebuild.has_value());
    EXPECT_EQ(rebuild->key, (ChunkKey{4, 0}));
    EXPECT_EQ(rebuild->edits.size(), 1u);
    EXPECT_FALSE(state_of(wide.world).remesh_dirty.contains(ChunkKey{4, 0}));
    // Its result is taken although the chunk was loaded; until then it still counts as ready.
    const auto ready = chunks_ready_around(wide.world, 12.0f, 0.0f, 12.0f, 5);
    EXPECT_EQ(ready.first, ready.second);
    (void)wide.fake.results.send(stream_answer({4, 0}));
    EXPECT_EQ(wide.pump(12.0f, 12.0f).built.size(), 1u);
}

// The packer given at creation runs on the real workers: on every world build and every remesh.
TEST_F(StreamTest, WorkersPackEveryBuildTheyHandBack) {
    auto packed = std::make_shared<std::atomic<int>>(0);
    World w = World::create(3101, ForestGenerator::Models, WorldKind::Moon, 1, 1, [packed](BuiltChunk& b) {
        b.packed = {uint8_t(b.cx & 0xFF), uint8_t(b.cz & 0xFF), 7};
        packed->fetch_add(1);
    });
    auto expect_marked = [](const BuiltChunk& b) {
        EXPECT_EQ(b.packed, (std::vector<uint8_t>{uint8_t(b.cx & 0xFF), uint8_t(b.cz & 0xFF), 7}));
    };
    const auto deadline = Clock::now() + 120s;
    size_t built = 0;
    for (;;) {
        for (const BuiltChunk& b : stream_world(w, 12.0f, 40.0f, 12.0f).built) {
            expect_marked(b);
            ++built;
        }
        const auto [ready, total] = chunks_ready_around(w, 12.0f, 40.0f, 12.0f, 1);
        if (total > 0 && ready == total) break;
        ASSERT_LT(Clock::now(), deadline);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_GT(built, 0u);

    // An edit sends chunk (0, 0) to the remesh workers; its new build comes back packed too.
    put_block(w, {10, 30, 10}, Block::Brick, 0);
    bool remeshed = false;
    while (!remeshed) {
        for (const BuiltChunk& b : stream_world(w, 12.0f, 40.0f, 12.0f).built) {
            expect_marked(b);
            remeshed = remeshed || (b.cx == 0 && b.cz == 0);
        }
        ASSERT_LT(Clock::now(), deadline);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_GE(packed->load(), static_cast<int>(built) + 1);
}

TEST_F(StreamTest, RemeshDispatchOrderAndLimit) {
    StreamRig rig(3, 2);
    rig.settle(12.0f, 12.0f);
    // Nine dirty chunks; six go out, nearest first then by x, z.
    for (int32_t dz = -1; dz <= 1; ++dz)
        for (int32_t dx = -1; dx <= 1; ++dx)
            state_of(rig.world).remesh_dirty.insert({dx, dz});
    rig.pump(12.0f, 12.0f);
    std::vector<ChunkKey> sent;
    while (auto job = rig.fake.remesh_jobs.try_recv())
        sent.push_back(job->job.key);
    EXPECT_EQ(sent, (std::vector<ChunkKey>{{0, 0}, {-1, 0}, {0, -1}, {0, 1}, {1, 0}, {-1, -1}}));
    EXPECT_EQ(state_of(rig.world).remesh_dirty, (absl::flat_hash_set<ChunkKey>{{-1, 1}, {1, -1}, {1, 1}}));

    // Without a remesh channel the chunks stay dirty.
    state_of(rig.world).remesh.remesh_tx.reset();
    rig.pump(12.0f, 12.0f);
    EXPECT_EQ(state_of(rig.world).remesh_dirty.size(), 3u);
}

TEST_F(StreamTest, ChunkEditedWhileBuildingIsBuiltAgain) {
    StreamRig rig(1, 1);
    rig.pump(12.0f, 12.0f);
    auto job = rig.fake.jobs.try_recv();
    ASSERT_TRUE(job.has_value() && job->key == (ChunkKey{0, 0}));
    auto other = rig.fake.jobs.try_recv();
    ASSERT_TRUE(other.has_value());
    put_block(rig.world, {5, 30, 5}, Block::Brick, 0);
    EXPECT_TRUE(state_of(rig.world).remesh_dirty.contains(ChunkKey{0, 0}));
    (void)rig.fake.results.send(stream_answer({0, 0}));
    (void)rig.fake.results.send(stream_answer(other->key));
    const StreamResult r = rig.pump(12.0f, 12.0f);
    ASSERT_EQ(r.built.size(), 1u);
    EXPECT_EQ(r.built[0].cz, other->key.cz);
    EXPECT_FALSE(state_of(rig.world).loaded.contains(ChunkKey{0, 0}));
    auto again = rig.fake.jobs.try_recv();
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->key, (ChunkKey{0, 0}));
    EXPECT_EQ(again->edits, (std::vector<BlockEdit>{{{5, 30, 5}, Block::Brick}}));
    EXPECT_FALSE(state_of(rig.world).remesh_dirty.contains(ChunkKey{0, 0}));
}

TEST_F(StreamTest, WaterChecksWakeWaterNextToAnOpening) {
    StreamRig rig(1, 1);
    put_block(rig.world, {12, 10, 12}, Block::Water, 0);
    rig.pump(12.0f, 12.0f);
    auto job = rig.fake.jobs.try_recv();
    ASSERT_TRUE(job.has_value());
    Chunk chunk(job->key);
    chunk.set_block({5, 10, 5}, Block::Water);  // open all round
    for (const BlockPos p : {BlockPos{8, 10, 8}, BlockPos{9, 10, 8}, BlockPos{7, 10, 8}, BlockPos{8, 10, 9},
                             BlockPos{8, 10, 7}, BlockPos{8, 9, 8}})
        chunk.set_block(p, p == BlockPos{8, 10, 8} ? Block::Water : Block::Stone);  // walled in
    chunk.set_block({12, 10, 12}, Block::Water);                                    // edited: skipped
    state_of(rig.world).sim.block_updates.tick = 100;
    (void)rig.fake.results.send(WorldJobResult(
        std::in_place_type<ChunkBuild>,
        ChunkBuild{
            stream_built(job->key), std::move(chunk), {{5, 10, 5}, {8, 10, 8}, {12, 10, 12}, {3, 3, 3}}}));
    rig.pump(12.0f, 12.0f);
    EXPECT_EQ(state_of(rig.world).sim.block_updates.scheduled,
              (absl::flat_hash_map<BlockPos, uint64_t>{{{5, 10, 5}, 105}}));
}

TEST(ChunkEditsWithBorder, TakesTheBorderOfTheNeighbours) {
    World w = World::create(3103, ForestGenerator::Models, WorldKind::Moon, 2, 1);
    // Chunk (1, 1): bordered box x, z in [23, 48].
    struct Case {
        BlockPos pos;
        bool included;
    };
    const Case cases[] = {
        {{23, 5, 30}, true},    // last column of the west neighbour
        {{22, 5, 30}, false},   // one further west
        {{48, 5, 48}, true},    // south-east border corner
        {{49, 5, 30}, false},   // beyond the east rim
        {{30, -59, 30}, true},  // the chunk itself, any height
        {{47, 900, 24}, true}, {{30, 5, 22}, false},
    };
    for (const auto& c : cases)
        put_block(w, c.pos, Block::Brick, 0);
    put_block(w, {24, 6, 24}, Block::Ladder, 3);
    state_of(w).aux_edits[{60, 5, 60}] = 7;  // kept for a cell without a block edit: never looked up
    state_of(w).plant_cells[{1, 1}] = {{40, 7, 30}, {25, 7, 40}, {25, 2, 40}};
    state_of(w).plant_cells[{0, 1}] = {{23, 7, 30}};  // a neighbour's cell in the border: not included

    const WorldJob job = chunk_edits_with_border(w, {1, 1});
    EXPECT_EQ(job.key, (ChunkKey{1, 1}));
    for (const auto& c : cases) {
        const bool found =
            std::count(job.edits.begin(), job.edits.end(), BlockEdit{c.pos, Block::Brick}) == 1;
        EXPECT_EQ(found, c.included) << c.pos.x << "," << c.pos.y << "," << c.pos.z;
    }
    EXPECT_EQ(job.edits.size(), 5u);
    EXPECT_EQ(job.forms, (std::vector<AuxEdit>{{{24, 6, 24}, 3}}));
    EXPECT_EQ(job.plant_cells, (std::vector<BlockPos>{{25, 2, 40}, {25, 7, 40}, {40, 7, 30}}));

    const WorldJob empty = chunk_edits_with_border(w, {-5, 9});
    EXPECT_TRUE(empty.edits.empty() && empty.forms.empty() && empty.plant_cells.empty());
    EXPECT_EQ(empty.key, (ChunkKey{-5, 9}));
}

TEST(FarRadius, TableAndRoundWorldCap) {
    struct Case {
        int32_t radius;
        uint8_t kind;
        float expected;
    };
    const Case cases[] = {
        {1, 9, 672.0f},
        {4, 9, 672.0f},
        {5, 9, 784.0f},
        {8, 8, 1344.0f},
        {14, 9, 4096.0f},
        {15, 9, 5120.0f},
        {20, 9, 6400.0f},
        {21, 9, 8192.0f},
        {24, 5, 8192.0f},               // The Belt: not capped
        {5, 0, 784.0f},                 // cap 2796 above 784
        {24, 4, 6288.0f / base::kPi},   // about 2001.5
        {24, 11, 6288.0f / base::kPi},  // the Moon
        {24, 0, 8784.0f / base::kPi},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(far_radius_for(c.radius, c.kind), c.expected, 0.01f) << c.radius << " " << int(c.kind);
    set_far_cap_override(true);
    EXPECT_EQ(far_radius_for(24, 4), 8192.0f);
    set_far_cap_override(false);
}

TEST_F(StreamTest, FarHandOff) {
    StreamRig rig(4);
    state_of(rig.world).far_voxels.far_voxel_option = true;
    StreamResult r = rig.pump(30.0f, -30.0f);
    {
        const HorizonWorker& h = state_of(rig.world).horizon;
        EXPECT_EQ(h.wanted_present, 1);
        // Chunk (1, −2) lies in the 96-block cell (0, −1).
        EXPECT_EQ((std::pair{h.wanted_cell_x, h.wanted_cell_z}), (std::pair{0, -1}));
        EXPECT_EQ(h.wanted_far, 672u);
        const float near = (4.0f - 0.17f) * 24.0f;
        EXPECT_EQ(h.wanted_near, static_cast<uint32_t>(horizon_near_radius(near)));
        EXPECT_EQ(h.wanted_inner, static_cast<uint32_t>(horizon_inner_radius(near)));
        EXPECT_EQ(h.bakes_started, 1u);
        // The Moon has no far voxels even when the world asks for them.
        EXPECT_FALSE(h.far_voxels_active);
    }
    // Nor does the far-voxel update start workers there.
    EXPECT_FALSE(state_of(rig.world).far_voxels.queue);

    // The bake runs on its own thread; later pumps hand it out once, mesh and far map together.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!r.horizon_bake && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        r = rig.pump(30.0f, -30.0f);
    }
    ASSERT_TRUE(r.horizon_bake.has_value());
    EXPECT_EQ((std::pair{r.horizon_bake->cx, r.horizon_bake->cz}), (std::pair{0, -4}));
    ASSERT_TRUE(r.horizon_bake->far != nullptr);
    EXPECT_GT(r.horizon_bake->far->grid, 0u);
    ASSERT_TRUE(r.horizon.has_value());
    EXPECT_FALSE(r.horizon->indices.empty());
    // The first bake was a jump (nothing was published): exactly one follow-up bake starts, and
    // after it nothing more while the viewer stays.
    EXPECT_EQ(state_of(rig.world).horizon.bakes_started, 2u);
    r = {};
    while (!r.horizon_bake && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        r = rig.pump(30.0f, -30.0f);
    }
    ASSERT_TRUE(r.horizon_bake.has_value());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(rig.pump(30.0f, -30.0f).horizon_bake.has_value());
    EXPECT_EQ(state_of(rig.world).horizon.bakes_started, 2u);

    // In Hell the far terrain is not called and far_voxels_active keeps its value.
    StreamRig hell(2, 1, 3104, WorldKind::Hell);
    state_of(hell.world).horizon.far_voxels_active = true;
    hell.pump(0.0f, 0.0f);
    EXPECT_EQ(state_of(hell.world).horizon.wanted_present, 0);
    EXPECT_FALSE(state_of(hell.world).far_voxels.queue);
    EXPECT_TRUE(state_of(hell.world).horizon.far_voxels_active);
}

TEST_F(StreamTest, FarVoxelsActiveOnIslandsAndBiomesOnly) {
    for (const WorldKind kind : {WorldKind::Islands, WorldKind::Biomes}) {
        StreamRig rig(2, 1, 3105 + static_cast<uint8_t>(kind), kind);
        rig.pump(0.0f, 0.0f);
        EXPECT_FALSE(state_of(rig.world).horizon.far_voxels_active);  // the option is off by default
        // The pump runs the far-voxel update, which starts its workers in these worlds.
        EXPECT_EQ(static_cast<bool>(state_of(rig.world).far_voxels.queue), !far_voxels_switched_off());
        set_far_voxel_option(rig.world, true);
        rig.pump(0.0f, 0.0f);
        EXPECT_EQ(state_of(rig.world).horizon.far_voxels_active, !far_voxels_switched_off());
        set_far_voxel_option(rig.world, false);
        rig.pump(0.0f, 0.0f);
        EXPECT_FALSE(state_of(rig.world).horizon.far_voxels_active);
    }
}

// The far half of a pump without its chunks: the first call for a world starts the horizon bake,
// later calls only poll it and move what is wanted; the viewer's chunk floors toward minus
// infinity; no chunk is asked for; a non-finite position does nothing.
TEST_F(StreamTest, StartFarWorkersKeepsTheFarTerrainWithoutChunks) {
    StreamRig rig(4);
    const StreamResult nothing =
        start_far_workers(rig.world, std::numeric_limits<float>::quiet_NaN(), 40.0f, 0.0f);
    EXPECT_FALSE(nothing.horizon_bake.has_value());
    EXPECT_EQ(state_of(rig.world).horizon.wanted_present, 0);
    EXPECT_EQ(state_of(rig.world).horizon.bakes_started, 0u);

    struct Case {
        float x;
        int32_t cell;  // the 96-block cell: chunk >> 2
    };
    const Case cases[] = {{-1.0f, -1}, {95.9f, 0}, {96.0f, 1}, {-96.0f, -1}, {-96.1f, -2}, {5e9f, 10922}};
    for (const Case& c : cases) {
        const StreamResult r = start_far_workers(rig.world, c.x, 40.0f, 0.0f);
        EXPECT_TRUE(r.built.empty());
        EXPECT_TRUE(r.removed.empty());
        const HorizonWorker& h = state_of(rig.world).horizon;
        EXPECT_EQ(h.wanted_present, 1);
        EXPECT_EQ(h.wanted_cell_x, c.cell) << c.x;
        EXPECT_EQ(h.wanted_far, 672u);
        // R = 4: N = 91.92, the near radius ceil((N + 100) / 8) · 8.
        EXPECT_EQ(h.wanted_near, 192u);
        // The first call started the bake; the others poll it (a finished bake for a cell no
        // longer wanted is baked again, so a slow machine sees one, a fast one a few).
        EXPECT_GE(h.bakes_started, 1u);
        EXPECT_LE(h.bakes_started, uint64_t(&c - cases) + 1);
    }
    EXPECT_TRUE(state_of(rig.world).wanted.empty());
    EXPECT_FALSE(rig.fake.jobs.try_recv().has_value());

    // The world stops needing its far bake (a trip leaves it) and is asked again: the cancelled
    // bake ends silently, nothing stays published and a new bake starts with a fresh flag.
    const uint64_t before = state_of(rig.world).horizon.bakes_started;
    rig.world.cancel_far_bake();
    const auto deadline = Clock::now() + std::chrono::minutes(3);
    while (state_of(rig.world).horizon.bakes_started == before && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        (void)start_far_workers(rig.world, 0.0f, 40.0f, 0.0f);
    }
    const HorizonWorker& h = state_of(rig.world).horizon;
    EXPECT_EQ(h.bakes_started, before + 1);
    EXPECT_EQ(h.published, 0);
    EXPECT_FALSE(h.cancel->cancelled.load());
}

// Which workers the first call starts: on Islands and Biomes worlds that ask for far voxels the
// far-voxel pool, with the horizon baking the far map only; in Hell the horizon worker alone,
// baking in full, and the far-voxel update stops at its gate.
TEST_F(StreamTest, StartFarWorkersStartsTheWorkersOfTheWorldsKind) {
    for (const WorldKind kind : {WorldKind::Biomes, WorldKind::Hell}) {
        StreamRig rig(2, 1, 3110 + static_cast<uint8_t>(kind), kind);
        set_far_voxel_option(rig.world, true);
        state_of(rig.world).horizon.far_voxels_active = true;
        (void)start_far_workers(rig.world, 10.0f, 60.0f, 10.0f);
        const bool far = kind == WorldKind::Biomes && !far_voxels_switched_off();
        EXPECT_EQ(state_of(rig.world).horizon.far_voxels_active, far) << int(kind);
        EXPECT_EQ(static_cast<bool>(state_of(rig.world).far_voxels.queue), far) << int(kind);
        EXPECT_EQ(state_of(rig.world).horizon.wanted_present, 1) << int(kind);
        EXPECT_EQ(state_of(rig.world).horizon.bakes_started, 1u) << int(kind);
    }
}

TEST(CancelFarBake, StopsTheFarWorkUnlessKept) {
    struct Case {
        const char* keep;
        bool cancelled;
    };
    const Case cases[] = {{nullptr, true}, {"1", false}, {"true", true}, {"01", true}};
    for (const auto& c : cases) {
        World w = World::create(3106, ForestGenerator::Models, WorldKind::Moon, 2, 1);
        FarVoxelState& far = state_of(w).far_voxels;
        far.queue = std::make_shared<FarVoxelQueue>();
        far.queue->jobs.push_back(FarVoxelJob{{}, {1, 2, 3}, false, false});
        far.in_flight.insert({1, 2, 3});
        const mf::base::ScopedSwitch keep(mf::base::Switch::KeepFarBake,
                                          c.keep ? std::optional<std::string>(c.keep) : std::nullopt);
        auto cancel = state_of(w).horizon.cancel;
        w.cancel_far_bake();
        EXPECT_EQ(cancel->cancelled.load(), c.cancelled) << (c.keep ? c.keep : "unset");
        // Jobs not started are dropped and no longer count as being built.
        EXPECT_EQ(far.queue->jobs.empty(), c.cancelled);
        EXPECT_EQ(far.in_flight.empty(), c.cancelled);
    }
}

}  // namespace
}  // namespace mf::world

namespace mf::world {
namespace {

// A marked chunk counts as queued until it is sent off: a world with nothing building is not at
// rest while an edit waits for its new mesh.
TEST_F(StreamTest, AMarkedChunkIsQueuedUntilItsNewMeshIsTakenIn) {
    StreamRig rig(2, 2);
    rig.settle(12.0f, 12.0f);
    EXPECT_TRUE(streaming_at_rest(rig.world.stream_counts()));
    EXPECT_EQ(rig.world.stream_counts().queued, 0u);

    put_block(rig.world, {10, 30, 10}, Block::Brick, 0);
    StreamCounts c = rig.world.stream_counts();
    EXPECT_EQ(c.queued, 1u);
    EXPECT_EQ(c.in_flight, 0u);
    EXPECT_FALSE(c.built_waiting);
    EXPECT_FALSE(streaming_at_rest(c));

    rig.pump(12.0f, 12.0f);
    c = rig.world.stream_counts();
    EXPECT_EQ(c.queued, 0u);
    EXPECT_EQ(c.in_flight, 1u);
    EXPECT_FALSE(streaming_at_rest(c));
    auto job = rig.fake.remesh_jobs.try_recv();
    ASSERT_TRUE(job.has_value());
    (void)rig.fake.remesh_results.send(ChunkBuild{stream_built({0, 0}), job->chunk, {}});
    rig.pump(12.0f, 12.0f);
    EXPECT_TRUE(streaming_at_rest(rig.world.stream_counts()));
}

}  // namespace
}  // namespace mf::world
