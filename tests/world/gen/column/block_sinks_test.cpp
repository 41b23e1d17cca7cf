#include "world/gen/column/block_sinks.h"

#include <gtest/gtest.h>

#include "world/core/sections.h"
#include "world/gen/column/chunk_gen.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/structures/building_pads.h"
#include "world/gen/trees/tree_fill.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::world {
namespace {

TEST(BlockSinks, PutsOutsideTheBoxChangeNothing) {
    Block answer = Block::Stone;
    BlockSink probe = BlockSink::for_probe(answer, {10, 20, -30});
    const int d[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& o : d)
        probe.put(10 + o[0], 20 + o[1], -30 + o[2], Block::Log);
    EXPECT_EQ(answer, Block::Stone);
    probe.put(10, 20, -30, Block::Log);
    probe.put(10, 20, -30, Block::Leaves);
    EXPECT_EQ(answer, Block::Leaves) << "a later put replaces an earlier one";

    Chunk chunk(ChunkKey{1, -1});
    BlockSink sink = BlockSink::for_chunk(chunk);
    EXPECT_EQ(sink.box.x0, 23);
    EXPECT_EQ(sink.box.x1, 48);
    EXPECT_EQ(sink.box.z0, -25);
    EXPECT_EQ(sink.box.z1, 0);
    EXPECT_EQ(sink.box.y0, kMinY);
    EXPECT_EQ(sink.box.y1, kMaxY);
    sink.put(22, 5, -10, Block::Log);
    sink.put(49, 5, -10, Block::Log);
    sink.put(30, 5, 1, Block::Log);
    EXPECT_EQ(chunk.blocks.present_sections(), 0u);
    sink.put(23, 5, 0, Block::Log);
    EXPECT_EQ(chunk.block_at({23, 5, 0}), Block::Log);
}

TEST(BlockSinks, BuildingCountCountsEveryPutOfBuildingBlocks) {
    uint32_t count = 0;
    BlockSink sink = BlockSink::for_building_count(count, {0, 0, 0, 3, 3, 3});
    sink.put(1, 1, 1, Block::Plaster);
    sink.put(1, 1, 1, Block::Plaster);
    sink.put(2, 2, 2, Block::Tiles);
    sink.put(3, 3, 3, Block::Timber);
    sink.put(0, 0, 0, Block::Brick);
    sink.put(0, 0, 0, Block::Planks);
    sink.put(4, 0, 0, Block::Timber);
    EXPECT_EQ(count, 4u);
}

TEST(BlockSinks, FarVoxelTileKeepsTheHighestSolidBlockPerColumn) {
    LodTileTarget tile;
    tile.origin_x = -8;
    tile.origin_z = 0;
    tile.cell = 4;
    BlockSink sink = BlockSink::for_far_voxel_tile(tile, {-8, kMinY, 0, 7, kMaxY, 7});
    sink.put(-8, 10, 0, Block::Log);
    sink.put(-5, 12, 3, Block::Leaves);
    sink.put(-6, 12, 1, Block::Stone);   // same top: the earlier block stays
    sink.put(-7, 30, 2, Block::Branch);  // thin: ignored
    sink.put(-9, 40, 0, Block::Stone);   // outside the box
    ASSERT_EQ(tile.columns.size(), 1u);
    const LodColumn& c = tile.columns.at({0, 0});
    EXPECT_EQ(c.top, 13);
    EXPECT_EQ(c.block, Block::Leaves);
}

// The probe sink at every position of a region ends with what the chunk sink leaves there.
TEST(BlockSinks, ChunkAndProbeSinksAgreeBlockForBlock) {
    const uint64_t seed = 0xB51C'0001;
    register_world_kind(seed, WorldKind::Islands);
    for (const ForestGenerator style : {ForestGenerator::Legacy, ForestGenerator::Grovemark}) {
        // Find a chunk with trees, then compare a block of its columns.
        int wood = 0;
        for (int32_t cx = -4; cx <= 6 && wood == 0; ++cx) {
            Chunk chunk(ChunkKey{cx, 0});
            BlockSink sink = BlockSink::for_chunk(chunk);
            fill_trees(seed, style, sink);
            if (chunk.top_y == kMinY) continue;
            for (int32_t z = chunk.z0; z < chunk.z0 + 12; ++z)
                for (int32_t x = chunk.x0; x < chunk.x0 + 12; ++x) {
                    const int32_t h = sample_column_cached(seed, x, z).height;
                    for (int32_t y = h - 4; y <= h + 30; ++y) {
                        Block answer = Block::Air;
                        BlockSink probe = BlockSink::for_probe(answer, {x, y, z});
                        fill_trees(seed, style, probe);
                        ASSERT_EQ(block_id(answer), block_id(chunk.block_at({x, y, z})));
                        wood += answer != Block::Air;
                    }
                }
        }
        EXPECT_GT(wood, 50);
    }
}

TEST(BlockSinks, PadsAgreeBetweenChunkAndProbe) {
    const uint64_t seed = 0xB51C'0002;
    register_world_kind(seed, WorldKind::Islands);
    Chunk chunk(ChunkKey{0, 0});
    BlockSink sink = BlockSink::for_chunk(chunk);
    const int32_t level = sample_column_cached(seed, 5, 5).height + 1;
    Placement placement{&sink, 1, 6, level, 4};
    for_each_column_in_rect(placement, seed, -2, -3, 5, 4, Block::Planks);
    for (int32_t z = chunk.z0; z < chunk.z0 + kChunkSide; ++z)
        for (int32_t x = chunk.x0; x < chunk.x0 + kChunkSide; ++x)
            for (int32_t y = level - 12; y <= level + 12; ++y) {
                Block answer = Block::Air;
                BlockSink probe = BlockSink::for_probe(answer, {x, y, z});
                Placement p{&probe, 1, 6, level, 4};
                for_each_column_in_rect(p, seed, -2, -3, 5, 4, Block::Planks);
                ASSERT_EQ(block_id(answer), block_id(chunk.block_at({x, y, z})));
            }
}

}  // namespace
}  // namespace mf::world
