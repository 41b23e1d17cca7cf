#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "surveys/far_surveys.h"
#include "world/far/far_build.h"
#include "world/far/far_map.h"
#include "world/far/far_mesh.h"
#include "world/far/far_pool.h"
#include "world/far/far_shade.h"
#include "world/far/horizon.h"
#include "world/gen/column/column_cache.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

std::vector<std::pair<int32_t, int32_t>> cells_and_radii(const std::vector<FarMeshRing>& rings) {
    // The radius a ring was made from is not kept; its half width from the centre is.
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const auto& r : rings)
        out.emplace_back(r.cell, r.x1 - r.x0);
    return out;
}

TEST(FarMeshRings, LayoutFollowsTheLimitAndRadii) {
    struct Case {
        float limit, inner;
        std::vector<int32_t> cells;
    };
    const Case cases[] = {
        {3000.0f, 0.0f, {4, 8, 16, 32, 64}},
        {1000.0f, 0.0f, {4, 8, 16}},
        {8000.0f, 0.0f, {4, 8, 16, 32, 64, 128}},
        {3000.0f, 200.0f, {8, 4, 8, 16, 32, 64}},
    };
    for (const Case& c : cases) {
        const auto rings = far_mesh_rings(1000, -700, c.limit, 500.0f, c.inner);
        std::vector<int32_t> cells;
        for (const auto& r : rings)
            cells.push_back(r.cell);
        EXPECT_EQ(cells, c.cells) << c.limit << " " << c.inner;
        for (size_t k = 0; k < rings.size(); ++k) {
            const auto& r = rings[k];
            // Bounds on the grid of the coarser of this ring and the next, counted from 48.
            const int32_t m = k + 1 < rings.size() ? std::max(r.cell, rings[k + 1].cell) : r.cell;
            for (int32_t v : {r.x0, r.z0, r.x1, r.z1})
                EXPECT_EQ(((v - 48) % m + m) % m, 0) << k;
            EXPECT_EQ(r.has_inner, k > 0 ? 1 : 0);
            EXPECT_EQ(r.flag, c.inner > 0.0f && r.cell == 4);
            if (k > 0)
                EXPECT_EQ(std::tuple(r.inner_x0, r.inner_x1), std::tuple(rings[k - 1].x0, rings[k - 1].x1));
        }
    }
    // near 500: ring radii 500, 752 (r8), 1344 …; the 4-block ring reaches at least 500 out.
    const auto rings = far_mesh_rings(48, 48, 3000.0f, 500.0f, 0.0f);
    EXPECT_LE(rings[0].x0, 48 - 500);
    EXPECT_GE(rings[0].x1, 48 + 500);
    EXPECT_LE(rings[1].x0, 48 - 752);
    EXPECT_GT(rings[1].x0, 48 - 752 - 16);
    EXPECT_LE(rings.back().x0, 48 - 3000);
    (void)cells_and_radii;
}

FarBake flat_bake(float height, float near, float inner) {
    // A three-level bake of grid 512 whose relief holds one height everywhere.
    FarBake bake;
    bake.grid = 512;
    bake.level_count = 3;
    bake.near_radius = near;
    bake.inner_radius = inner;
    const uint64_t chunk = far_layer_chunk_bytes(512);
    auto layer = std::make_shared<FarLayer>(6 * chunk, uint8_t{0});
    const auto h = static_cast<uint16_t>(
        std::lround((height - kFarHeightOffset) / (kFarHeightScale * 255.0f) * 65535.0f));
    for (uint64_t level = 0; level < 3; ++level) {
        uint8_t* relief = layer->data() + (2 * level + 1) * chunk;
        for (size_t i = 0; i < 512 * 512; ++i) {
            relief[i * 8 + 6] = static_cast<uint8_t>(h & 0xff);
            relief[i * 8 + 7] = static_cast<uint8_t>(h >> 8);
        }
    }
    bake.far_layer = layer;
    return bake;
}

