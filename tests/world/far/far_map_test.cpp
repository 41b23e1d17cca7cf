#include "world/far/far_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "base/num.h"
#include "base/panic.h"
#include "base/thread.h"
#include "world/far/far_build.h"
#include "world/far/far_cell.h"
#include "world/far/far_layer.h"
#include "world/far/far_pool.h"
#include "world/gen/trees/tree_layout.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

// The cold mode is chosen once per process: ctest runs this suite twice, once with
// FAR_POOL_COLD=1.
std::vector<int> range(int n) {
    std::vector<int> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = i;
    return v;
}

struct Slow {
    int scale = 3;
};

TEST(FarPool, ResultsComeBackInItemOrder) {
    for (int n : {1, 10, 64, 65, 1000, 5000}) {
        // Later items finish first, so arrival order differs from item order.
        auto out = far_pool_run(range(n), std::make_shared<const Slow>(), [n](const Slow& s, const int& i) {
            if (i % 97 == 0) std::this_thread::sleep_for(std::chrono::microseconds((n - i) % 300));
            return int64_t{i} * s.scale;
        });
        ASSERT_EQ(out.size(), static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(out[i], int64_t{i} * 3) << n;
    }
}

TEST(FarPool, IdleWorkersEndAndTheNextJobStartsThemAgain) {
    if (far_pool_cold()) GTEST_SKIP() << "the cold mode has no long-lived workers";
    // With no idle wait every worker ends as soon as the queue is empty, so runs keep meeting
    // workers on their way out: no piece may be lost between a leaving worker and a new push.
    set_far_worker_idle(std::chrono::milliseconds(0));
    for (int round = 0; round < 200; ++round) {
        const int n = 64 + round * 7;
        auto out = far_pool_run(range(n), std::make_shared<const Slow>(),
                                [](const Slow& s, const int& i) { return int64_t{i} * s.scale; });
        ASSERT_EQ(out.size(), static_cast<size_t>(n)) << round;
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(out[i], int64_t{i} * 3) << round;
        ASSERT_LE(far_pool_running(), far_worker_count());
    }
    // Once idle, all of them are gone (the wait bounds a hang, not the speed).
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (far_pool_running() > 0 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(far_pool_running(), 0u);
    set_far_worker_idle(std::chrono::minutes(10));
    auto again = far_pool_run(range(300), std::make_shared<const Slow>(),
                              [](const Slow& s, const int& i) { return int64_t{i} * s.scale; });
    EXPECT_EQ(again.back(), 299 * 3);
    EXPECT_GT(far_pool_running(), 0u);
    set_far_worker_idle(std::chrono::seconds(2));
}

TEST(FarPool, WorkerCountsAndChunkSizes) {
    const std::pair<size_t, size_t> workers[] = {{1, 2}, {5, 2},  {6, 3},  {7, 3},
                                                 {8, 4}, {15, 7}, {16, 8}, {64, 8}};
    for (auto [cpus, want] : workers)
        EXPECT_EQ(far_worker_count(cpus), want) << cpus;
    EXPECT_EQ(far_pool_chunk(1000, 4), 64u);  // 16 pieces
    EXPECT_EQ(far_pool_chunk(64, 4), 64u);    // one piece
    EXPECT_EQ(far_pool_chunk(10000, 4), 625u);
    EXPECT_EQ(far_cold_chunk(10, 4), 3u);  // 3, 3, 3 and 1
    EXPECT_EQ(far_cold_chunk(1, 4), 1u);
}

TEST(FarPool, ACancelledTokenUnwinds) {
    auto token = std::make_shared<FarBakeCancel>();
    set_current_far_cancel(token);
    std::atomic<int> calls{0};
    auto count = [&calls](const int&, const int& i) {
        ++calls;
        return i;
    };
    // Cancelled before the call: no piece runs; an empty list still returns at once.
    token->cancelled = true;
    EXPECT_TRUE(far_pool_run(std::vector<int>{}, std::make_shared<const int>(0), count).empty());
    EXPECT_THROW(far_pool_run(range(500), std::make_shared<const int>(0), count), FarBakeCancelled);
    EXPECT_EQ(calls.load(), 0);

    // Cancelled while the pieces run: the call unwinds and the rest of the items are skipped.
    token->cancelled = false;
    auto cancel_midway = [token](const int&, const int& i) {
        if (i == 100) token->cancelled = true;
        return i;
    };
    if (far_pool_cold()) {
        try {
            far_pool_run(range(20000), std::make_shared<const int>(0), cancel_midway);
            FAIL() << "the cancelled call returned";
        } catch (const Panic& p) {
            EXPECT_NE(std::string(p.what()).find("far cold"), std::string::npos);
        }
    } else {
        EXPECT_THROW(far_pool_run(range(20000), std::make_shared<const int>(0), cancel_midway),
                     FarBakeCancelled);
    }
    set_current_far_cancel(nullptr);
    // Without a token the pool works as before.
    EXPECT_EQ(far_pool_run(range(3), std::make_shared<const int>(0), count).size(), 3u);
}

// A far map bake gives the same bytes whichever way the pool runs: ctest runs this suite warm and
// again with FAR_POOL_COLD=1, and both runs must meet the same digest.
TEST(FarPool, TheSameBakeWarmOrCold) {
    const uint64_t seed = 4243;
    register_world_kind(seed, WorldKind::Islands);
    FarMap map;
    const FarBake bake = build_far_map(map, seed, 48, 48, 500.0f, 0.0f, 0.0f);
    ASSERT_TRUE(bake.far_layer);
    uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&](uint64_t v) {
        for (int i = 0; i < 8; ++i)
            h = (h ^ ((v >> (8 * i)) & 0xff)) * 0x100000001b3ull;
    };
    for (const uint8_t b : *bake.far_layer)
        mix(b);
    mix(bake.cells_sampled);
    mix(bake.trees_painted);
    EXPECT_EQ(h, 4965973046947999905ull) << (far_pool_cold() ? "cold" : "warm");
}

TEST(FarPool, AFailingItemReachesTheCaller) {
    auto fail_at = [](const int&, const int& i) {
        if (i == 700) throw std::runtime_error("item 700");
        return i;
    };
    if (far_pool_cold()) {
        EXPECT_THROW(far_pool_run(range(1000), std::make_shared<const int>(0), fail_at), Panic);
    } else {
        EXPECT_THROW(far_pool_run(range(1000), std::make_shared<const int>(0), fail_at), std::runtime_error);
    }
}

TEST(FarMapGeometry, GridAndLevelsFollowTheViewDistance) {
    struct Case {
        float view;
        uint64_t grid, levels;
    };
    const Case cases[] = {{363, 512, 1},   {364, 512, 2},     {871, 512, 2},   {872, 512, 3},
                          {900, 512, 3},   {900.5f, 1024, 2}, {1895, 1024, 2}, {1896, 1024, 3},
                          {3936, 1024, 4}, {8015, 1024, 4},   {8016, 1024, 5}};
    for (const auto& c : cases) {
        const uint64_t grid = far_grid_for(c.view);
        EXPECT_EQ(grid, c.grid) << c.view;
        EXPECT_EQ(far_level_count_for(grid, c.view), c.levels) << c.view;
    }
    EXPECT_EQ(mip_chain(512).size(), 10u);
    EXPECT_EQ(mip_chain(512).back(), 1u);
    EXPECT_EQ(mip_chain(1), std::vector<uint64_t>{1});
    EXPECT_EQ(mip_chain(0), std::vector<uint64_t>{0});
    // Cell (0, 0) starts at block 48; block 47 lies in cell −1 of every level.
    for (size_t level = 0; level < 5; ++level) {
        const auto w = far_level_window(512, level, 48, 48, 500.0f);
        EXPECT_EQ(w.origin_x, -256);
        EXPECT_EQ(far_level_window(512, level, 47, 47, 500.0f).origin_x,
                  (47 - 48) / far_cell_size(level) - 256);
    }
    EXPECT_EQ(far_ring_index(512, -1, -1), 511u * 512u + 511u);
    // Bounds reach the view distance plus 400 blocks.
    const auto w0 = far_level_window(512, 0, 48, 48, 500.0f);
    EXPECT_EQ(std::tuple(w0.min_x, w0.max_x, w0.min_z, w0.max_z), std::tuple(-450, 450, -450, 450));
    const auto w1 = far_level_window(512, 1, 1048, 48, 500.0f);
    EXPECT_EQ(std::tuple(w1.origin_x, w1.min_x, w1.max_x), std::tuple(250 - 256, 25, 475));
}

// A bake whose relief image, or only its heights, holds one height per level.
FarBake flat_bake(uint64_t levels, float near_radius, bool heights_only = false) {
    FarBake bake;
    bake.grid = 512;
    bake.level_count = levels;
    bake.near_radius = near_radius;
    const uint64_t chunk = far_layer_chunk_bytes(512);
    auto layer = std::make_shared<FarLayer>(2 * levels * chunk, 0);
    for (uint64_t l = 0; l < levels; ++l) {
        const auto value = static_cast<uint16_t>(1000 * (l + 1));
        for (uint64_t t = 0; t < 512 * 512; ++t) {
            std::memcpy(layer->data() + (2 * l + 1) * chunk + t * 8 + 6, &value, 2);
            if (heights_only) bake.heights.push_back(value);
        }
    }
    if (!heights_only) bake.far_layer = layer;
    return bake;
}

float level_height(uint64_t level) {
    return static_cast<float>(1000 * (level + 1)) / 65535.0f * 255.0f * kFarHeightScale + kFarHeightOffset;
}

// The same readings from the whole relief images and from their heights alone.
TEST(FarMapSampling, BlendsBetweenTheLevelBands) {
    for (const bool heights_only : {false, true}) {
        SCOPED_TRACE(heights_only ? "heights" : "relief images");
        const auto four = flat_bake(4, 0.0f, heights_only);
        // Level-0 band (380, 460) with no near radius.
        EXPECT_NEAR(*far_map_sample_blended(four, 100, 0, 0, 0), level_height(0), 1e-3);
        EXPECT_NEAR(*far_map_sample_blended(four, 420, 0, 0, 0), (level_height(0) + level_height(1)) / 2,
                    1e-3);
        const float f = (1200.0f - 1100.0f) / 190.0f;
        EXPECT_NEAR(*far_map_sample_blended(four, 1200, 0, 0, 0),
                    level_height(2) + f * (level_height(3) - level_height(2)), 1e-3);
        // With three levels the same point reads level 2 alone.
        EXPECT_NEAR(*far_map_sample_blended(flat_bake(3, 0.0f, heights_only), 1200, 0, 0, 0), level_height(2),
                    1e-3);
        // A near radius of 500 moves the level-0 band to (460, 540): 500 is halfway.
        EXPECT_NEAR(*far_map_sample_blended(flat_bake(2, 500.0f, heights_only), 500, 0, 0, 0),
                    (level_height(0) + level_height(1)) / 2, 1e-3);
        // Level 0 reaches 512 − 4 blocks: a point past it but near the reference reads level 1 unblended.
        EXPECT_NEAR(*far_map_sample_blended(four, 600, 0, 600, 0), level_height(1), 1e-3);
        // Past every level nothing.
        EXPECT_FALSE(far_map_sample_blended(four, 9000, 0, 9000, 0).has_value());
    }
    // A bake holding neither, or a level past the last, reads no height.
    FarBake none = flat_bake(2, 0.0f, true);
    none.heights.pop_back();
    EXPECT_EQ(far_map_height_at(none, 0, 100, 100), 0.0f);
    for (const bool heights_only : {false, true})
        EXPECT_EQ(far_map_height_at(flat_bake(2, 0.0f, heights_only), 2, 100, 100), 0.0f) << heights_only;
}

// A level's height is read bilinearly between the four texels around the point, each texel at the
// centre of its cell, from the relief image or the heights alone: a relief that is a plane near the
// points read gives the plane's height there.
TEST(FarMapSampling, ReadsBetweenTheFourTexelsAround) {
    const uint64_t grid = 512;
    // Texel (i, j) of level 0 holds 2000·(i mod 16) + 1000·(j mod 16): a plane inside each 16 × 16.
    auto plane = [](double i, double j) { return 2000.0 * i + 1000.0 * j; };
    FarBake heights;
    heights.grid = grid;
    heights.level_count = 1;
    for (uint64_t t = 0; t < grid * grid; ++t)
        heights.heights.push_back(static_cast<uint16_t>(plane(double(t % grid % 16), double(t / grid % 16))));
    FarBake relief = heights;
    auto layer = std::make_shared<FarLayer>(2 * far_layer_chunk_bytes(grid), 0);
    for (uint64_t t = 0; t < grid * grid; ++t)
        std::memcpy(layer->data() + far_layer_chunk_bytes(grid) + t * 8 + 6, &heights.heights[t], 2);
    relief.far_layer = layer;
    relief.heights.clear();
    // Level 0's cells are 2 blocks from 48: texel i's centre is at x = 49 + 2i.
    const std::pair<float, float> points[] = {{49.0f + 2 * 5, 49.0f + 2 * 3},
                                              {49.0f + 2 * 5.25f, 49.0f + 2 * 3.5f},
                                              {49.0f + 2 * 10.75f, 49.0f + 2 * 4.125f}};
    for (const FarBake* bake : {&heights, &relief})
        for (const auto& [x, z] : points) {
            const double want =
                plane((x - 49.0) / 2.0, (z - 49.0) / 2.0) / 65535.0 * 255.0 * kFarHeightScale +
                kFarHeightOffset;
            EXPECT_NEAR(far_map_height_at(*bake, 0, x, z), want, 1e-3)
                << x << " " << z << " " << (bake == &relief);
        }
}

FarCell cell_of(int16_t h16, bool sea, bool lake, uint8_t red) {
    FarCell c;
    c.height16 = h16;
    c.height = static_cast<int16_t>(h16 / 16);
    c.sea = sea;
    c.lake = lake;
    c.surface_colour = {red, red, red};
    c.strata_colour = {red, red, red};
    c.far_tile = sea ? 255 : 7;
    return c;
}

TEST(FarCells, MergeFollowsTheMajority) {
    // Three sea and one dry: sea, the mean of the sea cells, the far tile of the dry cell.
    auto m = merge_far_cells(cell_of(48, true, false, 10), cell_of(32, true, false, 20),
                             cell_of(400, false, false, 200), cell_of(16, true, false, 30));
    EXPECT_TRUE(m.sea);
    EXPECT_FALSE(m.lake);
    EXPECT_EQ(m.height16, 32);
    EXPECT_EQ(m.surface_colour[0], 20);
    EXPECT_EQ(m.far_tile, 7);
    // Two sea and two lake: a lake at the lake cells' mean.
    m = merge_far_cells(cell_of(48, true, false, 10), cell_of(160, false, true, 50),
                        cell_of(48, true, false, 10), cell_of(161, false, true, 51));
    EXPECT_TRUE(m.lake);
    EXPECT_FALSE(m.sea);
    EXPECT_EQ(m.height16, 161);  // (160 + 161 + 1) / 2
    EXPECT_EQ(m.canopy, 0);
    // Four dry: neither, the rounded mean of all four.
    m = merge_far_cells(cell_of(100, false, false, 1), cell_of(101, false, false, 2),
                        cell_of(102, false, false, 3), cell_of(104, false, false, 4));
    EXPECT_FALSE(m.sea || m.lake);
    EXPECT_EQ(m.height16, 102);
    EXPECT_EQ(m.surface_colour[0], 3);
}

TEST(FarCells, AtlasTilesAndTreeGround) {
    const std::pair<uint32_t, uint8_t> tiles[] = {
        {0, 255}, {1, 1},   {14, 255}, {31, 31}, {96, 32}, {119, 55}, {89, 56},  {95, 62},  {38, 66},
        {48, 69}, {59, 80}, {32, 81},  {35, 84}, {47, 85}, {66, 57},  {36, 255}, {120, 255}};
    for (auto [t, want] : tiles)
        EXPECT_EQ(far_atlas_tile(t), want) << t;
    auto b = [](Block s) { return static_cast<uint8_t>(s); };
    EXPECT_TRUE(far_tree_ground(0, b(Block::Moss)));
    EXPECT_FALSE(far_tree_ground(0, b(Block::Podzol)));
    EXPECT_TRUE(far_tree_ground(9, b(Block::RedSand)));
    EXPECT_FALSE(far_tree_ground(28, b(Block::RedSand)));
    EXPECT_TRUE(far_tree_ground(28, b(Block::Sand)));
    EXPECT_TRUE(far_tree_ground(13, b(Block::Snow)));
    EXPECT_FALSE(far_tree_ground(12, b(Block::Snow)));
    EXPECT_TRUE(far_tree_ground(28, b(Block::Bone)));
    EXPECT_FALSE(far_tree_ground(5, b(Block::Stone)));
    EXPECT_EQ(far_biome_byte(5, 9), 5);
    EXPECT_EQ(far_biome_byte(28, 200), static_cast<uint8_t>(328));
    EXPECT_EQ(far_biome_byte(0, 0), 100);
}

TEST(FarTrees, ATilesSpotsComeOwnSpotFirstThenItsFurtherSpotsAsPlainTrees) {
    struct Case {
        const char* what;
        std::optional<FarTreeSpot> own;
        TreeSpots further;
        std::vector<std::array<int32_t, 3>> spots;  // x, z, form
    };
    const Case cases[] = {
        {"nothing", std::nullopt, {}, {}},
        {"own only", FarTreeSpot{14, 17, 3}, {}, {{14, 17, 3}}},
        {"a gap is skipped",
         FarTreeSpot{14, 17, 2},
         {TreeSpot{12, 20, 99}, std::nullopt, TreeSpot{19, 13, 7}},
         {{14, 17, 2}, {12, 20, 0}, {19, 13, 0}}},
        {"further spots without an own spot",
         std::nullopt,
         {std::nullopt, TreeSpot{-3, -8, 1}},
         {{-3, -8, 0}}},
    };
    for (const Case& c : cases) {
        std::vector<std::array<int32_t, 3>> got;
        for (const FarTreeSpot& s : tree_spot_list(c.own, c.further))
            got.push_back({s.x, s.z, s.form});
        EXPECT_EQ(got, c.spots) << c.what;
    }

    // A deep-forest Biomes world paints its tiles' further trees too, each in the plain form.
    const uint64_t seed = 0x7ee5'0017;
    register_world_kind(seed, WorldKind::Biomes);
    std::size_t further = 0;
    for (int32_t tz = -6; tz < 6; ++tz)
        for (int32_t tx = -6; tx < 6; ++tx) {
            const std::vector<FarTree> trees = far_tree_spots_job(seed, {tz, tx});
            for (const std::optional<TreeSpot>& s : tree_spots_in_tile(seed, tx, tz)) {
                if (!s) continue;
                const auto it = std::find_if(trees.begin(), trees.end(),
                                             [&](const FarTree& t) { return t.x == s->x && t.z == s->z; });
                if (it == trees.end()) continue;
                EXPECT_EQ(it->form, 0) << tx << ", " << tz;
                ++further;
            }
        }
    EXPECT_GT(further, 20u);
}

uint16_t channel(const std::vector<uint8_t>& slice, uint64_t texel, int ch) {
    return static_cast<uint16_t>(slice[texel * 8 + 2 * ch] | (slice[texel * 8 + 2 * ch + 1] << 8));
}

TEST(FarLayerBake, TilesMipsAndEncodings) {
    const uint64_t grid = 512, tiles = far_tiles_per_row(grid);
    std::vector<FarCell> cells(grid * grid, cell_of(160, false, false, 100));
    std::vector<uint8_t> slice(far_layer_chunk_bytes(grid), 0);
    // Nothing selected: nothing written, every mip mask empty.
    std::vector<uint8_t> none(tiles * tiles, 0);
    auto masks = bake_far_level_image(cells, 1, none, slice, grid, kFarHeightOffset, kFarHeightScale, 2.0f);
    const size_t want_tiles[] = {32, 16, 8, 4, 2, 1, 1, 1, 1, 1};
    ASSERT_EQ(masks.size(), 10u);
    for (size_t m = 0; m < masks.size(); ++m) {
        EXPECT_EQ(masks[m].size(), want_tiles[m] * want_tiles[m]);
        for (auto v : masks[m])
            EXPECT_EQ(v, 0);
    }
    for (auto v : slice)
        ASSERT_EQ(v, 0);

    // The corner tile reads across the ring: a tall cell at the far corner tilts texel (0, 0).
    cells[(grid - 1) * grid + 0] = cell_of(16 * 60, false, false, 100);  // (0, −1)
    cells[grid * grid - 1] = cell_of(-16 * 100, false, false, 100);      // far corner: below −61
    cells[5] = cell_of(160, true, false, 40);                            // a sea cell
    std::vector<uint8_t> corner(tiles * tiles, 0);
    corner[0] = 1;
    masks = bake_far_level_image(cells, 1, corner, slice, grid, kFarHeightOffset, kFarHeightScale, 2.0f);
    for (size_t m = 0; m < masks.size(); ++m)
        EXPECT_EQ(masks[m][0], 1) << m;
    EXPECT_EQ(channel(slice, 0, 0), 32768);  // flat along x
    EXPECT_LT(channel(slice, 0, 1), 32768);  // rises towards −z across the wrap
    EXPECT_EQ(channel(slice, 1 + grid, 0), 32768);
    // Height 10 encodes (10 + 61) / 1085 of the range.
    EXPECT_EQ(channel(slice, 1, 3),
              static_cast<uint16_t>(std::round(71.0f / (kFarHeightScale * 255.0f) * 65535.0f)));
    EXPECT_EQ(channel(slice, grid * grid - 1, 3), 0);  // outside the selected tile: untouched
    // Mip 1 texel (0, 0) is the rounded mean of the four texels above it.
    const uint64_t mip1 = grid * grid;
    for (int ch = 0; ch < 4; ++ch) {
        const uint32_t sum = channel(slice, 0, ch) + channel(slice, 1, ch) + channel(slice, grid, ch) +
                             channel(slice, grid + 1, ch);
        EXPECT_EQ(channel(slice, mip1, ch), (sum + 2) / 4);
    }

    // Colour image: sea gives code 0 and its own colour; gentle land keeps its colour exactly.
    std::vector<uint8_t> colour(far_layer_chunk_bytes(grid), 0);
    cells[2].strata_colour = {0, 0, 0};
    bake_far_level_image(cells, 0, corner, colour, grid, kFarHeightOffset, kFarHeightScale, 2.0f);
    EXPECT_EQ(channel(colour, 5, 3), 0);
    EXPECT_EQ(channel(colour, 5, 0), 40 * 257);
    EXPECT_EQ(channel(colour, 2, 0), 100 * 257);
    EXPECT_EQ(channel(colour, 2, 3), 32768);  // ground code 0.5 without trees
}

TEST(FarLayerBake, DilationWraps) {
    std::vector<uint8_t> dirty(32 * 32, 0);
    dirty[5 * 32 + 0] = 1;
    auto out = dilate_tile_mask(dirty, 32);
    EXPECT_EQ(out[5 * 32 + 31], 1);
    EXPECT_EQ(out[4 * 32 + 1], 1);
    EXPECT_EQ(out[6 * 32 + 31], 1);
    EXPECT_EQ(out[5 * 32 + 2], 0);
    size_t marked = 0;
    for (auto v : out)
        marked += v;
    EXPECT_EQ(marked, 9u);
}

// Writes an upload list's regions into a layer, as the device copies them into its image.
void lay_over(FarLayer& layer, const FarUploads& uploads, uint64_t grid) {
    const uint64_t chunk = far_layer_chunk_bytes(grid);
    const auto chain = mip_chain(grid);
    for (const FarUploadRegion& r : uploads.regions) {
        uint64_t at = r.layer * chunk;
        for (uint32_t m = 0; m < r.mip; ++m)
            at += chain[m] * chain[m] * 8;
        const uint64_t side = chain[r.mip];
        ASSERT_LE(r.offset + uint64_t{r.width} * r.height * 8, uploads.bytes.size());
        ASSERT_LE(r.x + r.width, side);
        ASSERT_LE(r.y + r.height, side);
        for (uint32_t row = 0; row < r.height; ++row)
            std::copy_n(uploads.bytes.begin() + static_cast<ptrdiff_t>(r.offset + row * r.width * 8),
                        r.width * 8,
                        layer.begin() + static_cast<ptrdiff_t>(at + ((r.y + row) * side + r.x) * 8));
    }
}

// Cells of a level that a build at the new window must sample, counted from the two windows.
uint64_t entering_cells(const FarLevelWindow& prev, const FarLevelWindow& next) {
    uint64_t n = 0;
    for (int32_t z = next.origin_z; z < next.origin_z + next.size; ++z)
        for (int32_t x = next.origin_x; x < next.origin_x + next.size; ++x) {
            if (!next.in_bounds(x, z)) continue;
            if (next.inner_skip && next.in_inner_half(x, z)) continue;
            const bool kept =
                prev.contains(x, z) && prev.in_bounds(x, z) && !(prev.inner_skip && prev.in_inner_half(x, z));
            n += !kept;
        }
    return n;
}

TEST(FarMapBuild, AMoveRebuildsOnlyTheNewCells) {
    const uint64_t seed = 4242;
    register_world_kind(seed, WorldKind::Islands);
    const float view = 500.0f;  // grid 512, two levels
    FarMap map;
    auto first = build_far_map(map, seed, 48, 48, view, 0.0f, 0.0f);
    EXPECT_FALSE(first.uploads.has_value());  // a first build uploads everything
    ASSERT_EQ(first.level_count, 2u);
    uint64_t all = 0;
    for (size_t l = 0; l < 2; ++l) {
        FarLevelWindow none = far_level_window(512, l, 1 << 30, 1 << 30, view);
        all += entering_cells(none, map.level_windows[l]);
    }
    EXPECT_EQ(first.cells_sampled, all);
    // The outside cell beyond the bounds; zeroed cells in level 1's inner half.
    const auto& w1 = map.level_windows[1];
    EXPECT_EQ(map.level_cells[1][far_ring_index(512, w1.origin_x, w1.origin_z)], far_outside_cell());
    EXPECT_EQ(map.level_cells[1][far_ring_index(512, w1.origin_x + 256, w1.origin_z + 256)], FarCell{});
    EXPECT_EQ(map.level_cells[1][far_ring_index(512, w1.min_x - 1, 0)], far_outside_cell());
    EXPECT_NE(map.level_cells[1][far_ring_index(512, w1.min_x, 0)], far_outside_cell());

    // The same centre again: nothing sampled, an empty upload list.
    auto again = build_far_map(map, seed, 48, 48, view, 0.0f, 0.0f);
    EXPECT_EQ(again.cells_sampled, 0u);
    EXPECT_EQ(again.trees_painted, 0u);
    ASSERT_TRUE(again.uploads.has_value());
    EXPECT_TRUE(again.uploads->regions.empty());

    // 96 blocks east: only the cells that entered each level are sampled.
    const auto before = map.level_windows;
    auto moved = build_far_map(map, seed, 48 + 96, 48, view, 0.0f, 0.0f);
    uint64_t entering = 0;
    for (size_t l = 0; l < 2; ++l)
        entering += entering_cells(before[l], map.level_windows[l]);
    EXPECT_EQ(moved.cells_sampled, entering);
    EXPECT_GT(moved.cells_sampled, 0u);
    EXPECT_LT(moved.cells_sampled, first.cells_sampled / 4);
    ASSERT_TRUE(moved.uploads.has_value());
    EXPECT_FALSE(moved.uploads->regions.empty());

    // The kept ground matches a build made from scratch at the new centre.
    FarMap fresh;
    const FarBake fresh_bake = build_far_map(fresh, seed, 48 + 96, 48, view, 0.0f, 0.0f);
    for (size_t l = 0; l < 2; ++l)
        for (size_t i = 0; i < map.level_cells[l].size(); ++i) {
            const auto& w = map.level_windows[l];
            const int32_t x = w.origin_x + static_cast<int32_t>(
                                               base::floor_mod<int64_t>(int64_t(i % 512) - w.origin_x, 512));
            const int32_t z = w.origin_z + static_cast<int32_t>(
                                               base::floor_mod<int64_t>(int64_t(i / 512) - w.origin_z, 512));
            if (w.inner_skip && w.in_inner_half(x, z)) continue;  // derived from the finer level, not kept
            ASSERT_EQ(map.level_cells[l][i].height16, fresh.level_cells[l][i].height16) << l << " " << i;
            ASSERT_EQ(map.level_cells[l][i].sea, fresh.level_cells[l][i].sea);
        }
    // The images kept and rewritten where tiles changed are those of a build from scratch, and the
    // upload list carries every changed texel: laid over the images before the move, it gives them.
    ASSERT_TRUE(moved.far_layer && fresh_bake.far_layer && again.far_layer);
    EXPECT_TRUE(*moved.far_layer == *fresh_bake.far_layer);
    FarLayer patched = *again.far_layer;
    lay_over(patched, *moved.uploads, 512);
    EXPECT_TRUE(patched == *moved.far_layer);

    // The far height follows the sampled ground.
    const auto& c = map.level_cells[0][far_ring_index(512, 10, 10)];
    EXPECT_NEAR(far_map_height_at(moved, 0, 48 + 21, 48 + 21), static_cast<float>(c.height16) / 16.0f, 4.3f);
}

// With three levels the middle one is both filled from the finest and read by the coarsest: after
// a build every coarse level's inner half still holds the cells it never sampled, and a second
// build at the same centre finds nothing changed and bakes the same bytes.
TEST(FarMapBuild, ABuildLeavesEveryLevelsKeptCellsAsTheyWere) {
    const uint64_t seed = 4244;
    register_world_kind(seed, WorldKind::Islands);
    const float view = 880.0f;  // grid 512, three levels
    FarMap map;
    const FarBake first = build_far_map(map, seed, 48, 48, view, 0.0f, 0.0f);
    ASSERT_EQ(first.level_count, 3u);
    ASSERT_EQ(first.grid, 512u);
    for (size_t l = 1; l < 3; ++l) {
        const FarLevelWindow& w = map.level_windows[l];
        for (const auto& [dx, dz] : {std::pair{128, 128}, std::pair{255, 300}, std::pair{383, 383}})
            EXPECT_EQ(map.level_cells[l][far_ring_index(512, w.origin_x + dx, w.origin_z + dz)], FarCell{})
                << "level " << l << " at " << dx << ", " << dz;
        EXPECT_NE(map.level_cells[l][far_ring_index(512, w.origin_x + 127, w.origin_z + 200)], FarCell{})
            << l;
    }
    const FarBake again = build_far_map(map, seed, 48, 48, view, 0.0f, 0.0f);
    ASSERT_TRUE(again.uploads.has_value());
    EXPECT_TRUE(again.uploads->regions.empty());
    ASSERT_TRUE(first.far_layer && again.far_layer);
    EXPECT_TRUE(*first.far_layer == *again.far_layer);
}

// A cell changed between two builds at one centre, in the last row and column of its 16-cell
// tile: the next build rebakes what a full rebake of the same cells gives, whatever field changed,
// in the fine level and in the coarse level's inner half that is derived from it.
TEST(FarMapBuild, AChangedCellRebakesItsTile) {
    const uint64_t seed = 4243;
    register_world_kind(seed, WorldKind::Islands);
    const float view = 500.0f;  // grid 512, two levels
    const std::vector<std::pair<const char*, void (*)(FarCell&)>> changes = {
        {"height", [](FarCell& c) { c.height16 = static_cast<int16_t>(c.height16 + 64); }},
        {"surface colour", [](FarCell& c) { c.surface_colour[0] ^= 0x55; }},
        {"strata colour", [](FarCell& c) { c.strata_colour[2] ^= 0x55; }},
        {"tree cover", [](FarCell& c) { c.tree_cover ^= 0x80; }},
        {"sea", [](FarCell& c) { c.sea = !c.sea; }},
        {"material tile", [](FarCell& c) { c.far_tile ^= 1; }},
    };
    FarMap map;
    build_far_map(map, seed, 48, 48, view, 0.0f, 0.0f);
    const size_t at = far_ring_index(512, 47, 31);
    for (const auto& [name, change] : changes) {
        change(map.level_cells[0][at]);
        const FarBake kept = build_far_map(map, seed, 48, 48, view, 0.0f, 0.0f);
        ASSERT_TRUE(kept.uploads.has_value()) << name;
        EXPECT_FALSE(kept.uploads->regions.empty()) << name;
        map.force_full = true;
        const FarBake full = build_far_map(map, seed, 48, 48, view, 0.0f, 0.0f);
        EXPECT_TRUE(*kept.far_layer == *full.far_layer) << name;
    }
}

// The heights of mip 0 of every relief image in a layer, level by level.
std::vector<uint16_t> relief_heights(const FarLayer& layer, uint64_t grid, uint64_t levels) {
    std::vector<uint16_t> out;
    for (uint64_t l = 0; l < levels; ++l) {
        const uint8_t* relief = layer.data() + (2 * l + 1) * far_layer_chunk_bytes(grid);
        for (uint64_t t = 0; t < grid * grid; ++t)
            out.push_back(static_cast<uint16_t>(relief[t * 8 + 6] | (relief[t * 8 + 7] << 8)));
    }
    return out;
}

bool same_meshes(const HorizonMesh& a, const HorizonMesh& b) {
    return a.cards == b.cards && a.indices == b.indices && a.vertices.size() == b.vertices.size() &&
           std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(MeshVertex)) == 0;
}

