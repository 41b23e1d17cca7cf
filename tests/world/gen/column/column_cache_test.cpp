#include "world/gen/column/column_cache.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <thread>
#include <utility>

#include "world/core/smooth_mode.h"
#include "world/gen/column/column_generator.h"
#include "world/gen/structures/settlements.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::world {
namespace {

TEST(ColumnCache, SlotFormulaWrapsOnThirtyTwoBits) {
    EXPECT_EQ(column_cache_slot(-1, 0), 0x10cu);
    EXPECT_EQ(column_cache_slot(1, 0), 0xef3u);
    EXPECT_EQ(column_cache_slot(0, 0), 0u);
    constexpr int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    const std::pair<int32_t, int32_t> corners[] = {{lo, hi}, {lo, lo}, {-5000, 5000}, {77, -77}, {hi, lo}};
    for (const auto& [x, z] : corners) {
        EXPECT_LT(column_cache_slot(x, z), kColumnCacheSlots);
    }
}

class ColumnCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fluids_enabled()) GTEST_SKIP() << "MORROWFEN_FLUIDE_OFF=1 bypasses the cache";
    }
};

TEST_F(ColumnCacheTest, MissFillsTheSlotAndHitReturnsIt) {
    const uint64_t seed = 0xCAC'0001;
    register_world_kind(seed, WorldKind::Islands);
    const int32_t x = 4321, z = -987;
    const uint32_t slot = column_cache_slot(x, z);
    const Column expected = settlement_ground_at(seed, x, z);
    EXPECT_EQ(sample_column_cached(seed, x, z), expected);
    const auto hit = column_cache_lookup(slot, seed, x, z);
    ASSERT_TRUE(hit);
    EXPECT_EQ(*hit, expected);
    EXPECT_FALSE(column_cache_lookup(slot, seed + 1, x, z));
    EXPECT_FALSE(column_cache_lookup((slot + 1) & 0xfff, seed, x, z));
}

TEST_F(ColumnCacheTest, TwoSeedsAtOnePlaceEachGetTheirOwnColumn) {
    const uint64_t islands = 0xCAC'0002, biomes = 0xCAC'0003;
    register_world_kind(islands, WorldKind::Islands);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(sample_column_cached(islands, 10, 20), settlement_ground_at(islands, 10, 20));
        EXPECT_EQ(sample_column_cached(biomes, 10, 20), settlement_ground_at(biomes, 10, 20));
    }
    EXPECT_NE(sample_column_cached(islands, 10, 20), sample_column_cached(biomes, 10, 20));
}

TEST_F(ColumnCacheTest, CollidingCoordinatesEvictEachOther) {
    const uint64_t seed = 0xCAC'0004;
    register_world_kind(seed, WorldKind::Islands);
    const int32_t x1 = 100, z1 = 200;
    int32_t x2 = x1 + 1;
    while (column_cache_slot(x2, z1) != column_cache_slot(x1, z1))
        ++x2;
    const uint32_t slot = column_cache_slot(x1, z1);
    const Column first = sample_column_cached(seed, x1, z1);
    const Column second = sample_column_cached(seed, x2, z1);
    EXPECT_FALSE(column_cache_lookup(slot, seed, x1, z1));
    EXPECT_TRUE(column_cache_lookup(slot, seed, x2, z1));
    EXPECT_EQ(sample_column_cached(seed, x1, z1), first);
    EXPECT_EQ(second, settlement_ground_at(seed, x2, z1));
}

TEST_F(ColumnCacheTest, BypassSwitchesLeaveTheCacheAlone) {
    const uint64_t seed = 0xCAC'0005;
    const int32_t x = -3000, z = 3001;
    {
        const ScopedThreadMode bypass(ThreadMode::UncachedSample);
        EXPECT_EQ(sample_column_cached(seed, x, z), settlement_ground_at(seed, x, z));
    }
    EXPECT_FALSE(column_cache_lookup(column_cache_slot(x, z), seed, x, z));
    {
        const ScopedThreadMode planning(ThreadMode::RiverPlanning);
        sample_column_cached(seed, x, z);
    }
    EXPECT_FALSE(column_cache_lookup(column_cache_slot(x, z), seed, x, z));
    sample_column_cached(seed, x, z);
    EXPECT_TRUE(column_cache_lookup(column_cache_slot(x, z), seed, x, z));
}