TEST(FarMeshRings, GeomorphSlidesOddVerticesInTheBand) {
    const FarBake bake = flat_bake(20.0f, 500.0f, 0.0f);
    FarMorphContext ctx{far_mesh_rings(48, 48, 3000.0f, 500.0f, 0.0f), &bake, 48.0f, 48.0f, true};
    const FarMeshRing& ring16 = ctx.rings[2];
    ASSERT_EQ(ring16.cell, 16);
    struct Case {
        int32_t x;
        float expected;
    };
    // Odd positions of the 16-grid are 16 past a multiple of 32 (from 48).
    const Case cases[] = {
        {48 + 1296, 48 + 1280},  // 1296 ≥ 1290 out: fully on its even neighbour
        {48 + 1040, 48 + 1040},  // 1040 ≤ 1100: unmoved
        {48 + 1312, 48 + 1312},  // even vertices never move
    };
    for (const Case& c : cases) {
        const int32_t a = (c.x - ring16.x0) / 16;
        const int32_t b = (48 - ring16.z0) / 16;
        const FarVertex v = morph_far_vertex(ctx, ring16, a, b);
        EXPECT_FLOAT_EQ(v.x, c.expected) << c.x;
        EXPECT_FLOAT_EQ(v.z, 48.0f);
        ASSERT_TRUE(v.found);
        EXPECT_NEAR(v.height, 20.0f, 0.01f);
    }
    ctx.geomorph = false;
    EXPECT_FLOAT_EQ(morph_far_vertex(ctx, ring16, (48 + 1296 - ring16.x0) / 16, 0).x, 48.0f + 1296.0f);
    // Covered points: the centre by the first ring, one in a ring's hole by the ring inside it.
    ctx.geomorph = true;
    EXPECT_TRUE(far_mesh_covers(ctx, 60.0f, 40.0f));
    EXPECT_TRUE(far_mesh_covers(ctx, 48.0f + 700.0f, 48.0f));
    EXPECT_FALSE(far_mesh_covers(ctx, 48.0f + 9000.0f, 48.0f));
}

TEST(FarMapRecentre, ShiftsWindowsAndRotatesRings) {
    FarMap map;
    map.built = true;
    map.grid = 4;
    map.level_count = 2;
    map.level_windows = {FarLevelWindow{0, 0, 4, 0, 0, 3, 3}, FarLevelWindow{0, 0, 4, 0, 0, 3, 3}};
    map.level_cells.assign(2, std::vector<FarCell>(16));
    for (size_t l = 0; l < 2; ++l)
        for (size_t i = 0; i < 16; ++i)
            map.level_cells[l][i].height = static_cast<int16_t>(i);
    map.shown_tiles.assign(2, std::vector<uint64_t>(1, 7));
    // −3 blocks: level 0 (cell 2) moves by −1 (truncation), level 1 (cell 4) not at all.
    recentre_far_map(map, -3, 0);
    EXPECT_EQ(map.level_windows[0].origin_x, -1);
    EXPECT_EQ(map.level_windows[0].max_x, 2);
    EXPECT_EQ(map.level_windows[1].origin_x, 0);
    // Rotated by grid − 1 columns: what sat at column i now sits at column i + 3 (mod 4).
    EXPECT_EQ(map.level_cells[0][3].height, 0);
    EXPECT_EQ(map.level_cells[0][0].height, 1);
    EXPECT_TRUE(map.shown_tiles.empty());  // their hashes no longer match their places
    EXPECT_EQ(map.level_cells[1][0].height, 0);
    EXPECT_TRUE(map.force_full);
    // A whole period of the ring: the windows move, the cells stay.
    map.force_full = false;
    recentre_far_map(map, 16, 32);
    EXPECT_EQ(map.level_windows[0].origin_z, 16);
    EXPECT_EQ(map.level_cells[1][0].height, 0);
    EXPECT_TRUE(map.force_full);
    FarMap never;
    recentre_far_map(never, 100, 100);
    EXPECT_FALSE(never.force_full);
}

