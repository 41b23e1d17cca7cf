#include "game/creatures/wildlife/wildlife.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <thread>

#include "base/hash.h"
#include "base/thread.h"
#include "game/core/player.h"
#include "game/creatures/bestiary.h"
#include "game/creatures/wildlife/wildlife_draw.h"
#include "models/creatures/wildlife.h"
#include "models/shapes.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/streaming/readiness.h"

namespace mf::game {
namespace {

// The sampler reads the column from these globals: a function pointer carries no state.
int32_t g_height = -10;
uint8_t g_class = 0;
world::Column fixed_column(uint64_t, int32_t, int32_t) {
    world::Column c;
    c.height = g_height;
    c.terrain_class = g_class;
    return c;
}
struct ColumnIs {
    ColumnIs(int32_t h, uint8_t c) {
        g_height = h;
        g_class = c;
    }
};

std::vector<WildCreature> cell(uint64_t seed, int32_t x, int32_t z) {
    std::vector<WildCreature> out;
    populate_wild_cell(seed, x, z, out, &fixed_column);
    return out;
}

// Open sea: water up to the surface at 3 over a floor whose top block is at `floor` − 1.
WildGround sea_ground(int32_t floor = -10, bool loaded = true) {
    return {[floor](int32_t, int32_t) { return floor; },
            [floor](int32_t, int32_t y, int32_t) {
                return y < floor ? world::Block::Stone : y < 3 ? world::Block::Water : world::Block::Air;
            },
            [loaded](int32_t, int32_t, int32_t) -> uint8_t { return loaded ? 1 : world::kNotLoaded; }};
}

WildStreaming calm() {
    return {};
}
WildStreaming strained() {
    WildStreaming s;
    s.loaded_margin = 20.0f;
    return s;
}

// An empty window (dry lowland everywhere), so a test places its own creatures.
Wildlife empty_wildlife(float now = 1.0f) {
    ColumnIs dry(10, 3);
    Wildlife w;
    w.sampler = &fixed_column;
    EXPECT_FALSE(tick_wildlife(w, sea_ground(), 7, {0.5f, 0.0f, 0.5f}, now, calm()));
    EXPECT_TRUE(w.creatures.empty());
    return w;
}

WildCreature swimmer(WildKind kind, glm::vec3 base, uint64_t id = 1) {
    WildCreature c;
    c.id = id;
    c.kind = kind;
    c.base = c.previous = c.position = base;
    c.size = 1.0f;
    c.ground_x = c.ground_z = std::numeric_limits<int32_t>::min();
    return c;
}

TEST(WildCells, ColumnsChooseKindsAndCounts) {
    struct Case {
        const char* what;
        int32_t height;
        uint8_t terrain_class;
        std::vector<WildKind> allowed;
        std::vector<size_t> counts;
    };
    const Case cases[] = {
        {"dry lowland", 3, 0, {}, {0}},
        {"dry coast", 5, 2, {}, {0}},
        {"lowland under water", -8, 3, {}, {0}},
        {"forest floor: two stones", 20, 4, {11, 12, 13}, {2}},
        {"uplands: two stones", 40, 5, {11, 12, 13}, {2}},
        {"shallow sea: five mackerel or a crab", 1, 0, {0, 7}, {5, 1}},
        {"shallow coast water", -5, 2, {0, 7}, {5, 1}},
        {"deep sea", -12, 0, {0, 1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 5}},
    };
    for (const Case& c : cases) {
        ColumnIs column(c.height, c.terrain_class);
        std::map<WildKind, int> seen;
        for (int32_t x = -20; x < 20; ++x) {
            const auto made = cell(12345, x, 3 * x - 7);
            if (made.empty()) {
                EXPECT_NE(std::find(c.counts.begin(), c.counts.end(), 0u), c.counts.end()) << c.what;
                continue;
            }
            EXPECT_NE(std::find(c.counts.begin(), c.counts.end(), made.size()), c.counts.end()) << c.what;
            for (const WildCreature& w : made) {
                EXPECT_EQ(w.kind, made[0].kind) << c.what << ": one kind a cell";
                EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), w.kind), c.allowed.end()) << c.what;
                ++seen[w.kind];
            }
            if (made[0].kind == 0) EXPECT_EQ(made.size(), 5u) << c.what;
            if (made[0].kind == 7) EXPECT_EQ(made.size(), 1u) << c.what;
        }
        if (c.counts.size() > 1 && c.counts[0] == 5) {
            EXPECT_GT(seen[0], 0) << c.what;
            EXPECT_GT(seen[7], 0) << c.what;
        }
    }
    ColumnIs deep(-12, 0);
    std::map<WildKind, int> kinds;
    for (int32_t x = -60; x < 60; ++x)
        for (const WildCreature& w : cell(99, x, 11))
            ++kinds[w.kind];
    EXPECT_EQ(kinds.size(), 8u) << "the deep sea holds all eight sea creatures";
}