TEST(FarSampling, EitherFlagRaisesIt) {
    struct Case {
        bool planning, uncached, plain, active;
    };
    const Case cases[] = {{false, false, false, false},
                          {true, false, false, true},
                          {false, true, false, true},
                          {true, true, false, true},
                          {false, false, true, false}};
    for (const Case& c : cases) {
        std::optional<ScopedThreadMode> a, b, p;
        if (c.planning) a.emplace(ThreadMode::RiverPlanning);
        if (c.uncached) b.emplace(ThreadMode::UncachedSample);
        if (c.plain) p.emplace(ThreadMode::PlainGround);
        EXPECT_EQ(far_sampling_active(), c.active) << c.planning << c.uncached << c.plain;
    }
    EXPECT_FALSE(far_sampling_active());
}

// The generated-block cache is keyed without the registries, so a re-registered seed shows
// whether a far-sampling call read or wrote it.
TEST_F(ColumnCacheTest, FarSamplingBypassesTheGeneratedBlockCache) {
    const uint64_t seed = 0xCAC'0009;
    const auto forest = ForestGenerator{};
    register_world_kind(seed, WorldKind::Islands);
    GeneratorOptions plain, flat;
    flat.world_type = WorldType::Flat;
    const auto at = [&](int32_t y) { return BlockPos{40, y, 40}; };
    int32_t y = -20;
    for (; y < 40; ++y) {
        register_world_settings(seed, plain);
        const Block natural = terrain_block_by_kind(seed, WorldKind::Islands, forest, at(y));
        register_world_settings(seed, flat);
        if (natural != terrain_block_by_kind(seed, WorldKind::Islands, forest, at(y))) break;
    }
    ASSERT_LT(y, 40);
    register_world_settings(seed, plain);
    const Block natural = terrain_block_by_kind(seed, WorldKind::Islands, forest, at(y));
    register_world_settings(seed, flat);
    const Block flattened = terrain_block_by_kind(seed, WorldKind::Islands, forest, at(y));

    // Not written while a flag is raised.
    register_world_settings(seed, plain);
    {
        const ScopedThreadMode far(ThreadMode::UncachedSample);
        EXPECT_EQ(generated_block_at(seed, WorldKind::Islands, forest, at(y)), natural);
    }
    register_world_settings(seed, flat);
    EXPECT_EQ(generated_block_at(seed, WorldKind::Islands, forest, at(y)), flattened);
    // Not read while a flag is raised: the slot now holds the flat block.
    register_world_settings(seed, plain);
    {
        const ScopedThreadMode far(ThreadMode::RiverPlanning);
        EXPECT_EQ(generated_block_at(seed, WorldKind::Islands, forest, at(y)), natural);
    }
}

TEST_F(ColumnCacheTest, EachThreadHasItsOwnCacheAndTheSameColumns) {
    const uint64_t seed = 0xCAC'0006;
    register_world_kind(seed, WorldKind::Islands);
    const int32_t x = 555, z = 666;
    const Column here = sample_column_cached(seed, x, z);
    bool seen_there = true;
    Column there;
    std::thread t([&] {
        seen_there = column_cache_lookup(column_cache_slot(x, z), seed, x, z).has_value();
        there = sample_column_cached(seed, x, z);
    });
    t.join();
    EXPECT_FALSE(seen_there);
    EXPECT_EQ(here, there);
}

TEST_F(ColumnCacheTest, ReRegisteredSeedIsNotServedStaleColumns) {
    const uint64_t seed = 0xCAC'0007;
    register_world_kind(seed, WorldKind::Islands);
    const Column island = sample_column_cached(seed, 40, 40);
    EXPECT_EQ(island.biome.kind, BiomeKind::Classic);
    // The same seed opened again as a Flat islands world.
    GeneratorOptions flat;
    flat.world_type = WorldType::Flat;
    register_world_settings(seed, flat);
    EXPECT_EQ(sample_column_cached(seed, 40, 40), flat_column());
}

TEST_F(ColumnCacheTest, MemoFillsOnceAndReturnsTheCachedColumn) {
    const uint64_t seed = 0xCAC'0008;
    ColumnMemo memo;
    const Column a = cached_column_sample(memo, seed, -1, -1);
    EXPECT_EQ(memo.size(), 1u);
    EXPECT_EQ(cached_column_sample(memo, seed, -1, -1), a);
    cached_column_sample(memo, seed, -1, 1);
    EXPECT_EQ(memo.size(), 2u);
    EXPECT_EQ(a, sample_column_cached(seed, -1, -1));
}

}  // namespace
}  // namespace mf::world