TEST(HorizonRows, HoleFarMapAndColumnFallback) {
    const uint64_t seed = 4244;
    register_world_kind(seed, WorldKind::Islands);
    FarBake none;  // no levels: every point falls back to its column
    FarMeshRing ring;
    ring.has_inner = 1;
    ring.inner_x0 = 48, ring.inner_z0 = 48, ring.inner_x1 = 80, ring.inner_z1 = 80;
    ring.x0 = 32, ring.z0 = 32, ring.x1 = 96, ring.z1 = 96, ring.cell = 16;
    const int32_t n = 5;
    const auto rows = bake_horizon_rows({0, 1, 2, 3, 4}, 3, ring, none, 0.0f, 0.0f, seed);
    ASSERT_EQ(rows.size(), 5u);
    for (size_t b = 0; b < rows.size(); ++b) {
        ASSERT_EQ(rows[b].size(), static_cast<size_t>(n));
        for (int32_t a = 0; a < n; ++a) {
            const int32_t x = 32 + 16 * a, z = 32 + 16 * static_cast<int32_t>(b);
            const float h = rows[b][static_cast<size_t>(a)];
            if (x > 48 && x < 80 && z > 48 && z < 80) {
                EXPECT_EQ(h, 0.0f) << x << " " << z;  // strictly inside the hole
                continue;
            }
            const Column col = sample_column_cached(seed, x, z);
            EXPECT_EQ(h, col.height < 3 && col.has_water ? 2.5f : static_cast<float>(col.height) - 0.5f);
        }
    }
    // The rows are the same whatever the number of threads baking them.
    for (const size_t threads : {size_t{1}, size_t{2}, size_t{8}})
        EXPECT_EQ(bake_horizon_rows({0, 1, 2, 3, 4}, threads, ring, none, 0.0f, 0.0f, seed), rows) << threads;
    // Open sea reads 2.5: a ring far out at sea.
    FarMeshRing sea;
    sea.x0 = sea.z0 = 100000, sea.x1 = sea.z1 = 100064, sea.cell = 16;
    const Column far_col = sample_column_cached(seed, 100000, 100000);
    ASSERT_TRUE(far_col.height < 3 && far_col.has_water) << "not open sea";
    EXPECT_EQ(horizon_row_heights(sea, 0, 1, none, 0.0f, 0.0f, seed)[0], 2.5f);
    // A far map that covers the points gives its height instead.
    const FarBake flat = flat_bake(30.0f, 500.0f, 0.0f);
    const auto covered = horizon_row_heights(ring, 0, n, flat, 48.0f, 48.0f, seed);
    for (float h : covered)
        EXPECT_NEAR(h, 30.0f, 0.01f);
}

TEST(HorizonCards, TrimKeepsCardsWithinTheRadius) {
    std::map<std::pair<int32_t, int32_t>, int> cache;
    // Centre 100 / step 11 = cell 9; radius 44 / 11 + 8 = 12 cells are kept.
    for (int32_t x : {9 + 12, 9 + 13, 9 - 12, 9 - 13})
        cache[{x, 9}] = 1;
    trim_horizon_cards(cache, 100, 100, 11, 44);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_TRUE(cache.count({21, 9}));
    EXPECT_TRUE(cache.count({-3, 9}));
}

TEST(HorizonWorker, RadiiFromTheNearDistance) {
    EXPECT_EQ(horizon_near_radius(284.0f), 384.0f);
    EXPECT_EQ(horizon_inner_radius(284.0f), 88.0f);
    EXPECT_EQ(horizon_near_radius(100.0f), 200.0f);
    EXPECT_EQ(horizon_inner_radius(100.0f), 0.0f);
}

// A stand-in bake for the worker's rules: it records each job, waits while `hold` is set, then
// hands back a finished map echoing the job, except job number `fail_job`, which ends as
// `outcome` says (1 cancelled, 2 failed).
struct FakeBakes {
    struct Job {
        bool force_full = false;
        bool built = false;
        int32_t cell_i = 0;
        uint32_t near_blocks = 0;
        int32_t origin_x = 0;  // of the map's first level window, when it has one
        size_t cards = 0;      // answers in the card map it was handed
    };
    std::mutex lock;
    std::vector<Job> jobs;
    std::atomic<bool> hold{false};
    std::atomic<int> outcome{0};
    std::atomic<size_t> fail_job{~size_t{0}};
};
FakeBakes fake_bakes;