// A sea creature of a fixed depth fraction swims that share of the water's depth below the
// surface at 3, at most 7.5 down, within 0.185 of it: the wrasse 0.64, the manta 0.73, the turtle
// 0.21 and the crab 0.97 (the fraction of the others is drawn).
TEST(WildCells, FixedDepthKindsSwimAtTheirShareOfTheDepth) {
    struct Case {
        WildKind kind;
        int32_t height;  // of the sea floor: the depth is 3 − height
        float y;         // below the surface
    };
    const Case cases[] = {
        {1, -5, 3.0f - 0.64f * 8.0f},   {1, -27, 3.0f - 7.5f},        {3, -5, 3.0f - 0.73f * 8.0f},
        {4, -27, 3.0f - 0.21f * 30.0f}, {4, -5, 3.0f - 0.21f * 8.0f}, {7, -3, 3.0f - 0.97f * 6.0f},
        {7, -27, 3.0f - 7.5f},
    };
    for (const Case& k : cases) {
        ColumnIs column(k.height, 0);
        int found = 0;
        for (int32_t x = -200; x < 200 && found < 3; ++x)
            for (const WildCreature& c : cell(4242, x, 5 - x)) {
                if (c.kind != k.kind) continue;
                ++found;
                EXPECT_NEAR(c.base.y, k.y, 0.185f + 1e-4f) << int(k.kind) << " " << k.height;
            }
        EXPECT_GE(found, 3) << int(k.kind) << " " << k.height;
    }
}

// Each creature of a cell draws its place from its own hash L (its id): x and z spread by f = 1.7
// round the sample point with salts 1 and 2, the height by 0.37 with salt 4, the size 0.83 + 0.29 u
// with salt 3 and the phase 0.64 u past the cell's angle with salt 5.
TEST(WildCells, EachCreatureDrawsItsPlaceSizeAndPhaseByItsOwnSalts) {
    ColumnIs deep(-12, 0);
    const uint64_t seed = 777;
    int checked = 0;
    for (int32_t x = -10; x < 10; ++x) {
        const auto made = cell(seed, x, 2 * x + 1);
        if (made.size() < 2) continue;
        const WildCreature& first = made.front();
        const auto u = [](uint64_t L, uint64_t k) { return base::unit_float(base::splitmix64(L ^ k)); };
        // The first creature fixes the cell's centre, height and angle; the rest follow from them.
        const float cx = first.base.x - (u(first.id, 1) - 0.5f) * 1.7f;
        const float cz = first.base.z - (u(first.id, 2) - 0.5f) * 1.7f;
        const float y = first.base.y - (u(first.id, 4) - 0.5f) * 0.37f;
        const float angle0 = first.phase - 0.64f * u(first.id, 5);
        EXPECT_NEAR(cx - std::floor(cx), 0.5f, 1e-4f) << "the centre of a column";
        for (const WildCreature& c : made) {
            EXPECT_NEAR(c.base.x, cx + (u(c.id, 1) - 0.5f) * 1.7f, 1e-4f);
            EXPECT_NEAR(c.base.z, cz + (u(c.id, 2) - 0.5f) * 1.7f, 1e-4f);
            EXPECT_NEAR(c.base.y, y + (u(c.id, 4) - 0.5f) * 0.37f, 1e-4f);
            EXPECT_NEAR(c.size, 0.83f + 0.29f * u(c.id, 3), 1e-6f);
            EXPECT_NEAR(c.phase, angle0 + 0.64f * u(c.id, 5), 1e-5f);
            ++checked;
        }
    }
    EXPECT_GT(checked, 10);
}

// A stone is shown where the cell at its ground height is air and the one right under it solid: a
// one-block shelf over air holds it, a gap over rock does not.
TEST(WildTick, AStoneRestsOnlyOnTheBlockRightUnderIt) {
    struct Case {
        const char* what;
        bool under;      // the block right under the stone's cell
        bool two_under;  // the block under that
        bool shown;
    };
    for (const Case& k :
         {Case{"on a shelf over air", true, false, true}, Case{"over a gap on rock", false, true, false},
          Case{"on solid rock", true, true, true}}) {
        Wildlife w = empty_wildlife();
        w.creatures = {swimmer(12, {8.5f, 8.0f, 8.5f})};
        const WildGround ground{[](int32_t, int32_t) { return 8; },
                                [k](int32_t, int32_t y, int32_t) {
                                    const bool solid = y == 7 ? k.under : y == 6 ? k.two_under : y < 6;
                                    return solid ? world::Block::Stone : world::Block::Air;
                                },
                                [](int32_t, int32_t, int32_t) -> uint8_t { return 1; }};
        tick_wildlife(w, ground, 7, {15.5f, 0.0f, 15.5f}, 1.2f, calm());
        EXPECT_EQ(w.creatures[0].shown, k.shown ? 1 : 0) << k.what;
    }
}