// A bake that hands over only its changed tiles bakes them a tile row at a time, without the
// whole images, with or without the heights the horizon mesh reads (in the overworld, and in
// places where the horizon mesh is always baked): over a series of moves (three levels, so the
// middle one is both filled and read; east, diagonal across tile rows, back west), laid over the
// images of the first bake they give at each step the bytes of a bake from scratch there, and the
// upload list of a bake that keeps its images whole. The heights are those of the bake from
// scratch, and the horizon mesh read from them is the one read from the whole images. The same
// centre again bakes and uploads nothing.
TEST(FarMapBuild, BakesOfChangedTilesOnlyGiveTheImagesOfABakeFromScratch) {
    struct Case {
        const char* place;
        uint64_t seed;
        WorldKind kind;
        FarBakeImages mode;
    };
    const Case cases[] = {
        {"islands", 4245, WorldKind::Islands, FarBakeImages::Changes},
        {"islands", 4245, WorldKind::Islands, FarBakeImages::Heights},
        {"hell", 4248, WorldKind::Hell, FarBakeImages::Heights},
        {"moon", 4249, WorldKind::Moon, FarBakeImages::Heights},
    };
    const float view = 880.0f;  // grid 512, three levels
    const float near = horizon_near_radius(160.0f), inner = horizon_inner_radius(160.0f);
    for (const auto& [place, seed, kind, mode] : cases) {
        register_world_kind(seed, kind);
        const bool heights = mode == FarBakeImages::Heights;
        SCOPED_TRACE(testing::Message() << place << (heights ? ", with the heights" : ", upload list only"));
        FarMap changes, whole;
        HorizonCardMap cards;
        const FarBake first = build_far_map(changes, seed, 48, 48, view, near, inner, mode);
        ASSERT_EQ(first.level_count, 3u);
        ASSERT_TRUE(first.far_layer);  // a full bake hands its images over whole
        EXPECT_FALSE(first.uploads.has_value());
        EXPECT_TRUE(first.heights.empty());
        build_far_map(whole, seed, 48, 48, view, near, inner);
        FarLayer image = *first.far_layer;
        for (const auto& [x, z] :
             {std::pair{48 + 96, 48}, std::pair{48 + 288, 48 + 480}, std::pair{48 - 96, 48 + 480}}) {
            SCOPED_TRACE(testing::Message() << "at " << x << ", " << z);
            const FarBake c = build_far_map(changes, seed, x, z, view, near, inner, mode);
            const FarBake w = build_far_map(whole, seed, x, z, view, near, inner);
            ASSERT_TRUE(c.uploads && w.uploads);
            EXPECT_FALSE(c.uploads->regions.empty());
            EXPECT_FALSE(c.far_layer);
            EXPECT_TRUE(c.uploads->regions == w.uploads->regions);
            EXPECT_TRUE(c.uploads->bytes == w.uploads->bytes);
            lay_over(image, *c.uploads, 512);
            FarMap scratch;
            const FarBake fresh = build_far_map(scratch, seed, x, z, view, near, inner);
            EXPECT_TRUE(image == *fresh.far_layer);
            if (!heights) {
                EXPECT_TRUE(c.heights.empty());
                continue;
            }
            EXPECT_TRUE(c.heights == relief_heights(*fresh.far_layer, 512, 3));
            HorizonCardMap twin_cards;
            EXPECT_TRUE(same_meshes(bake_horizon(seed, x, z, view, c, cards),
                                    bake_horizon(seed, x, z, view, w, twin_cards)));
        }
        const FarBake still = build_far_map(changes, seed, 48 - 96, 48 + 480, view, near, inner, mode);
        ASSERT_TRUE(still.uploads.has_value());
        EXPECT_TRUE(still.uploads->regions.empty());
        EXPECT_TRUE(still.uploads->bytes.empty());
        // Nothing changed, yet the heights of every level are handed over.
        if (heights) {
            EXPECT_TRUE(still.heights == relief_heights(image, 512, 3));
        }
    }
}

