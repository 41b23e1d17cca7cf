#include "world/planets/body_relief.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/panic.h"
#include "world/core/block.h"
#include "world/planets/moon.h"
#include "world/planets/planet_columns.h"

namespace mf::world {
namespace {

// A map of side n whose height bytes are given row by row (colour bytes zero).
BodyRelief relief_of_heights(uint32_t n, const std::vector<uint8_t>& heights) {
    BodyRelief m;
    m.size = n;
    m.pixels.assign(size_t(n) * n * 4, 0);
    for (size_t i = 0; i < heights.size(); ++i)
        m.pixels[i * 4 + 3] = heights[i];
    return m;
}

TEST(BodyRelief, HeightBytesClampTheLevelsTheyCannotHold) {
    struct Case {
        int32_t level;
        uint8_t byte;
    };
    for (const Case c :
         {Case{200, 255}, Case{-70, 0}, Case{191, 255}, Case{-64, 0}, Case{0, 64}, Case{37, 101}}) {
        EXPECT_EQ(relief_height_byte(c.level), c.byte) << c.level;
    }
    // Read back through the lookup: 200 comes back as 191, −70 as −64.
    const BodyRelief high = relief_of_heights(2, {255, 255, 255, 255});
    const BodyRelief low = relief_of_heights(2, {0, 0, 0, 0});
    EXPECT_FLOAT_EQ(relief_tile_texel(high, 1.0f, 1.0f, 1.0f), 191.0f);
    EXPECT_FLOAT_EQ(relief_tile_texel(low, 1.0f, 1.0f, 1.0f), -64.0f);
}

TEST(BodyRelief, TexelSizesAreThePeriodsOverTheMapSide) {
    const float sizes[] = {4.2890625f, 3.5390625f, 3.84375f,   3.375f,
                           3.0703125f, 3.0703125f, 3.0703125f, 3.0703125f};
    for (uint8_t k = 0; k < 8; ++k)
        EXPECT_EQ(body_relief_texel_size(k), sizes[k]) << int(k);
    EXPECT_EQ(body_relief_texel_size(kMoonBodyKind), 3.0703125f);
    EXPECT_EQ(body_relief_texel_size(255), 3.0703125f);
}

TEST(BodyRelief, WorkerBandsSplitTheRows) {
    struct Case {
        unsigned processors;
        uint32_t rows;
    };
    for (const Case c : {Case{1, 2048}, Case{3, 683}, Case{0, 512}, Case{8, 256}, Case{32, 256}}) {
        EXPECT_EQ(relief_band_rows(c.processors), c.rows) << c.processors;
    }
    // Three bands of 683 leave 682 rows for the last.
    EXPECT_EQ(2048 - 2 * relief_band_rows(3), 682u);
}

TEST(BodyRelief, LookupIsBilinearBetweenCentresAndWraps) {
    // 4 × 4, heights 64 + column + 10 · row (levels column + 10 · row).
    std::vector<uint8_t> h;
    for (uint8_t r = 0; r < 4; ++r)
        for (uint8_t c = 0; c < 4; ++c)
            h.push_back(uint8_t(64 + c + 10 * r));
    const BodyRelief m = relief_of_heights(4, h);
    const float s = 2.0f;
    struct Case {
        float x, z, want;
    };
    for (const Case c : {
             Case{1.0f, 1.0f, 0.0f},                 // centre of texel (0, 0)
             Case{3.0f, 1.0f, 1.0f},                 // centre of texel (1, 0)
             Case{2.0f, 2.0f, 5.5f},                 // between four centres
             Case{-1.0f, 1.0f, 3.0f},                // x = −s/2: u = −1, column 3
             Case{1.0f, -1.0f, 30.0f},               // z = −s/2: row 3
             Case{8.0f, 1.0f, 1.5f},                 // halfway from column 3 back to column 0
             Case{1.0f + 8.0f, 1.0f + 16.0f, 0.0f},  // whole periods away
         }) {
        EXPECT_NEAR(relief_tile_texel(m, c.x, c.z, s), c.want, 1e-5f) << c.x << ", " << c.z;
    }
}

TEST(BodyRelief, MipsAverageColourInLinearLightAndHeightsPlainly) {
    // 4 × 4: the top-left 2 × 2 block holds black and white texels, heights 10, 11, 12, 14.
    std::vector<uint8_t> px(4 * 4 * 4, 0);
    auto set = [&](int c, int r, uint8_t v, uint8_t a) {
        uint8_t* t = &px[size_t(r * 4 + c) * 4];
        t[0] = t[1] = t[2] = v;
        t[3] = a;
    };
    set(0, 0, 255, 10);
    set(1, 0, 0, 11);
    set(0, 1, 255, 12);
    set(1, 1, 0, 14);
    // The block to its right: greys 128, 64, 200, 32.
    set(2, 0, 128, 0);
    set(3, 0, 64, 0);
    set(2, 1, 200, 0);
    set(3, 1, 32, 0);
    const std::vector<uint8_t> mips = body_relief_mips(px, 4);
    ASSERT_EQ(mips.size(), size_t(4 * (16 + 4 + 1)));
    EXPECT_TRUE(std::equal(px.begin(), px.end(), mips.begin()));
    const uint8_t* l1 = &mips[64];
    // Half white in linear light is 186, not the 128 of a plain mean.
    EXPECT_EQ(l1[0], 186);
    EXPECT_EQ(l1[2], 186);
    EXPECT_EQ(l1[3], 12);  // round(47 / 4)
    EXPECT_EQ(l1[4], 127);
    EXPECT_EQ(l1[4 + 3], 0);
    // The last level is one texel: the rounded mean of the level above (12, 0, 0, 0 → 3).
    EXPECT_EQ(mips[80 + 3], 3);
    EXPECT_EQ(body_relief_mips(std::vector<uint8_t>(size_t(kBodyReliefSize) * kBodyReliefSize * 4, 0),
                               kBodyReliefSize)
                  .size(),
              22369620u);
}

TEST(BodyRelief, TexelsShowTheSurfaceOfTheColumnTheyStandFor) {
    const uint64_t seed = 12345;
    // Verdance: a sea over low ground shows water at the sea level; ground above the sea (the
    // sea's level at or below it) shows the ground's own block and height.
    bool saw_sea = false, saw_land = false;
    for (uint32_t i = 0; i < 2048 && !(saw_sea && saw_land); i += 7) {
        const float s = body_relief_texel_size(0);
        const auto x = int32_t(std::floor((float(i) + 0.5f) * s));
        const auto z = int32_t(std::floor((float(i / 2) + 0.5f) * s));
        const PlanetColumn c = planet_surface_blocks(0, seed, x, z);
        const auto t = body_relief_texel(seed, 0, i, i / 2);
        const bool sea = c.fluid_level > c.ground_height;
        const Block shown = sea ? Block::Water : c.surface;
        const uint32_t colour = block_color(shown);
        EXPECT_EQ(t[0], uint8_t(colour));
        EXPECT_EQ(t[1], uint8_t(colour >> 8));
        EXPECT_EQ(t[2], uint8_t(colour >> 16));
        EXPECT_EQ(t[3], relief_height_byte(sea ? 3 : c.ground_height));
        (sea ? saw_sea : saw_land) = true;
    }
    EXPECT_TRUE(saw_sea);
    EXPECT_TRUE(saw_land);
    // The Moon: one level above the column's first open level.
    const MoonColumn m =
        moon_column(seed, int32_t(std::floor(100.5f * 3.0703125f)), int32_t(std::floor(7.5f * 3.0703125f)));
    const auto t = body_relief_texel(seed, kMoonBodyKind, 100, 7);
    EXPECT_EQ(t[3], relief_height_byte(m.height + 1));
    EXPECT_EQ(t[0], uint8_t(block_color(m.surface)));
}

// A bake that waits until the test lets it finish, counting the bakes started.
struct GatedBake {
    std::mutex lock;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> started{0};
    std::atomic<bool> panics{false};
    void release() {
        std::lock_guard g(lock);
        open = true;
        cv.notify_all();
    }
    BodyReliefCache::Bake fn() {
        return [this](uint8_t kind, uint64_t seed) -> Result<BodyRelief> {
            ++started;
            std::unique_lock g(lock);
            cv.wait(g, [&] { return open; });
            if (panics) panic("bake broke");
            BodyRelief m;
            m.size = 1;
            m.pixels = {uint8_t(seed), kind, 0, 64};
            return m;
        };
    }
};

void wait_finished(const BodyReliefCache& cache) {
    while (cache.bake_running())
        std::this_thread::yield();
}

TEST(BodyReliefCache, AsksStartTheBakeAndAnswerOnceItIsDone) {
    GatedBake g;
    BodyReliefCache cache(g.fn());
    EXPECT_EQ(cache.get(kMoonBodyKind, 7), nullptr);
    EXPECT_TRUE(cache.bake_pending());
    EXPECT_EQ(cache.get(kMoonBodyKind, 7), nullptr);
    // Another body waits: nothing new starts while the first bakes.
    EXPECT_EQ(cache.get(2, 9), nullptr);
    g.release();
    wait_finished(cache);
    EXPECT_EQ(g.started, 1);
    const auto first = cache.get(kMoonBodyKind, 7);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->pixels[0], 7);
    EXPECT_EQ(first->pixels[1], kMoonBodyKind);
    EXPECT_FALSE(cache.bake_pending());
    EXPECT_EQ(cache.get(kMoonBodyKind, 7), first);
    EXPECT_EQ(g.started, 1);
    // The other body's bake starts on its next ask, now that the first was collected.
    EXPECT_EQ(cache.get(2, 9), nullptr);
    wait_finished(cache);
    EXPECT_EQ(g.started, 2);
    // A bake finished for another seed is kept but not answered for the seed asked.
    EXPECT_EQ(cache.get(kMoonBodyKind, 11), nullptr);
    EXPECT_NE(cache.get(2, 9), nullptr);
    EXPECT_EQ(g.started, 2);
}

TEST(BodyReliefCache, KeepsTheThreeLastUsedMaps) {
    GatedBake g;
    g.release();
    BodyReliefCache cache(g.fn());
    auto bake = [&](uint64_t seed) {
        EXPECT_EQ(cache.get(0, seed), nullptr);
        wait_finished(cache);
        EXPECT_NE(cache.get(0, seed), nullptr);
    };
    for (uint64_t seed : {1, 2, 3, 4})
        bake(seed);
    EXPECT_EQ(g.started, 4);
    // 2, 3 and 4 stay; 1 was pushed out and is baked again.
    for (uint64_t seed : {2, 3, 4})
        EXPECT_NE(cache.get(0, seed), nullptr);
    EXPECT_EQ(g.started, 4);
    bake(1);
    EXPECT_EQ(g.started, 5);
    // 2, the least recently returned, went when 1 came back.
    EXPECT_NE(cache.get(0, 3), nullptr);
    EXPECT_EQ(g.started, 5);
    EXPECT_EQ(cache.get(0, 2), nullptr);
    wait_finished(cache);
    EXPECT_EQ(g.started, 6);
}

TEST(BodyReliefCache, APanickedBakeLeavesNothingAndIsStartedAgain) {
    GatedBake g;
    g.panics = true;
    g.release();
    BodyReliefCache cache(g.fn());
    EXPECT_EQ(cache.get(0, 5), nullptr);
    wait_finished(cache);
    EXPECT_EQ(cache.get(0, 5), nullptr);  // collects the failed bake
    EXPECT_FALSE(cache.bake_pending());
    g.panics = false;
    EXPECT_EQ(cache.get(0, 5), nullptr);  // starts it again
    wait_finished(cache);
    EXPECT_NE(cache.get(0, 5), nullptr);
    EXPECT_EQ(g.started, 2);
}

TEST(BodyRelief, AStoppedBakeGivesNoMap) {
    const std::atomic<bool> stop{true};
    const auto map = bake_body_relief(1, kMoonBodyKind, &stop);
    ASSERT_FALSE(map);
    EXPECT_NE(map.error().chain().find("stopped"), std::string::npos) << map.error().chain();
}

TEST(BodyRelief, BakeFillsEveryTexelOfTheMoonAndItsMips) {
    const uint64_t seed = 4242;
    auto map = bake_body_relief(seed, kMoonBodyKind);
    ASSERT_TRUE(map) << map.error().chain();
    EXPECT_EQ(map->size, 2048u);
    ASSERT_EQ(map->pixels.size(), 16777216u);
    ASSERT_EQ(map->mips.size(), 22369620u);
    EXPECT_TRUE(std::equal(map->pixels.begin(), map->pixels.end(), map->mips.begin()));
    // Rows of every band, first and last columns included.
    for (const uint32_t r : {0u, 255u, 256u, 1023u, 1365u, 2047u})
        for (const uint32_t c : {0u, 1u, 1000u, 2047u}) {
            const auto t = body_relief_texel(seed, kMoonBodyKind, c, r);
            EXPECT_TRUE(std::equal(t.begin(), t.end(), &map->pixels[(size_t(r) * 2048 + c) * 4]))
                << r << ", " << c;
        }
    // The lookup at a texel centre is that texel's height.
    const float s = body_relief_texel_size(kMoonBodyKind);
    EXPECT_FLOAT_EQ(relief_tile_texel(*map, (300 + 0.5f) * s, (40 + 0.5f) * s, s),
                    float(map->pixels[(40 * 2048 + 300) * 4 + 3]) - 64.0f);
}

}  // namespace
}  // namespace mf::world