TEST(WildCells, CreaturesAreTheSameForTheSameSeedAndCell) {
    ColumnIs deep(-12, 0);
    const uint64_t seed = 12345;
    const auto a = cell(seed, -4, 9);
    ASSERT_FALSE(a.empty());
    const auto b = cell(seed, -4, 9);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].id, b[i].id);
        EXPECT_EQ(a[i].base, b[i].base);
    }
    EXPECT_NE(cell(seed, -4, 10).front().id, a.front().id);
    EXPECT_NE(cell(seed + 1, -4, 9).front().id, a.front().id);

    // The first creature's identity and place from the cell's state.
    const uint64_t state =
        base::splitmix64(seed ^ std::rotl(uint64_t(int64_t(9)), 31) ^ (uint64_t(int64_t(-4)) * 515792189ull));
    const uint64_t id = base::splitmix64(0x3458dd53a2dull ^ state ^ 0xac343451dc22ull);
    EXPECT_EQ(a.front().id, id);
    const int32_t px = -4 * 16 + 2 + int32_t(12.0f * base::unit_float(base::splitmix64(state)));
    const int32_t pz = 9 * 16 + 2 + int32_t(12.0f * base::unit_float(base::splitmix64(state ^ 1)));
    for (const WildCreature& w : a) {
        EXPECT_EQ(w.cell_x, -4);
        EXPECT_EQ(w.cell_z, 9);
        EXPECT_LE(std::abs(w.base.x - (px + 0.5f)), 0.85f) << "spread 1.7 round the sample point";
        EXPECT_LE(std::abs(w.base.z - (pz + 0.5f)), 0.85f);
        EXPECT_GE(w.size, 0.83f);
        EXPECT_LT(w.size, 1.12f);
        EXPECT_EQ(w.fresh, 1);
        EXPECT_EQ(w.shown, 0);
        EXPECT_EQ(w.ground_x, std::numeric_limits<int32_t>::min());
        // Depth 15: never deeper than 7.5 below the surface, give or take the 0.37 spread.
        EXPECT_GE(w.base.y, 3.0f - 7.5f - 0.185f);
        EXPECT_LE(w.base.y, 3.0f + 0.185f);
    }
    // Stones lie on the ground itself.
    ColumnIs forest(20, 4);
    for (const WildCreature& w : cell(seed, 2, 2)) {
        EXPECT_NEAR(w.base.y, 20.0f, 0.185f);
        EXPECT_GE(w.kind, kFirstWildStone);
    }
}

TEST(WildCells, TheWorkerMakesWhatTheGameThreadMakes) {
    ColumnIs deep(-12, 0);
    auto [job_tx, job_rx] = base::unbounded<WildJob>();
    auto [result_tx, result_rx] = base::unbounded<WildCellResult>();
    auto handle = spawn_named("wild-test", [rx = std::move(job_rx), tx = std::move(result_tx)]() mutable {
        wildlife_worker(std::move(rx), std::move(tx), &fixed_column);
    });
    ASSERT_TRUE(handle);
    ASSERT_TRUE(job_tx.send({777, 5, -6, 42}));
    const std::optional<WildCellResult> got = result_rx.recv();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->x, 5);
    EXPECT_EQ(got->z, -6);
    EXPECT_EQ(got->generation, 42u);
    const auto here = cell(777, 5, -6);
    ASSERT_EQ(got->creatures.size(), here.size());
    for (size_t i = 0; i < here.size(); ++i)
        EXPECT_EQ(got->creatures[i].id, here[i].id);
    // Dropping the last sender ends the worker.
    { auto gone = std::move(job_tx); }
    EXPECT_TRUE(handle->join());
}

TEST(WildTick, TheWindowIsBuiltOnceAndKeptWhileThePlayerStays) {
    ColumnIs deep(-12, 0);
    Wildlife w;
    w.sampler = &fixed_column;
    const glm::vec3 player{8.0f, 0.0f, 8.0f};
    tick_wildlife(w, sea_ground(), 5, player, 10.0f, calm());
    size_t expected = 0;
    for (int32_t z = -3; z <= 3; ++z)
        for (int32_t x = -3; x <= 3; ++x)
            expected += cell(5, x, z).size();
    EXPECT_EQ(w.creatures.size(), expected) << "49 cells made inline";
    EXPECT_TRUE(w.has_cell);
    EXPECT_FLOAT_EQ(w.last_update, 10.0f);
    ASSERT_FALSE(w.creatures.empty());
    const std::vector<WildCreature> before = w.creatures;
    EXPECT_TRUE(std::all_of(before.begin(), before.end(), [](const WildCreature& c) {
        return c.fresh == 0 && c.previous == c.position;
    })) << "a fresh creature starts still";

    // Within 0.16 s nothing moves and no sound is chosen.
    EXPECT_FALSE(tick_wildlife(w, sea_ground(), 5, player, 10.15f, calm()));
    EXPECT_FLOAT_EQ(w.last_update, 10.0f);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(w.creatures[i].position, before[i].position);
    // At 0.16 s they move along their paths.
    tick_wildlife(w, sea_ground(), 5, player, 10.17f, calm());
    EXPECT_FLOAT_EQ(w.last_update, 10.17f);
    size_t moved = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(w.creatures[i].previous, before[i].position);
        if (w.creatures[i].position != before[i].position) ++moved;
    }
    EXPECT_GT(moved, before.size() / 2);
    // A clock behind the last update rebuilds the window.
    tick_wildlife(w, sea_ground(), 5, player, 2.0f, calm());
    EXPECT_EQ(w.creatures.size(), expected);
    EXPECT_EQ(w.creatures[0].fresh, 0);
    EXPECT_EQ(w.creatures[0].previous, w.creatures[0].position);
}