// Bakes that arrive before the renderer takes any in fold into one that takes the images from
// before the first to after the last: a whole bake with changes laid over it, two upload lists
// whose tiles overlap (the later wins), a fold of a fold, and a later bake that holds its images.
// Bakes of two shapes never fold.
TEST(FarMapFold, FoldedBakesGiveTheImagesOfTheLast) {
    const uint64_t seed = 4246;
    register_world_kind(seed, WorldKind::Islands);
    const float view = 500.0f;  // grid 512, two levels
    FarMap map;
    auto bake_at = [&](int32_t x, FarBakeImages images) {
        return std::make_shared<const FarBake>(build_far_map(map, seed, x, 48, view, 0.0f, 0.0f, images));
    };
    const auto first = bake_at(48, FarBakeImages::Changes);
    std::vector<std::shared_ptr<const FarBake>> steps;
    std::vector<FarLayer> after;  // the images after each step
    FarLayer image = *first->far_layer;
    for (int32_t k = 1; k <= 3; ++k) {
        steps.push_back(bake_at(48 + 96 * k, FarBakeImages::Changes));
        ASSERT_TRUE(steps.back()->uploads.has_value());
        lay_over(image, *steps.back()->uploads, 512);
        after.push_back(image);
    }
    const auto kept = bake_at(48 + 96 * 4, FarBakeImages::Whole);
    ASSERT_TRUE(kept->far_layer && kept->uploads);

    // A whole bake and the changes after it: whole images, those of the later bake.
    const auto onto_whole = fold_far_bakes(*first, steps[0]);
    EXPECT_FALSE(onto_whole->uploads.has_value());
    ASSERT_TRUE(onto_whole->far_layer);
    EXPECT_TRUE(*onto_whole->far_layer == after[0]);
    EXPECT_EQ(std::tuple(onto_whole->centre_x, onto_whole->grid, onto_whole->level_count),
              std::tuple(steps[0]->centre_x, steps[0]->grid, steps[0]->level_count));
    EXPECT_TRUE(first->far_layer && *first->far_layer != after[0]);  // the earlier bake is left as it was

    // Two upload lists, then a third folded onto their fold, laid over the first bake's images.
    const auto two = fold_far_bakes(*steps[0], steps[1]);
    ASSERT_TRUE(two->uploads.has_value());
    EXPECT_FALSE(two->far_layer);
    EXPECT_LT(two->uploads->bytes.size(), steps[0]->uploads->bytes.size() + steps[1]->uploads->bytes.size());
    EXPECT_EQ(two->uploads->bytes.capacity(), two->uploads->bytes.size());  // sized first, not grown
    FarLayer laid = *first->far_layer;
    lay_over(laid, *two->uploads, 512);
    EXPECT_TRUE(laid == after[1]);
    const auto three = fold_far_bakes(*two, steps[2]);
    laid = *first->far_layer;
    lay_over(laid, *three->uploads, 512);
    EXPECT_TRUE(laid == after[2]);

    // Changed tiles follow a bake of their own shape only: another level count is a broken invariant.
    FarBake other = *first;
    other.level_count = 3;
    EXPECT_THROW(fold_far_bakes(other, steps[0]), Panic);

    // A later bake uploading everything, or holding its images whole, is uploaded whole.
    EXPECT_EQ(fold_far_bakes(*steps[0], first), first);
    const auto onto_kept = fold_far_bakes(*steps[2], kept);
    EXPECT_FALSE(onto_kept->uploads.has_value());
    EXPECT_EQ(onto_kept->far_layer, kept->far_layer);
}

