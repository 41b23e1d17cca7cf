#include "world/gen/building_pads.h"

#include <gtest/gtest.h>

#include <optional>

#include "world/core/sections.h"
#include "world/gen/block_sinks.h"
#include "world/gen/chunk_gen.h"
#include "world/gen/column_cache.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::world {
namespace {

constexpr uint64_t kSeed = 0xBAD5'0002;  // Biomes

// A column well inside chunk (0, 0) with land high enough to dig into.
std::pair<int32_t, int32_t> land_column() {
    for (int32_t z = 6; z < 18; ++z)
        for (int32_t x = 6; x < 18; ++x)
            if (sample_column_cached(kSeed, x, z).height >= 12) return {x, z};
    return {10, 10};
}

TEST(BuildingPads, FoundationFloorAndClearing) {
    const auto [x, z] = land_column();
    const int32_t h = sample_column_cached(kSeed, x, z).height;
    ASSERT_GE(h, 12) << "no land in the sample chunk";
    struct Case {
        int32_t level;
        const char* what;
    } cases[] = {{h + 1, "ground at level - 1"},
                 {h, "ground at level"},
                 {h + 4, "ground 4 below"},
                 {h - 3, "ground 3 above"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chunk chunk = generate_chunk(kSeed, ForestGenerator::Legacy, 0, 0);
        const Chunk before = chunk;
        BlockSink sink = BlockSink::for_chunk(chunk);
        for_each_column_in_rect({&sink, 0, x, c.level, z}, kSeed, 0, 0, 0, 0, Block::Planks);
        for (int32_t y = h - 8; y <= h + 8; ++y) {
            const BlockPos p{x, y, z};
            Block want = before.block_at(p);
            if (y < c.level - 1 && y >= h) want = Block::Brick;
            if (y == c.level - 1) want = Block::Planks;
            if (y >= c.level && y < h) want = Block::Air;
            EXPECT_EQ(block_name(chunk.block_at(p)), block_name(want)) << "y = " << y;
        }
    }
}

TEST(BuildingPads, RotationTurnsTheRectangleAndUsesTwoBits) {
    const auto [x, z] = land_column();
    const int32_t level = sample_column_cached(kSeed, x, z).height + 1;
    std::optional<Chunk> results[2];
    for (const uint32_t rotation : {1u, 5u}) {
        Chunk chunk(ChunkKey{0, 0});
        BlockSink sink = BlockSink::for_chunk(chunk);
        for_each_column_in_rect({&sink, rotation, x, level, z}, kSeed, 0, 0, 0, 2, Block::Planks);
        // Quarter turn: local (0, lz) lands on world (x − lz, z).
        for (int32_t lz = 0; lz <= 2; ++lz)
            EXPECT_EQ(chunk.block_at({x - lz, level - 1, z}), Block::Planks);
        EXPECT_NE(chunk.block_at({x, level - 1, z + 2}), Block::Planks);
        results[rotation == 1 ? 0 : 1].emplace(std::move(chunk));
    }
    for (std::size_t i = 0; i < kChunkCells; ++i)
        ASSERT_EQ(results[0]->blocks.get(i), results[1]->blocks.get(i));
}

TEST(BuildingPads, OnlyColumnsAndLevelsInsideTheBox) {
    const auto [x, z] = land_column();
    const int32_t level = sample_column_cached(kSeed, x, z).height + 3;
    struct Case {
        Block floor;
        SinkBox box;
        uint32_t expected;
    } cases[] = {
        {Block::Timber, {x, -60, z, x + 2, 300, z + 2}, 9},        // 3 x 3 of the 5 x 5 pad
        {Block::Timber, {x, -60, z, x + 2, level - 2, z + 2}, 0},  // floor level excluded
        {Block::Gravel, {x - 10, -60, z - 10, x + 10, 300, z + 10}, 0},
        {Block::Planks, {x - 10, -60, z - 10, x + 10, 300, z + 10}, 0},
        {Block::Tiles, {x - 10, -60, z - 10, x + 10, 300, z + 10}, 25},
    };
    for (const Case& c : cases) {
        uint32_t count = 0;
        BlockSink sink = BlockSink::for_building_count(count, c.box);
        for_each_column_in_rect({&sink, 0, x, level, z}, kSeed, -2, -2, 2, 2, c.floor);
        EXPECT_EQ(count, c.expected) << block_name(c.floor);
    }
    // An empty rectangle does nothing.
    uint32_t count = 0;
    BlockSink sink = BlockSink::for_building_count(count, {x - 10, -60, z - 10, x + 10, 300, z + 10});
    for_each_column_in_rect({&sink, 0, x, level, z}, kSeed, 1, 0, 0, 0, Block::Timber);
    EXPECT_EQ(count, 0u);
}

}  // namespace
}  // namespace mf::world