TEST(WildTick, SteppingIntoTheNextCellKeepsTheOverlapOrRebuildsWithoutFluids) {
    ColumnIs deep(-12, 0);
    for (const bool fluids : {true, false}) {
        Wildlife w;
        w.sampler = &fixed_column;
        WildStreaming s;
        s.fluids_on = fluids;
        tick_wildlife(w, sea_ground(), 5, {8.0f, 0.0f, 8.0f}, 10.0f, s);
        std::map<uint64_t, WildCreature> old;
        for (const WildCreature& c : w.creatures)
            old[c.id] = c;
        tick_wildlife(w, sea_ground(), 5, {24.5f, 0.0f, 8.0f}, 10.02f, s);
        EXPECT_EQ(w.last_cell_x, 1);
        size_t expected = 0;
        for (int32_t z = -3; z <= 3; ++z)
            for (int32_t x = -2; x <= 4; ++x)
                expected += cell(5, x, z).size();
        ASSERT_EQ(w.creatures.size(), expected) << fluids;
        size_t kept_moving = 0, new_cells = 0;
        for (const WildCreature& c : w.creatures) {
            EXPECT_GE(c.cell_x, -2);
            if (c.cell_x == 4) {
                ++new_cells;
                EXPECT_FALSE(old.contains(c.id));
                continue;
            }
            ASSERT_TRUE(old.contains(c.id));
            // Kept creatures carry on from where they were; rebuilt ones start afresh.
            if (c.previous == old[c.id].position && c.previous != c.position) ++kept_moving;
        }
        EXPECT_GT(new_cells, 0u);
        if (fluids)
            EXPECT_EQ(kept_moving, w.creatures.size() - new_cells);
        else
            EXPECT_EQ(kept_moving, 0u);
    }
}

TEST(WildTick, WorkerResultsAreTakenOnlyWhileWantedAndCurrent) {
    ColumnIs deep(-12, 0);
    Wildlife w;
    w.sampler = &fixed_column;
    tick_wildlife(w, sea_ground(), 5, {8.0f, 0.0f, 8.0f}, 10.0f, strained());
    // Stand in for the worker: its job and result channels are ours.
    auto [job_tx, job_rx] = base::unbounded<WildJob>();
    auto [result_tx, result_rx] = base::unbounded<WildCellResult>();
    w.jobs = job_tx;
    w.results = result_rx;
    const size_t inline_count = w.creatures.size();
    tick_wildlife(w, sea_ground(), 5, {24.5f, 0.0f, 8.0f}, 10.02f, strained());
    EXPECT_EQ(w.pending.size(), 7u) << "only the new column is asked for";
    std::vector<WildJob> jobs;
    while (auto j = job_rx.try_recv())
        jobs.push_back(*j);
    ASSERT_EQ(jobs.size(), 7u);
    for (const WildJob& j : jobs) {
        EXPECT_EQ(j.x, 4);
        EXPECT_EQ(j.seed, 5u);
        EXPECT_EQ(j.generation, w.generation);
    }
    const size_t kept = w.creatures.size();
    EXPECT_LT(kept, inline_count);

    const auto answer = [&](int32_t x, int32_t z, uint32_t generation) {
        WildCellResult r{x, z, generation, cell(5, x, z)};
        ASSERT_FALSE(r.creatures.empty());
        ASSERT_TRUE(result_tx.send(std::move(r)));
    };
    answer(4, 0, w.generation);      // wanted
    answer(0, 0, w.generation);      // never asked for
    answer(4, 1, w.generation + 1);  // another generation
    tick_wildlife(w, sea_ground(), 5, {24.5f, 0.0f, 8.0f}, 10.03f, strained());
    EXPECT_EQ(w.creatures.size(), kept + cell(5, 4, 0).size());
    EXPECT_EQ(w.pending.size(), 6u);

    // Four cells away, the rest of the old column is no longer wanted.
    answer(4, 1, w.generation);
    tick_wildlife(w, sea_ground(), 5, {24.5f + 16.0f * 7.0f, 0.0f, 8.0f}, 10.04f, strained());
    for (const WildCreature& c : w.creatures)
        EXPECT_NE(c.cell_x, 4);
    for (const auto& p : w.pending)
        EXPECT_GE(p.first, 5);

    // A rebuild (the clock behind) makes the cells inline and forgets the old generation's.
    const uint32_t generation = w.generation;
    tick_wildlife(w, sea_ground(), 5, {24.5f + 16.0f * 7.0f, 0.0f, 8.0f}, 1.0f, strained());
    EXPECT_EQ(w.generation, generation + 1);
    EXPECT_TRUE(w.pending.empty());
    const size_t rebuilt = w.creatures.size();
    answer(9, 0, generation);
    tick_wildlife(w, sea_ground(), 5, {24.5f + 16.0f * 7.0f, 0.0f, 8.0f}, 1.01f, strained());
    EXPECT_EQ(w.creatures.size(), rebuilt);

    // A worker whose channel closed is let go.
    { auto gone = std::move(result_tx); }
    tick_wildlife(w, sea_ground(), 5, {24.5f + 16.0f * 7.0f, 0.0f, 8.0f}, 1.02f, strained());
    EXPECT_FALSE(w.jobs.has_value());
}

// The travel that strains the streaming is faster than 15 blocks a second across the ground;
// climbing and falling do not count.
TEST(WildStreaming, TravelIsFastPastFifteenBlocksASecondAcrossTheGround) {
    const world::World w =
        world::World::create(7001, world::ForestGenerator::Models, world::WorldKind::Biomes, 1, 1);
    Player player;
    player.position = {120.5f, 80.0f, -40.5f};
    const struct {
        glm::vec3 velocity;
        bool fast;
    } speeds[] = {{{15.0f, 0.0f, 0.0f}, false},
                  {{15.0f, 0.0f, 0.1f}, true},
                  {{-9.0f, 0.0f, 12.0f}, false},
                  {{-9.0f, 0.0f, 12.01f}, true},
                  {{0.0f, -40.0f, 0.0f}, false}};
    for (const auto& s : speeds) {
        player.velocity = s.velocity;
        EXPECT_EQ(wild_streaming(player, w).fast_travel, s.fast) << s.velocity.x << " " << s.velocity.z;
    }
}