TEST(FarMapThread, BuildsAroundTheBuildCellAndStopsWhenCancelled) {
    const uint64_t seed = 4243;
    register_world_kind(seed, WorldKind::Islands);
    auto make_job = [&](bool cancelled) {
        FarMapJob job;
        job.cancel = std::make_shared<FarBakeCancel>();
        job.cancel->cancelled = cancelled;
        job.seed = seed;
        job.cell_i = 2;
        job.cell_j = -1;
        job.view_distance = 100;
        job.near_radius_blocks = 7;
        job.skip_horizon = true;
        return job;
    };
    auto run = [](FarMapJob job) {
        auto started = spawn_named(
            "morrowfen-horizon", [job = std::move(job)]() mutable { return far_map_thread(std::move(job)); });
        EXPECT_TRUE(started.has_value());
        return started->join();
    };
    auto done = run(make_job(false));
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(std::tuple(done->bake.centre_x, done->bake.centre_z), std::tuple(96 * 2 + 48, -96 + 48));
    EXPECT_EQ(std::tuple(done->cell_i, done->cell_j, done->view_distance, done->near_radius_blocks),
              std::tuple(2, -1, 100u, 7u));
    EXPECT_TRUE(done->map.built);
    EXPECT_GT(done->bake.cells_sampled, 0u);
    // A cancelled bake unwinds out of the thread instead of giving an output.
    EXPECT_FALSE(run(make_job(true)).has_value());
}