FarMapOutput fake_bake(FarMapJob job) {
    size_t number = 0;
    {
        std::lock_guard guard(fake_bakes.lock);
        number = fake_bakes.jobs.size();
        fake_bakes.jobs.push_back({job.map.force_full, job.map.built, job.cell_i, job.near_radius_blocks,
                                   job.map.level_windows.empty() ? 0 : job.map.level_windows[0].origin_x,
                                   job.cards.size()});
    }
    while (fake_bakes.hold.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (number == fake_bakes.fail_job.load()) {
        if (fake_bakes.outcome.load() == 1) throw FarBakeCancelled{};
        panic("the fake bake broke");
    }
    FarMapOutput out;
    out.cell_i = job.cell_i;
    out.cell_j = job.cell_j;
    out.view_distance = job.view_distance;
    out.near_radius_blocks = job.near_radius_blocks;
    out.inner_radius_blocks = job.inner_radius_blocks;
    out.map = std::move(job.map);
    // Each bake answers one more card cell.
    out.cards = std::move(job.cards);
    out.cards[{static_cast<int32_t>(out.cards.size()), 0}] = HorizonCard{};
    if (out.map.level_windows.empty()) {
        out.map.grid = 4;
        out.map.level_windows = {FarLevelWindow{0, 0, 4, 0, 0, 3, 3}};
    }
    out.map.built = true;
    out.map.force_full = false;
    return out;
}

class HorizonWorkerRules : public ::testing::Test {
protected:
    void SetUp() override {
        std::lock_guard guard(fake_bakes.lock);
        fake_bakes.jobs.clear();
        fake_bakes.hold = false;
        fake_bakes.outcome = 0;
        fake_bakes.fail_job = ~size_t{0};
        worker.bake = &fake_bake;
    }
    void TearDown() override { fake_bakes.hold = false; }

    // Asks once for the horizon around chunk (cx, 0).
    std::optional<HorizonUpdate> ask(int32_t cx, float near = 100.0f) {
        return start_horizon_worker(worker, 7, cx, 0, 1000.0f, near);
    }
    // Asks until the running bake has been taken in (or nothing runs).
    std::optional<HorizonUpdate> settle(int32_t cx, float near = 100.0f) {
        const uint64_t started = worker.bakes_started;
        for (int i = 0; i < 5000 && worker.running != nullptr; ++i) {
            auto out = ask(cx, near);
            if (out || worker.running == nullptr || worker.bakes_started != started) return out;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::nullopt;
    }
    std::vector<FakeBakes::Job> jobs() {
        std::lock_guard guard(fake_bakes.lock);
        return fake_bakes.jobs;
    }

    HorizonWorker worker;
};

// A picture that must be the same on every run waits for the horizon: it is settled once the
// follow-up of a first bake is taken in, and again once the bake for a new focus is.
TEST_F(HorizonWorkerRules, TheHorizonSettlesOnceTheFollowUpIsTakenIn) {
    EXPECT_FALSE(horizon_settled(worker));  // nothing asked for yet
    ask(0);
    EXPECT_FALSE(horizon_settled(worker));  // baking
    ASSERT_TRUE(settle(0).has_value());
    EXPECT_FALSE(horizon_settled(worker));  // the follow-up runs
    ASSERT_TRUE(settle(0).has_value());
    EXPECT_TRUE(horizon_settled(worker));
    ask(4);
    EXPECT_FALSE(horizon_settled(worker));  // a new focus
    ASSERT_TRUE(settle(4).has_value());
    EXPECT_TRUE(horizon_settled(worker));
}

// The first bake and a jump of more than 12 build cells rebuild the whole map and are followed by
// one more bake; a small move rebakes only what changed and needs no follow-up.
TEST_F(HorizonWorkerRules, AJumpRebuildsEverythingAndBakesOnceMore) {
    EXPECT_FALSE(ask(0).has_value());
    ASSERT_EQ(worker.bakes_started, 1u);
    auto first = settle(0);
    ASSERT_TRUE(first.has_value());  // published, and the follow-up started
    EXPECT_EQ(worker.bakes_started, 2u);
    ASSERT_TRUE(settle(0).has_value());
    EXPECT_EQ(worker.bakes_started, 2u);
    EXPECT_EQ(worker.running, nullptr);
    EXPECT_FALSE(ask(0).has_value());  // settled: nothing new
    EXPECT_EQ(worker.bakes_started, 2u);

    ask(4);  // one build cell east
    ASSERT_TRUE(settle(4).has_value());
    EXPECT_EQ(worker.bakes_started, 3u);
    EXPECT_EQ(worker.running, nullptr);

    ask(4 * 14);  // 13 cells on from the last bake: a jump
    ASSERT_TRUE(settle(4 * 14).has_value());
    ASSERT_TRUE(settle(4 * 14).has_value());
    EXPECT_EQ(worker.bakes_started, 5u);
    const auto j = jobs();
    ASSERT_EQ(j.size(), 5u);
    const bool full[] = {true, false, false, true, false};
    const int32_t cells[] = {0, 0, 1, 14, 14};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(j[i].force_full, full[i]) << i;
        EXPECT_EQ(j[i].cell_i, cells[i]) << i;
    }
    EXPECT_FALSE(j[0].built);
    EXPECT_TRUE(j[1].built);
}

// A bake made for radii that changed while it ran is not handed over; the next one is.
TEST_F(HorizonWorkerRules, StaleRadiiAreNotPublished) {
    fake_bakes.hold = true;
    ask(0, 100.0f);
    EXPECT_FALSE(ask(0, 300.0f).has_value());
    fake_bakes.hold = false;
    EXPECT_FALSE(settle(0, 300.0f).has_value());
    EXPECT_EQ(worker.bakes_started, 2u);
    std::optional<HorizonUpdate> out;
    for (int i = 0; i < 3 && !out; ++i)
        out = settle(0, 300.0f);
    ASSERT_TRUE(out.has_value());
    ASSERT_TRUE(out->bake.has_value());
    EXPECT_EQ(worker.published_near, static_cast<uint32_t>(horizon_near_radius(300.0f)));
    const auto j = jobs();
    EXPECT_EQ(j[0].near_blocks, static_cast<uint32_t>(horizon_near_radius(100.0f)));
    EXPECT_EQ(j[1].near_blocks, static_cast<uint32_t>(horizon_near_radius(300.0f)));
}

// A cancelled bake and a failed one both leave nothing published and start again from an empty
// map with a whole rebuild.
TEST_F(HorizonWorkerRules, CancelledOrFailedBakesStartAgainFromScratch) {
    for (const int outcome : {1, 2}) {
        worker = HorizonWorker();
        SetUp();
        fake_bakes.outcome = outcome;
        fake_bakes.fail_job = 1;  // the follow-up of the first map
        ask(0);
        ASSERT_TRUE(settle(0).has_value());
        EXPECT_FALSE(settle(0).has_value()) << outcome;
        EXPECT_EQ(worker.published, 0) << outcome;
        EXPECT_EQ(worker.bakes_started, 3u) << outcome;
        ASSERT_TRUE(settle(0).has_value()) << outcome;
        ASSERT_TRUE(settle(0).has_value()) << outcome;  // the rebuild's follow-up
        EXPECT_EQ(worker.running, nullptr);
        const auto j = jobs();
        ASSERT_EQ(j.size(), 4u);
        EXPECT_TRUE(j[2].force_full) << outcome;
        EXPECT_FALSE(j[2].built) << outcome;
    }
}

// After the world wraps the player, the worker waits for the running bake, keeps its map moved by
// the shift and bakes it again as after a jump: a whole rebuild, then one follow-up.
TEST_F(HorizonWorkerRules, AWrapKeepsTheMapMovedAndRebuildsIt) {
    ask(0);
    ASSERT_TRUE(settle(0).has_value());  // published; the follow-up runs
    ASSERT_NE(worker.running, nullptr);
    adopt_far_map_bake(worker, -40, 8);
    EXPECT_EQ(worker.running, nullptr);
    EXPECT_EQ(worker.published, 0);
    ASSERT_TRUE(worker.idle.has_value());
    EXPECT_EQ(worker.idle->map.level_windows[0].origin_x, -20);  // level 0 cells are 2 blocks
    EXPECT_TRUE(worker.idle->cards.empty());                     // answered for the old coordinates
    EXPECT_FALSE(ask(0).has_value());
    ASSERT_TRUE(settle(0).has_value());
    ASSERT_TRUE(settle(0).has_value());
    const auto j = jobs();
    ASSERT_EQ(j.size(), 4u);
    EXPECT_TRUE(j[2].force_full);
    EXPECT_TRUE(j[2].built);  // the kept map, not a new one
    EXPECT_EQ(j[2].origin_x, -20);
    EXPECT_FALSE(j[3].force_full);
    // The card map travels from bake to bake, and starts again after the wrap.
    EXPECT_EQ(j[1].cards, 1u);
    EXPECT_EQ(j[2].cards, 0u);
    EXPECT_EQ(j[3].cards, 1u);
    // With nothing running and nothing kept, a wrap only asks for a fresh bake.
    HorizonWorker idle;
    adopt_far_map_bake(idle, 100, 100);
    EXPECT_EQ(idle.published, 0);
    EXPECT_FALSE(idle.idle.has_value());
}

TEST(FarShade, PackedValuesAndPalette) {
    struct Case {
        float shade, sky;
        int m, k;
    };
    const Case cases[] = {{1.0f, 1.0f, 255, 255}, {1.0f, 0.0f, 255, 255}, {0.0f, 0.0f, 0, 87}};
    for (const Case& c : cases) {
        const uint16_t v = shade_byte(c.shade, c.sky);
        EXPECT_EQ(v >> 8, c.m) << c.shade << " " << c.sky;
        EXPECT_EQ(v & 0xff, c.k) << c.shade << " " << c.sky;
    }
    // Every value decodes back to about its shade, and the occlusion byte stays in 87..255.
    for (float s = 0.08f; s <= 1.0f; s += 0.05f)
        for (float t : {0.0f, 0.3f, 1.0f}) {
            const uint16_t v = shade_byte(s, t);
            const float l = 0.15f + 0.85f * std::sqrt(static_cast<float>(v >> 8) / 255.0f);
            const float r = 1.0f - 0.72f * (1.0f - static_cast<float>(v & 0xff) / 255.0f);
            EXPECT_NEAR(l * r, s, 0.01f) << s << " " << t;
            EXPECT_GE(v & 0xff, 87);
        }
    EXPECT_EQ(shade_palette()[249], 0xFFFF);
    EXPECT_EQ(shade_palette()[0], shade_palette()[2]);
}

TEST(FarShade, AmbientShortcutMatchesTheAverage) {
    const std::array<float, 3> occ{0.62f, 0.88f, 1.0f};
    const FarAmbient quick = far_ambient_shade(occ, {0.5f, 0.5f, 0.5f});
    // Nudging one sky value by a hair leaves the shortcut for the 16-point average.
    const FarAmbient full = far_ambient_shade(occ, {0.5f, 0.5f, 0.50001f});
    EXPECT_NEAR(quick.shade, full.shade, 1e-4f);
    EXPECT_NEAR(quick.occlusion, full.occlusion, 1e-4f);
}

// A strip wall measures only its lowest level corner by corner: each level above it is one fully
// lit face, adding exactly 1 to every lane, for every column of the strip.
TEST(FarShade, StripWallMeasuresOnlyItsLowestLevel) {
    for (int32_t z = 0; z < 4; ++z) {
        FarLightSums lowest{};
        far_light_accumulate(0, z, -1, 0, 1, lowest);
        EXPECT_FLOAT_EQ(lowest[0], 1.0f) << z;
        EXPECT_LT(lowest[1], 1.0f) << "the foot of the wall is occluded, column " << z;
        for (int32_t h : {2, 3, 17, 96}) {
            FarLightSums lower{}, taller{};
            far_light_accumulate(0, z, -1, 0, h - 1, lower);
            far_light_accumulate(0, z, -1, 0, h, taller);
            for (size_t lane = 0; lane < 4; ++lane)
                EXPECT_NEAR(taller[lane] - lower[lane], 1.0f, 1e-4f)
                    << "column " << z << ", height " << h << ", lane " << lane;
        }
    }
}

TEST(FarShade, TablesAreReproducibleAndBrightenWithHeight) {
    const auto& walls = wall_height_shades();
    EXPECT_EQ(walls[0], walls[1]);
    // Recomputed from the strip scene, the entries are the same.
    for (int32_t h : {1, 5, 40}) {
        FarLightSums sums{};
        for (int32_t z = 0; z < 4; ++z)
            far_light_accumulate(0, z, -1, 0, h, sums);
        const float shade = std::round(sums[1] / sums[0] * 64.0f) / 64.0f;
        const float sky = std::round(sums[3] / sums[0] * 8.0f) / 8.0f;
        EXPECT_EQ(walls[static_cast<size_t>(h)], shade_byte(shade, sky)) << h;
    }
    // Taller walls are more fully lit faces: their shade never drops.
    auto shade_of = [](uint16_t v) {
        return (0.15f + 0.85f * std::sqrt(static_cast<float>(v >> 8) / 255.0f)) *
               (1.0f - 0.72f * (1.0f - static_cast<float>(v & 0xff) / 255.0f));
    };
    for (size_t h = 2; h < walls.size(); ++h)
        EXPECT_GE(shade_of(walls[h]), shade_of(walls[h - 1]) - 1e-6f) << h;
    EXPECT_GT(shade_of(walls[96]), shade_of(walls[1]));
    // A slope cell measured on two threads at once agrees with itself.
    SlopeCellLight a, b;
    std::thread t1([&] { a = slope_cell_light(1.25f, 0.5f); });
    std::thread t2([&] { b = slope_cell_light(1.25f, 0.5f); });
    t1.join();
    t2.join();
    EXPECT_EQ(std::tuple(a.top_shade, a.top_sky, a.wall_shade, a.wall_sky),
              std::tuple(b.top_shade, b.top_sky, b.wall_shade, b.wall_sky));
    EXPECT_LT(a.wall_shade, 1.0f);
    // Negative slopes read the cells of their magnitudes; beyond 4 the last cells.
    EXPECT_EQ(slope_shade(-1.3f, 0.4f, true), slope_shade(1.3f, -0.4f, true));
    EXPECT_EQ(slope_shade(0.4f, 1.3f, false), slope_shade(1.3f, 0.4f, true));
    EXPECT_EQ(slope_top_shade(9.0f, 0.0f), slope_top_shade(4.0f, 0.0f));
}

}  // namespace
}  // namespace mf::world

namespace mf::tools {
namespace {

TEST(FarSurveys, ReachPresetsAndStepFigures) {
    const std::pair<int32_t, float> reach[] = {{4, 672.0f},   {5, 784.0f},   {12, 3072.0f}, {13, 4096.0f},
                                               {16, 5120.0f}, {17, 6400.0f}, {20, 6400.0f}, {21, 8192.0f}};
    for (const auto& [chunks, blocks] : reach)
        EXPECT_EQ(far_reach_for_chunks(chunks), blocks) << chunks;
    const StepFigures f = far_step_figures({50.0, 10.0, 600.0, 30.0, 20.0, 40.0});
    EXPECT_EQ(f.median_ms, 40.0);
    EXPECT_EQ(f.max_ms, 600.0);
    EXPECT_DOUBLE_EQ(f.max_speed, 160.0);
    EXPECT_FALSE(f.keeps_up);
    EXPECT_TRUE(far_step_figures({479.0}).keeps_up);
    EXPECT_FALSE(far_step_figures({480.0}).keeps_up);
}

}  // namespace
}  // namespace mf::tools