// The loaded margin is the distance to the nearest chunk within three chunks that is not loaded:
// with nothing loaded, the player's own chunk; once the disc around the player has streamed in, the
// nearest edge of what lies beyond it.
TEST(WildStreaming, TheLoadedMarginReachesTheNearestChunkNotLoaded) {
    world::World w = world::World::create(7001, world::ForestGenerator::Models, world::WorldKind::Moon, 1, 2);
    Player player;
    player.position = {5.0f * float(world::kChunkSize) + 4.0f, 60.0f, 6.0f};  // in chunk (5, 0)
    EXPECT_EQ(wild_streaming(player, w).loaded_margin, 0.0f);

    auto t = std::chrono::steady_clock::time_point{};
    world::state_of(w).stream_clock = [&t] { return t; };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        t += std::chrono::milliseconds(16);
        world::stream_world(w, player.position.x, player.position.y, player.position.z);
        const auto [ready, total] = world::chunks_ready_around(w, player.position.x, player.position.y,
                                                               player.position.z, w.view_radius());
        if (ready == total && world::state_of(w).in_flight.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The disc of one chunk around chunk (5, 0) is in, its ring is not: the nearest chunk missing is
    // (3, 0), whose east edge lies a chunk and 4 blocks west of the player; the ring to the south
    // begins a chunk and 6 blocks away.
    constexpr int32_t c = world::kChunkSize;
    for (int32_t cz = -1; cz <= 1; ++cz)
        for (int32_t cx = 4; cx <= 6; ++cx)
            ASSERT_TRUE(w.is_chunk_loaded(cx * c, cz * c)) << cx << " " << cz;
    ASSERT_FALSE(w.is_chunk_loaded(3 * c, 0));
    ASSERT_FALSE(w.is_chunk_loaded(5 * c, -2 * c));
    EXPECT_FLOAT_EQ(wild_streaming(player, w).loaded_margin, float(c + 4));
}

TEST(WildTick, TheWorkerStartsOnlyWhileStreamingIsStrained) {
    ColumnIs deep(-12, 0);
    struct Case {
        WildStreaming streaming;
        bool worker;
    };
    WildStreaming fast, off, near_margin;
    fast.fast_travel = true;
    off.fluids_on = false;
    off.loaded_margin = 0.0f;
    near_margin.loaded_margin = 48.0f;
    const Case cases[] = {
        {calm(), false}, {strained(), true}, {fast, true}, {off, false}, {near_margin, false}};
    for (const Case& c : cases) {
        Wildlife w;
        w.sampler = &fixed_column;
        tick_wildlife(w, sea_ground(), 5, {8.0f, 0.0f, 8.0f}, 10.0f, c.streaming);
        EXPECT_FALSE(w.jobs.has_value()) << "the first window is made inline";
        tick_wildlife(w, sea_ground(), 5, {24.5f, 0.0f, 8.0f}, 10.02f, c.streaming);
        EXPECT_EQ(w.jobs.has_value(), c.worker) << c.streaming.loaded_margin;
        EXPECT_EQ(!w.pending.empty(), c.worker);
        if (!c.worker) continue;
        // The worker answers every asked cell.
        const size_t kept = w.creatures.size();
        size_t want = 0;
        for (int32_t z = -3; z <= 3; ++z)
            want += cell(5, 4, z).size();
        float now = 10.03f;
        for (int i = 0; i < 500 && !w.pending.empty(); ++i, now += 0.01f) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            tick_wildlife(w, sea_ground(), 5, {24.5f, 0.0f, 8.0f}, now, c.streaming);
        }
        EXPECT_TRUE(w.pending.empty());
        EXPECT_EQ(w.creatures.size(), kept + want);
    }
}

TEST(WildTick, ACollectedCreatureNeverComesBack) {
    ColumnIs deep(-12, 0);
    Wildlife w;
    w.sampler = &fixed_column;
    tick_wildlife(w, sea_ground(), 5, {8.0f, 0.0f, 8.0f}, 10.0f, calm());
    const WildCreature first = w.creatures.front();
    ASSERT_EQ(first.shown, 1);
    const auto at = take_wild_creature(w, first.id, 10.0f);
    ASSERT_TRUE(at);
    EXPECT_EQ(*at, first.position);
    EXPECT_FALSE(take_wild_creature(w, first.id, 10.0f));
    tick_wildlife(w, sea_ground(), 5, {8.0f, 0.0f, 8.0f}, 1.0f, calm());  // rebuilt
    for (const WildCreature& c : w.creatures)
        EXPECT_NE(c.id, first.id);
    EXPECT_TRUE(w.taken.contains(first.id));
}