// The bake that follows a move hands over only its changed tiles, whether or not the horizon mesh
// is baked with it: the mesh, read from the heights alone, is the one the whole images give, and
// the heights stay behind on the thread.
TEST(FarMapThread, AMovedBakeHandsOverItsChangedTilesWithOrWithoutTheHorizon) {
    const uint64_t seed = 4247;
    register_world_kind(seed, WorldKind::Islands);
    for (const bool skip_horizon : {false, true}) {
        SCOPED_TRACE(skip_horizon ? "far voxels" : "horizon mesh");
        auto make_job = [&](int32_t cell_i, FarMap map, HorizonCardMap cards) {
            FarMapJob job;
            job.cancel = std::make_shared<FarBakeCancel>();
            job.seed = seed;
            job.cell_i = cell_i;
            job.view_distance = 300;
            job.near_radius = horizon_near_radius(100.0f);
            job.inner_radius = horizon_inner_radius(100.0f);
            job.map = std::move(map);
            job.cards = std::move(cards);
            job.skip_horizon = skip_horizon;
            return job;
        };
        FarMapOutput first = far_map_thread(make_job(0, {}, {}));
        ASSERT_TRUE(first.bake.far_layer);
        EXPECT_EQ(first.mesh.vertices.empty(), skip_horizon);
        const FarMapOutput moved = far_map_thread(make_job(1, std::move(first.map), std::move(first.cards)));
        ASSERT_TRUE(moved.bake.uploads.has_value());
        EXPECT_FALSE(moved.bake.uploads->regions.empty());
        EXPECT_FALSE(moved.bake.far_layer);
        EXPECT_EQ(moved.bake.heights.capacity(), 0u);
        if (skip_horizon) {
            EXPECT_TRUE(moved.mesh.vertices.empty());
            continue;
        }
        FarMap twin;
        build_far_map(twin, seed, 48, 48, 300.0f, moved.bake.near_radius, moved.bake.inner_radius);
        const FarBake whole =
            build_far_map(twin, seed, 96 + 48, 48, 300.0f, moved.bake.near_radius, moved.bake.inner_radius);
        ASSERT_TRUE(whole.far_layer);
        HorizonCardMap cards;
        EXPECT_TRUE(same_meshes(moved.mesh, bake_horizon(seed, 96 + 48, 48, 300.0f, whole, cards)));
        EXPECT_FALSE(moved.mesh.vertices.empty());
    }
}

