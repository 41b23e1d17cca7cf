#include "world/stream/feeds/cell_feeds.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

#include "base/panic.h"

namespace mf::world {
namespace {

// The payload of a cell: a number made from its key, with a count of computations.
struct NumberCells {
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    // Computations that fail before the rest succeed.
    std::shared_ptr<std::atomic<int>> failures_left = std::make_shared<std::atomic<int>>(0);

    int operator()(CellKey k) const {
        calls->fetch_add(1);
        if (failures_left->fetch_sub(1) > 0) mf::panic("cell payload failed");
        return k.x * 1000 + k.z;
    }
};

using Cells = absl::flat_hash_map<CellKey, int>;

const CellPassEnv kPlain{.smooth = false, .fast_motion = false};

// Runs passes until one is done; the feed's worker answers in the background. The bound only
// keeps a broken feed from hanging the test.
CellPassResult run_until_done(CellFeed<int>& feed, Cells& cells, const CellPassEnv& env, int32_t cx,
                              int32_t cz, int32_t rings, int32_t near, const NumberCells& context) {
    CellPassResult r;
    for (int i = 0; i < 30'000; ++i) {
        r = update_cell_feed_in(env, feed, cells, cx, cz, rings, near, false, context);
        if (r.done) return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return r;
}

void expect_square_complete(const Cells& cells, int32_t cx, int32_t cz, int32_t rings) {
    EXPECT_EQ(cells.size(), static_cast<std::size_t>((2 * rings + 1) * (2 * rings + 1)));
    for (int32_t dz = -rings; dz <= rings; ++dz)
        for (int32_t dx = -rings; dx <= rings; ++dx) {
            const CellKey k{cx + dx, cz + dz};
            const auto it = cells.find(k);
            ASSERT_NE(it, cells.end()) << k.x << "," << k.z;
            EXPECT_EQ(it->second, k.x * 1000 + k.z);
        }
}

TEST(CellFeeds, RingWalkOrder) {
    std::vector<CellKey> seen;
    walk_rings(10, 20, 0, 2, [&](CellKey k) {
        seen.push_back(k);
        return true;
    });
    ASSERT_EQ(seen.size(), 25u);
    EXPECT_EQ(seen[0], (CellKey{10, 20}));
    const std::vector<CellKey> ring1{{9, 19},  {10, 19}, {11, 19}, {9, 20},
                                     {11, 20}, {9, 21},  {10, 21}, {11, 21}};
    EXPECT_EQ(std::vector<CellKey>(seen.begin() + 1, seen.begin() + 9), ring1);
    // Ring 2: the full top row, then the sides row by row, then the full bottom row.
    EXPECT_EQ(seen[9], (CellKey{8, 18}));
    EXPECT_EQ(seen[13], (CellKey{12, 18}));
    EXPECT_EQ(seen[14], (CellKey{8, 19}));
    EXPECT_EQ(seen[15], (CellKey{12, 19}));
    EXPECT_EQ(seen[24], (CellKey{12, 22}));

    // Stopping ends the walk at once.
    int visited = 0;
    EXPECT_FALSE(walk_rings(0, 0, 0, 3, [&](CellKey) { return ++visited < 4; }));
    EXPECT_EQ(visited, 4);
    // An empty range (near rings switched off) visits nothing.
    EXPECT_TRUE(walk_rings(0, 0, 0, -1, [](CellKey) { return false; }));
}

TEST(CellFeeds, PoolWidthAndCells) {
    const std::pair<unsigned, unsigned> widths[] = {{0, 1},  {1, 1},  {7, 1},  {8, 2},
                                                    {11, 2}, {12, 3}, {16, 4}, {64, 4}};
    for (auto [processors, width] : widths)
        EXPECT_EQ(cell_pool_width(processors), width) << processors;

    EXPECT_EQ(cell_of_position(-0.5f, 11.9f, 12), (CellKey{-1, 0}));
    EXPECT_EQ(cell_of_position(-12.0f, -12.01f, 12), (CellKey{-1, -2}));
    EXPECT_EQ(cell_of_position(std::nanf(""), 25.0f, 11), (CellKey{0, 2}));
    EXPECT_TRUE((CellSquare{0, 0, 2}).contains(CellKey{-2, 2}));
    EXPECT_FALSE((CellSquare{0, 0, 2}).contains(CellKey{3, 0}));
    EXPECT_FALSE((CellSquare{std::numeric_limits<int32_t>::max(), 0, 1})
                     .contains(CellKey{std::numeric_limits<int32_t>::min(), 0}));
}

TEST(CellFeeds, NearRingsHereOuterRingsFromTheWorker) {
    CellFeed<int> feed;
    Cells cells;
    NumberCells context;

    const auto first = update_cell_feed_in(kPlain, feed, cells, 4, -3, 3, 1, false, context);
    EXPECT_TRUE(first.changed);
    EXPECT_FALSE(first.done);
    EXPECT_EQ(cells.size(), 9u);
    EXPECT_EQ(feed.pending.size(), 40u);
    EXPECT_TRUE(feed.request_tx.has_value());

    run_until_done(feed, cells, kPlain, 4, -3, 3, 1, context);
    expect_square_complete(cells, 4, -3, 3);
    EXPECT_TRUE(feed.pending.empty());
    EXPECT_EQ(feed.fresh.size(), 49u);
    EXPECT_EQ(context.calls->load(), 49);

    // A moved centre: the owner drops what left the square; only the new cells are computed.
    absl::erase_if(cells, [](const auto& e) { return !CellSquare{5, -3, 3}.contains(e.first); });
    feed.fresh.clear();
    run_until_done(feed, cells, kPlain, 5, -3, 3, 1, context);
    expect_square_complete(cells, 5, -3, 3);
    EXPECT_EQ(feed.fresh.size(), 7u);
    EXPECT_EQ(context.calls->load(), 56);
}

// The worker reads process-wide caches, so a feed that goes away takes its worker with it: once the
// feed is gone no cell is being computed, and the cells still queued are never started.
TEST(CellFeeds, AFeedThatGoesAwayStopsAndJoinsItsWorker) {
    auto running = std::make_shared<std::atomic<int>>(0);
    auto started = std::make_shared<std::atomic<int>>(0);
    auto slow = [running, started](CellKey k) {
        started->fetch_add(1);
        running->fetch_add(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        running->fetch_sub(1);
        return k.x;
    };
    {
        CellFeed<int> feed;
        Cells cells;
        update_cell_feed_in(kPlain, feed, cells, 0, 0, 12, 0, false, slow);
        ASSERT_TRUE(feed.worker.has_value());
        while (started->load() < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(running->load(), 0);
    const int at_close = started->load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(started->load(), at_close);
    EXPECT_LT(at_close, 25 * 25);
}

TEST(CellFeeds, AllRingsNearComputesEverythingHere) {
    CellFeed<int> feed;
    Cells cells;
    NumberCells context;
    const auto r = update_cell_feed_in(kPlain, feed, cells, 0, 0, 3, 4, false, context);
    EXPECT_TRUE(r.done);
    EXPECT_TRUE(r.changed);
    EXPECT_TRUE(feed.pending.empty());
    expect_square_complete(cells, 0, 0, 3);

    // Nothing left to do: a second pass changes nothing.
    const auto again = update_cell_feed_in(kPlain, feed, cells, 0, 0, 3, 4, false, context);
    EXPECT_TRUE(again.done);
    EXPECT_FALSE(again.changed);
}

TEST(CellFeeds, FastMotionInSmoothModeLeavesEveryRingToTheWorker) {
    CellFeed<int> feed;
    Cells cells;
    NumberCells context;
    const CellPassEnv fast{.smooth = true, .fast_motion = true};
    const auto r = update_cell_feed_in(fast, feed, cells, 0, 0, 2, 4, true, context);
    EXPECT_FALSE(r.done);
    EXPECT_TRUE(cells.empty());
    EXPECT_EQ(feed.pending.size(), 25u);
    EXPECT_TRUE(feed.pending.contains(CellKey{0, 0}));

    run_until_done(feed, cells, fast, 0, 0, 2, 4, context);
    expect_square_complete(cells, 0, 0, 2);
}

std::atomic<int64_t> g_fake_ms{0};
std::chrono::steady_clock::time_point fake_clock() {
    // Every reading is one millisecond later than the one before.
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(g_fake_ms.fetch_add(1)));
}

TEST(CellFeeds, DeadlineEndsThePassBeforeAnyRequest) {
    CellFeed<int> feed;
    Cells cells;
    NumberCells context;
    g_fake_ms = 1'000;
    const CellPassEnv env{.smooth = true, .fast_motion = false, .now = &fake_clock};
    // Deadline at 1002.5 ms: the cells checked at 1001 and 1002 are computed, the third is not.
    const auto r = update_cell_feed_in(env, feed, cells, 0, 0, 3, 2, false, context);
    EXPECT_FALSE(r.done);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(feed.fresh, (std::vector<CellKey>{{0, 0}, {-1, -1}}));
    EXPECT_EQ(cells.size(), 2u);
    EXPECT_FALSE(feed.request_tx.has_value());
    EXPECT_TRUE(feed.pending.empty());
}

TEST(CellFeeds, AnswersAreKeptOnlyForWantedMissingCells) {
    CellFeed<int> feed;
    Cells cells;
    NumberCells context;
    // A stand-in worker: the test holds the other ends of both channels.
    auto requests = base::unbounded<CellKey>();
    auto answers = base::unbounded<CellAnswer<int>>();
    feed.request_tx = requests.tx;
    feed.result_rx = answers.rx;

    const CellKey present{1, 0}, missing{0, 1}, gone{9, 9}, dropped{-1, 0};
    cells.emplace(present, 7);
    feed.pending = {present, missing, gone, dropped};
    ASSERT_TRUE(answers.tx.send({present, 99}).has_value());
    ASSERT_TRUE(answers.tx.send({missing, 55}).has_value());
    ASSERT_TRUE(answers.tx.send({gone, 11}).has_value());
    ASSERT_TRUE(answers.tx.send({dropped, std::nullopt}).has_value());

    const auto r = update_cell_feed_in(kPlain, feed, cells, 0, 0, 1, -1, false, context);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(cells.at(present), 7);
    EXPECT_EQ(cells.at(missing), 55);
    EXPECT_FALSE(cells.contains(gone));
    EXPECT_EQ(feed.fresh, (std::vector<CellKey>{missing}));
    // Every answered key left `pending`; the request walk asked again for the cells still missing.
    EXPECT_EQ(feed.pending.size(), 7u);
    EXPECT_TRUE(feed.pending.contains(dropped));
    EXPECT_FALSE(r.done);
    EXPECT_EQ(requests.rx.len(), 7u);
    EXPECT_EQ(context.calls->load(), 0);
}

TEST(CellFeeds, WorkerAnswersInOrderAndSkipsCellsOutsideItsSquare) {
    auto requests = base::unbounded<CellKey>();
    auto answers = base::unbounded<CellAnswer<int>>();
    auto square = std::make_shared<SharedSquare>();
    square->square.publish(CellSquare{0, 0, 1});
    NumberCells context;
    const std::vector<CellKey> keys{{0, 0}, {5, 5}, {1, -1}, {-2, 0}, {-1, 1}};
    for (const auto& k : keys)
        ASSERT_TRUE(requests.tx.send(k).has_value());
    requests.tx = base::Sender<CellKey>();  // disconnects: the worker ends after the batch

    cell_feed_worker<int>(std::move(requests.rx), std::move(answers.tx), square, context);

    std::vector<CellAnswer<int>> got;
    while (auto a = answers.rx.try_recv())
        got.push_back(*a);
    ASSERT_EQ(got.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(got[i].first, keys[i]);
        EXPECT_EQ(got[i].second.has_value(), square->square.snapshot().contains(keys[i])) << i;
    }
    EXPECT_EQ(got[2].second, std::optional<int>(1000 * 1 - 1));
    EXPECT_EQ(context.calls->load(), 3);
}

TEST(CellFeeds, FailedWorkerIsReplaced) {
    CellFeed<int> feed;
    Cells cells;
    NumberCells context;
    context.failures_left->store(1);
    // Near rings off: every cell goes to the worker, whose first batch fails.
    const auto first = update_cell_feed_in(kPlain, feed, cells, 0, 0, 1, -1, false, context);
    EXPECT_FALSE(first.done);
    EXPECT_EQ(feed.pending.size(), 9u);

    const auto r = run_until_done(feed, cells, kPlain, 0, 0, 1, -1, context);
    EXPECT_TRUE(r.done);
    expect_square_complete(cells, 0, 0, 1);
    EXPECT_TRUE(feed.pending.empty());
}

// What a pass of a stepped feed checks. The sea feeds (All) check everything whenever their
// cells change, moving fast or not; the prop feeds (Spread) spread their checks over six passes
// while moving fast in smooth mode, and without smooth mode wait for their phase.
TEST(CellFeeds, SteppedFeedChecks) {
    struct Case {
        bool smooth, changed;
        uint32_t passes;
        bool fast;
        FastChecks mode;
        bool all, spread, lists;
    };
    const Case cases[] = {
        // At rest both modes check everything on a change or at their phase (3), else nothing.
        {true, true, 7, false, FastChecks::All, true, false, true},
        {true, true, 7, false, FastChecks::Spread, true, false, true},
        {true, false, 9, false, FastChecks::Spread, true, false, true},
        {true, false, 7, false, FastChecks::All, false, false, false},
        // Moving fast: a change still checks every sea cell...
        {true, true, 7, true, FastChecks::All, true, false, true},
        {false, true, 7, true, FastChecks::All, true, false, true},
        // ...while the prop feeds check a sixth, the lists at their phase only...
        {true, true, 7, true, FastChecks::Spread, false, true, false},
        {true, false, 9, true, FastChecks::Spread, false, true, true},
        // ...or, without smooth mode, everything at their phase and nothing on a change.
        {false, true, 7, true, FastChecks::Spread, false, false, false},
        {false, true, 9, true, FastChecks::Spread, true, false, true},
    };
    for (const Case& c : cases) {
        const FeedChecks got = feed_checks_in(c.smooth, c.changed, c.passes, c.fast, 3, c.mode);
        const auto label = ::testing::Message()
                           << "smooth " << c.smooth << " changed " << c.changed << " pass " << c.passes
                           << " fast " << c.fast << " spread mode " << (c.mode == FastChecks::Spread);
        EXPECT_EQ(got.all, c.all) << label;
        EXPECT_EQ(got.spread, c.spread) << label;
        EXPECT_EQ(got.lists, c.lists) << label;
        EXPECT_EQ(got.turn, c.passes % 6) << label;
    }
    // A spread pass covers exactly the cells of its turn; the six turns cover every cell once.
    std::array<int, 6> covered{};
    for (int32_t z = -6; z < 6; ++z) {
        for (int32_t x = -6; x < 6; ++x) {
            int hits = 0;
            for (uint32_t turn = 0; turn < 6; ++turn) {
                if (FeedChecks{false, true, turn, false}.covers({x, z})) {
                    ++hits;
                    ++covered[turn];
                }
            }
            EXPECT_EQ(hits, 1) << x << " " << z;
            EXPECT_EQ(cell_turn({x, z}), static_cast<uint32_t>((((13 * z + 7 * x) % 6) + 6) % 6));
        }
    }
    for (const int n : covered)
        EXPECT_EQ(n, 24);
}

}  // namespace
}  // namespace mf::world