TEST(WildTick, SmallFishShyAwayFromThePlayer) {
    struct Case {
        float distance;
        float push;
    };
    const Case cases[] = {{1.0f, 0.76f * (1.0f - 1.0f / 2.8f)},
                          {2.0f, 0.76f * (1.0f - 2.0f / 2.8f)},
                          {2.8f, 0.0f},
                          {4.0f, 0.0f}};
    for (const WildKind kind : {WildKind(0), WildKind(1), WildKind(5)}) {
        for (const Case& c : cases) {
            Wildlife w = empty_wildlife(1.0f);
            // Where its path puts it at this update, with nobody near.
            Wildlife alone = w;
            alone.creatures = {swimmer(kind, {8.5f, 0.0f, 8.5f})};
            tick_wildlife(alone, sea_ground(), 7, {15.5f, 0.0f, 15.5f}, 1.2f, calm());
            const glm::vec3 free = alone.creatures[0].position;
            w.creatures = {swimmer(kind, {8.5f, 0.0f, 8.5f})};
            const glm::vec3 player = free + glm::vec3(c.distance, 0.0f, 0.0f);
            tick_wildlife(w, sea_ground(), 7, player, 1.2f, calm());
            const glm::vec3 at = w.creatures[0].position;
            const float push = kind <= 1 ? c.push : 0.0f;
            EXPECT_NEAR(free.x - at.x, push, 1e-4f) << kind << " at " << c.distance;
            EXPECT_NEAR(at.z, free.z, 1e-5f);
            EXPECT_NEAR(at.y, free.y, 1e-5f);
            if (push > 0.0f) EXPECT_NE(w.creatures[0].yaw, alone.creatures[0].yaw) << "it turns away";
        }
    }
}

TEST(WildTick, CreaturesKeepToTheirWaterAndStonesToRock) {
    struct Case {
        const char* what;
        WildKind kind;
        int32_t floor;
        bool loaded;
        bool offload;
        bool shown;
        float y;  // below -100: not checked
        float base_y = -1.0f;
    };
    const Case cases[] = {
        {"a shark in deep water", 5, -10, true, false, true, -1000.0f},
        {"a shark at the surface is kept below it", 5, -10, true, false, true, 3.0f - 0.55f, 2.9f},
        {"a turtle on the floor is kept above it", 4, -2, true, false, true, -2.0f + 0.32f, -2.5f},
        {"a sunfish in water too shallow for it", 2, 2, true, false, false, -1000.0f},
        {"a crab on the sea floor", 7, -4, true, false, true, -4.0f + 0.11f},
        {"a crab on dry land", 7, 5, true, false, false, 5.0f + 0.11f},
        {"a fish over an unloaded chunk, kept when not offloading", 0, -10, false, false, true, -1000.0f},
        {"a fish over an unloaded chunk while offloading", 0, -10, false, true, false, -1000.0f},
        {"a stone on rock", 12, 8, true, false, true, 8.0f - 0.028f},
        {"a stone under water", 12, -3, true, false, false, -3.0f - 0.028f},
    };
    for (const Case& c : cases) {
        Wildlife w = empty_wildlife();
        w.creatures = {swimmer(c.kind, {8.5f, c.kind >= 11 ? float(c.floor) : c.base_y, 8.5f})};
        w.creatures[0].phase = 0.4f;
        const WildStreaming s = c.offload ? strained() : calm();
        tick_wildlife(w, sea_ground(c.floor, c.loaded), 7, {15.5f, 0.0f, 15.5f}, 1.2f, s);
        const WildCreature& got = w.creatures[0];
        EXPECT_EQ(got.shown, c.shown ? 1 : 0) << c.what;
        if (c.y > -100.0f) EXPECT_NEAR(got.position.y, c.y, 1e-5f) << c.what;
        if (c.kind < 7 && c.shown) {
            const float clear = (c.kind == 5 ? 0.55f : 0.32f) * got.size;
            EXPECT_GE(got.position.y, float(c.floor) + clear - 1e-5f) << c.what;
            EXPECT_LE(got.position.y, 3.0f - clear + 1e-5f) << c.what;
        }
        if (c.kind >= 11) EXPECT_FLOAT_EQ(got.yaw, 0.4f) << "a stone keeps its yaw";
    }
}

TEST(WildTick, TheNearestMovingCreatureInWaterSpeaks) {
    Wildlife w = empty_wildlife();
    const glm::vec3 player{0.5f, 0.0f, 0.5f};
    // Two mackerel and a crab: after a first update they have moved.
    w.creatures = {swimmer(0, {4.0f, 0.0f, 0.5f}, 11), swimmer(0, {2.0f, 0.0f, 0.5f}, 12),
                   swimmer(7, {0.5f, 0.0f, 3.0f}, 13)};
    w.next_sound = 100.0f;
    EXPECT_FALSE(tick_wildlife(w, sea_ground(-2), 7, player, 1.2f, calm())) << "not due yet";
    w.next_sound = 0.0f;
    const auto sound = tick_wildlife(w, sea_ground(-2), 7, player, 1.4f, calm());
    ASSERT_TRUE(sound);
    const WildCreature* nearest = &w.creatures[0];
    for (const WildCreature& c : w.creatures)
        if (glm::length(c.position - player) < glm::length(nearest->position - player)) nearest = &c;
    EXPECT_EQ(sound->position, nearest->position);
    const float d = glm::length(nearest->position - player);
    if (nearest->kind == 7) {
        EXPECT_EQ(sound->name, "crab_scuttle");
        EXPECT_FLOAT_EQ(sound->volume, 0.20f);
    } else {
        EXPECT_EQ(sound->name, "reef_rustle");
        EXPECT_FLOAT_EQ(sound->volume, d < 2.8f ? 0.31f : 0.20f);
    }
    EXPECT_GE(w.next_sound, 1.4f + 3.1f);
    EXPECT_LT(w.next_sound, 1.4f + 5.9f);
    EXPECT_FALSE(tick_wildlife(w, sea_ground(-2), 7, player, 1.6f, calm())) << "one sound, then a pause";

    // Out of reach, or hidden, nothing speaks.
    // A jellyfish drifting between 5.8 and 7.2 blocks away is out of reach.
    Wildlife far = empty_wildlife();
    far.creatures = {swimmer(6, {7.0f, 0.0f, 0.5f})};
    tick_wildlife(far, sea_ground(-2), 7, player, 1.2f, calm());
    EXPECT_FALSE(tick_wildlife(far, sea_ground(-2), 7, player, 3.2f, calm()));
    far.creatures = {swimmer(6, {5.0f, 0.0f, 0.5f})};
    far.next_sound = 0.0f;
    tick_wildlife(far, sea_ground(-2), 7, player, 3.4f, calm());
    EXPECT_TRUE(tick_wildlife(far, sea_ground(-2), 7, player, 5.4f, calm())) << "nearer, it speaks";
    Wildlife dry = empty_wildlife();
    dry.creatures = {swimmer(2, {1.5f, 0.0f, 0.5f})};
    tick_wildlife(dry, sea_ground(2), 7, player, 1.2f, calm());
    EXPECT_FALSE(tick_wildlife(dry, sea_ground(2), 7, player, 1.4f, calm()));
}