// The row bands the build bakes on its threads, with the mips made after, give the bytes of one
// bake of every tile: uneven bands, a band past the last row, both images.
TEST(FarLayerBake, BandsOfRowsBakeWhatOneWholeBakeGives) {
    const uint64_t grid = 64, tiles = far_tiles_per_row(grid);
    std::vector<FarCell> cells(grid * grid);
    for (size_t i = 0; i < cells.size(); ++i) {
        const uint64_t h = far_mix(i + 1);
        cells[i] = cell_of(static_cast<int16_t>(static_cast<int>(h % 4000) - 800), (h >> 20) % 7 == 0,
                           (h >> 24) % 11 == 0, static_cast<uint8_t>(h >> 32));
        cells[i].tree_cover = static_cast<uint8_t>(h >> 40);
        cells[i].canopy = static_cast<uint8_t>(h >> 48);
        cells[i].far_tile = static_cast<uint8_t>(h >> 56);
    }
    const std::vector<uint8_t> all(tiles * tiles, 1);
    for (int image = 0; image < 2; ++image) {
        std::vector<uint8_t> whole(far_layer_chunk_bytes(grid), 0), banded(whole.size(), 0xAB);
        const auto masks =
            bake_far_level_image(cells, image, all, whole, grid, kFarHeightOffset, kFarHeightScale, 4.0f);
        for (const auto& [row0, row1] : {std::pair<uint64_t, uint64_t>{0, 1}, {1, 3}, {3, 9}})
            bake_far_level_rows(cells, image, banded, grid, kFarHeightOffset, kFarHeightScale, 4.0f, row0,
                                row1);
        derive_far_mips(banded, grid);
        EXPECT_TRUE(banded == whole) << "image " << image;
        EXPECT_EQ(far_mip_masks(all, grid), masks);
    }
}

// Each build bakes its images into a buffer of its own: the map keeps none, a later build never
// writes into an earlier bake's images, and the images go when the last bake holding them does.
TEST(FarMapBuild, TheMapKeepsNoCopyOfItsImages) {
    const uint64_t seed = 4244;
    register_world_kind(seed, WorldKind::Islands);
    FarMap map;
    std::weak_ptr<const FarLayer> first_layer;
    FarLayer first_bytes;
    {
        const FarBake first = build_far_map(map, seed, 48, 48, 300.0f, 0.0f, 0.0f);
        ASSERT_TRUE(first.far_layer);
        EXPECT_EQ(first.far_layer.use_count(), 1);
        first_layer = first.far_layer;
        first_bytes = *first.far_layer;
        const FarBake moved = build_far_map(map, seed, 48 + 96, 48, 300.0f, 0.0f, 0.0f);
        ASSERT_TRUE(moved.uploads.has_value());
        EXPECT_FALSE(moved.uploads->regions.empty());
        EXPECT_NE(moved.far_layer, first.far_layer);
        EXPECT_TRUE(*first.far_layer == first_bytes);
    }
    EXPECT_TRUE(first_layer.expired());
}

// A wrapping world repeats every 16384 blocks: a far map built a whole period away from another,
// across the seam, bakes the same bytes, whether built afresh or moved there from a map recentred
// by a period. Three levels: the coarse one samples jittered columns, the fine ones paint trees.
TEST(FarMapSeam, AMapAPeriodAwayBakesTheSameBytes) {
    const uint64_t seed = 0x5EA3'0109;
    register_world_kind(seed, WorldKind::Biomes);
    ASSERT_TRUE(far_map_wraps(seed));
    const float view = 900.0f;  // grid 512, three levels
    const int32_t x = 8016, z = 1200;
    FarMap here;
    const FarBake a = build_far_map(here, seed, x, z, view, 0.0f, 0.0f);
    ASSERT_EQ(a.level_count, 3u);
    EXPECT_GT(a.trees_painted, 0u);
    FarMap away;
    const FarBake b = build_far_map(away, seed, x - 16384, z, view, 0.0f, 0.0f);
    EXPECT_EQ(b.trees_painted, a.trees_painted);
    EXPECT_EQ(std::bit_cast<uint32_t>(b.forest_trees), std::bit_cast<uint32_t>(a.forest_trees));
    ASSERT_EQ(b.far_layer->size(), a.far_layer->size());
    EXPECT_TRUE(*b.far_layer == *a.far_layer);

    recentre_far_map(here, -16384, 0);
    const FarBake moved = build_far_map(here, seed, x - 16384 + 192, z, view, 0.0f, 0.0f);
    FarMap fresh;
    const FarBake c = build_far_map(fresh, seed, x - 16384 + 192, z, view, 0.0f, 0.0f);
    EXPECT_TRUE(*moved.far_layer == *c.far_layer);
}