TEST(WildTick, ACreatureWithoutAPathIsABrokenInvariant) {
    Wildlife w = empty_wildlife();
    w.creatures = {swimmer(9, {0.5f, 0.0f, 0.5f})};
    EXPECT_THROW(tick_wildlife(w, sea_ground(), 7, {0.5f, 0.0f, 0.5f}, 1.2f, calm()), Panic);
}

TEST(WildDraw, InstancesBlendBetweenUpdatesAndTurnTheShortWay) {
    WildCreature c = swimmer(5, {0.0f, 0.0f, 0.0f});
    c.previous = {0.0f, 1.0f, 0.0f};
    c.position = {2.0f, 1.0f, 4.0f};
    c.previous_yaw = 3.1f;
    c.yaw = -3.1f;
    const auto root = [&](float t) {
        std::vector<models::PosedPart> parts;
        wild_instance_transform(c, t, {}, 5.0f, parts);
        return parts;
    };
    const auto posed = [&](glm::vec3 p, float h) {
        std::vector<models::PosedPart> parts;
        glm::mat4 m = glm::mat4_cast(glm::quat(std::cos(h / 2), 0.0f, std::sin(h / 2), 0.0f));
        m[3] = glm::vec4(p, 1.0f);
        models::pose_wild_asset(5, m, 5.0f, parts);
        return parts;
    };
    const auto same = [](const std::vector<models::PosedPart>& a, const std::vector<models::PosedPart>& b) {
        EXPECT_EQ(a.size(), b.size());
        float worst = 0.0f;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            for (int k = 0; k < 4; ++k)
                worst = std::max(worst, glm::length(a[i].model[k] - b[i].model[k]));
        return worst;
    };
    EXPECT_LT(same(root(0.0f), posed(c.previous, 3.1f)), 1e-4f);
    EXPECT_LT(same(root(1.0f), posed(c.position, 3.1f + 0.0831853f)), 1e-3f);
    EXPECT_LT(same(root(0.5f), posed({1.0f, 1.0f, 2.0f}, 3.1f + 0.0415927f)), 1e-3f) << "through pi";
    // The size scales the model; the clip runs from its phase.
    c.size = 1.1f;
    c.phase = 0.7f;
    std::vector<models::PosedPart> scaled, want;
    wild_instance_transform(c, 0.0f, {}, 5.0f, scaled);
    glm::mat4 m = glm::mat4_cast(glm::quat(std::cos(1.55f), 0.0f, std::sin(1.55f), 0.0f));
    for (int i = 0; i < 3; ++i)
        m[i] *= 1.1f;
    m[3] = glm::vec4(c.previous, 1.0f);
    models::pose_wild_asset(5, m, 5.7f, want);
    EXPECT_LT(same(scaled, want), 1e-4f);
}

TEST(WildDraw, StonesAreStaticShapesCoarserPastSixteenBlocks) {
    ASSERT_GT(models::shape_bounds().size(), 3316u + 2 * 14 + 1);
    for (const WildKind kind : {WildKind(8), WildKind(11), WildKind(14)}) {
        WildCreature c = swimmer(kind, {16.0f, 0.0f, 0.0f});
        c.phase = 1.0f;
        for (const auto& [x, far] : {std::pair{16.0f, false}, std::pair{16.01f, true}}) {
            c.previous = c.position = {x, 0.0f, 0.0f};
            std::vector<models::PosedPart> parts;
            wild_instance_transform(c, 1.0f, {0.0f, 0.0f, 0.0f}, 3.0f, parts);
            ASSERT_EQ(parts.size(), 1u);
            EXPECT_EQ(parts[0].shape, 3316u + 2u * kind + (far ? 1u : 0u)) << kind << " at " << x;
            EXPECT_EQ(parts[0].packed_material, kind + 120u);
            EXPECT_EQ(parts[0].tint, glm::vec4(1.0f));
            EXPECT_NEAR(parts[0].model[3].x, x, 1e-5f);
            EXPECT_EQ(parts[0].neighbours[0], glm::mat4(1.0f));
        }
    }
}