// The tile copies of a rectangle: inside the square the tiles an endless world takes, unshifted;
// across the seam the far side's tiles shifted by a period.
TEST(FarMapSeam, TreeTilesOfARectangleComeFromTheSquare) {
    std::vector<FarTreeTileCopy> inside;
    wrapped_tree_tiles(100, -30, 130, 5, inside);
    std::vector<FarTreeTileCopy> want;
    for (int32_t row = -3; row <= 0; ++row)
        for (int32_t column = 9; column <= 11; ++column)
            want.push_back({0, row, 0, column});
    EXPECT_EQ(inside, want);

    std::vector<FarTreeTileCopy> across;
    wrapped_tree_tiles(8180, 0, 8200, 0, across);
    ASSERT_FALSE(across.empty());
    EXPECT_EQ(across.front(), (FarTreeTileCopy{0, 0, 0, 743}));      // 8173..8183
    EXPECT_EQ(across.back(), (FarTreeTileCopy{0, 0, 16384, -744}));  // −8184..−8174, drawn at 8200..8210
    for (const FarTreeTileCopy& t : across)
        EXPECT_TRUE(t.shift_x == 0 ? t.column >= 743 && t.column <= 744
                                   : t.shift_x == 16384 && t.column >= -745 && t.column <= -744);

    // A tile's spot past the square's edge is left to the far side.
    const uint64_t seed = 0x5EA3'0109;
    register_world_kind(seed, WorldKind::Biomes);
    for (int32_t row = -40; row < 40; ++row)
        for (const FarTree& t : far_wrapped_tree_spots_job(seed, {0, row, 0, 744}))
            EXPECT_LE(t.x, 8191) << row;
}

}  // namespace
}  // namespace mf::world