// The atlas holds each tool and stone at the ids the drawing uses, shaped like what it names:
// lying on the ground, a tool long and thin with a wooden haft and an iron head, a stone round
// and grey; the far shape lighter than the near one.
TEST(WildDraw, TheStillShapesAreToolsAndStonesRestingOnTheGround) {
    struct Case {
        WildKind kind;
        bool tool;
        float min_length, max_length;  // the longest side of the shape's box
    };
    const Case cases[] = {{8, true, 0.55f, 0.8f},  {9, true, 0.8f, 0.95f},   {10, true, 2.0f, 2.4f},
                          {11, false, 0.2f, 0.4f}, {12, false, 0.45f, 0.8f}, {13, false, 0.2f, 0.4f},
                          {14, false, 0.15f, 0.3f}};
    const auto& atlas = models::shape_atlas().shapes;
    for (const Case& c : cases) {
        size_t near_triangles = 0;
        for (const uint32_t far : {0u, 1u}) {
            const uint32_t id = 3316u + 2u * c.kind + far;
            ASSERT_LE(id, atlas.size());
            const models::OrganicShape& s = atlas[id - 1];
            ASSERT_FALSE(s.vertices.empty()) << id;
            glm::vec3 lo(1e9f), hi(-1e9f);
            int wooden = 0, grey = 0;
            for (const models::ShapeVertex& v : s.vertices) {
                const glm::vec3 p(v.position[0], v.position[1], v.position[2]);
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
                const float r = v.shade[0], b = v.shade[2];
                if (r > 1.8f * b && r > 0.05f) ++wooden;
                if (std::abs(r - b) < 0.35f * std::max(r, b)) ++grey;
            }
            const glm::vec3 size = hi - lo;
            const float longest = std::max({size.x, size.y, size.z});
            EXPECT_NEAR(lo.y, 0.0f, 1e-4f) << id << ": rests on the ground";
            EXPECT_GT(longest, c.min_length) << id;
            EXPECT_LT(longest, c.max_length) << id;
            if (c.tool) {
                EXPECT_EQ(longest, size.x) << id << ": lies along x";
                EXPECT_LT(size.y, 0.2f * longest) << id << ": lies flat";
                EXPECT_GT(wooden, 0) << id;
                EXPECT_GT(grey, 0) << id;
            } else {
                EXPECT_GT(size.y, 0.35f * longest) << id << ": a lump, not a slab";
                EXPECT_EQ(wooden, 0) << id;
                EXPECT_EQ(grey, int(s.vertices.size())) << id;
            }
            if (far == 0)
                near_triangles = s.indices.size();
            else
                EXPECT_LT(s.indices.size(), near_triangles) << id;
        }
    }
}

TEST(WildDraw, OnlyShownCreaturesWithinReachAreDrawn) {
    Wildlife w;
    w.last_update = 2.0f;
    WildCreature near = swimmer(12, {10.0f, 0.0f, 0.0f}, 1), hidden = near, far = near;
    near.shown = hidden.shown = far.shown = 1;
    hidden.shown = 0;
    far.previous = far.position = {52.01f, 0.0f, 0.0f};
    w.creatures = {near, hidden, far};
    std::vector<models::PosedPart> parts;
    draw_wildlife(w, {}, 2.0f, 52.0f, parts);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_NEAR(parts[0].model[3].x, 10.0f, 1e-5f);
}

TEST(WildPick, TheNearestHitWithinReachOfTheEyeIsAimed) {
    // The stand-in shape pick: every drawn part is a ball of 0.3 round its origin.
    const glm::vec3 origin{0.0f, 0.0f, 0.0f}, dir{0.0f, 0.0f, -1.0f};
    const PartsPick balls = [&](std::span<const models::PosedPart> parts,
                                float limit) -> std::optional<float> {
        std::optional<float> best;
        for (const models::PosedPart& p : parts) {
            const glm::vec3 c(p.model[3]);
            const float t = glm::dot(c - origin, dir);
            const glm::vec3 q = origin + t * dir - c;
            if (glm::dot(q, q) > 0.09f) continue;
            const float d = t - std::sqrt(0.09f - glm::dot(q, q));
            if (d >= 0.0f && d < limit && (!best || d < *best)) best = d;
        }
        return best;
    };
    Wildlife w;
    EXPECT_EQ(pick_wild_creature(w, origin, dir, origin, 0.0f, 10.0f, balls).kind, 0xFFFF);
    WildCreature a = swimmer(12, {0.0f, 0.0f, -4.0f}, 21), b = swimmer(13, {0.0f, 0.0f, -3.0f}, 22);
    WildCreature far = swimmer(11, {0.0f, 0.0f, -5.8f}, 23), hidden = swimmer(11, {0.0f, 0.0f, -1.0f}, 24);
    a.shown = b.shown = far.shown = 1;
    w.creatures = {a, b, hidden};
    WildHit hit = pick_wild_creature(w, origin, dir, origin, 0.0f, 10.0f, balls);
    EXPECT_EQ(hit.id, 22u) << "the nearer of two, whatever their order";
    EXPECT_EQ(hit.kind, 13);
    EXPECT_NEAR(hit.distance, 2.7f, 1e-5f);
    EXPECT_EQ(pick_wild_creature(w, origin, dir, origin, 0.0f, 2.5f, balls).kind, 0xFFFF)
        << "nothing nearer than the limit";
    // Hit 5.5 from the eye: beyond reach, even alone.
    w.creatures = {far};
    EXPECT_EQ(pick_wild_creature(w, origin, dir, origin, 0.0f, 10.0f, balls).kind, 0xFFFF);
    far.previous = far.position = {0.0f, 0.0f, -5.6f};
    w.creatures = {far};
    EXPECT_EQ(pick_wild_creature(w, origin, dir, origin, 0.0f, 10.0f, balls).id, 23u);
}

}  // namespace
}  // namespace mf::game
