#include "world/gen/structures/building_pads.h"

#include <gtest/gtest.h>

#include <optional>

#include "world/core/sections.h"
#include "world/gen/column/block_sinks.h"
#include "world/gen/column/chunk_gen.h"
#include "world/gen/column/column_cache.h"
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
        {Block::Timber, {x, level - 1, z, x + 2, 300, z + 2}, 9},  // the box starts at the floor
        {Block::Timber, {x, -60, z, x + 2, level - 1, z + 2}, 9},  // the box ends at the floor
        {Block::Timber, {x, level, z, x + 2, 300, z + 2}, 0},      // the box starts above it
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

// Single blocks of a house, seen through a probe at each cell (Dirt: nothing written there).
Block house_block(bool large, int32_t lx, int32_t level, int32_t lz) {
    constexpr int32_t x = 40, z = -70;
    const int32_t y = sample_column_cached(kSeed, x, z).height;
    Block b = Block::Dirt;
    BlockSink probe = BlockSink::for_probe(b, {x + lx, y + level, z + lz});
    build_house(kSeed, probe, x, y, z, 0, large, 0);
    return b;
}

TEST(BuildingPads, HouseWallsFurnitureAnnexAndWoodshed) {
    struct Case {
        bool large;
        int32_t lx, level, lz;
        Block block;
        const char* what;
        bool exactly = true;  // false: anything but that block
    } const cases[] = {
        {false, 2, 2, 4, Block::Air, "front window, lower level"},
        {false, 3, 3, 4, Block::Glass, "front window, upper level"},
        {false, -2, 3, -4, Block::Glass, "back window"},
        {false, 4, 3, 4, Block::Plaster, "front wall beside the window"},
        {false, 1, 3, 4, Block::Plaster, "front wall by the door"},
        {false, 5, 2, 2, Block::Air, "side window, lower level"},
        {false, -5, 3, -2, Block::Glass, "side window, upper level"},
        {false, 5, 3, 3, Block::Plaster, "side wall past the window"},
        {false, 5, 3, 1, Block::Plaster, "side wall before the window"},
        {false, 4, 0, -3, Block::Timber, "table"},
        {false, 4, 1, -3, Block::Lantern, "lamp on the table"},
        {false, 4, 0, 3, Block::Timber, "no table at its mirror", false},
        {false, 7, 0, 1, Block::Timber, "woodshed post"},
        {false, 7, 2, 1, Block::Timber, "woodshed post top"},
        {false, 8, 1, 1, Block::Dirt, "nothing past the woodshed"},
        {false, 8, 0, 1, Block::Dirt, "nothing past the woodshed"},
        {false, 6, 0, -2, Block::Log, "woodshed logs"},
        {true, 10, 0, -1, Block::Plaster, "annex end wall"},
        {true, 10, 2, 1, Block::Plaster, "annex end wall, top"},
        {true, 10, 1, 0, Block::Glass, "annex end window"},
        {true, 10, 0, -2, Block::Timber, "annex corner"},
        {true, 10, 1, 2, Block::Timber, "annex corner"},
        {true, 9, 1, -1, Block::Lantern, "annex lamp"},
        {true, 9, 1, 1, Block::Lantern, "no lamp over the annex planks", false},
        {true, 9, 0, 1, Block::Planks, "annex planks"},
        {true, 5, 1, 0, Block::Air, "way into the annex"},
        {true, 7, 0, 1, Block::Timber, "no woodshed in a large house", false},
    };
    for (const Case& c : cases) {
        const Block b = house_block(c.large, c.lx, c.level, c.lz);
        EXPECT_EQ(b == c.block, c.exactly) << c.what << " at " << c.lx << "," << c.level << "," << c.lz
                                           << (c.large ? " (large)" : "") << ": " << block_name(b);
    }
}

// A tower of height 12 through a probe at each cell (Dirt: nothing written there): Stone courses
// at levels 2 and 10 only, weathered Brick, Moss or DarkStone elsewhere on the wall.
Block tower_block(int32_t dx, int32_t level, int32_t dz) {
    constexpr int32_t x = 30, z = 30;
    const int32_t y = sample_column_cached(kSeed, x, z).height;
    Block b = Block::Dirt;
    BlockSink probe = BlockSink::for_probe(b, {x + dx, y + level, z + dz});
    build_tower(kSeed, Placement{&probe, 0, x, y, z}, 0, 0, 12, -1, false);
    return b;
}

TEST(BuildingPads, TowerCoursesAtLevelsTwoAndTen) {
    for (const int32_t level : {2, 10})
        for (const auto& [dx, dz] : {std::pair{3, 1}, std::pair{-3, -2}, std::pair{2, 3}})
            EXPECT_EQ(tower_block(dx, level, dz), Block::Stone) << dx << "," << level << "," << dz;
    for (const int32_t level : {0, 1, 3, 4, 7, 9}) {
        for (const auto& [dx, dz] :
             {std::pair{3, 1}, std::pair{-3, -2}, std::pair{2, 3}, std::pair{-1, -3}}) {
            const Block b = tower_block(dx, level, dz);
            EXPECT_TRUE(b == Block::Brick || b == Block::DarkStone || (level <= 2 && b == Block::Moss))
                << dx << "," << level << "," << dz << ": " << block_name(b);
        }
    }
}

// The rotated box in the counting and probing forms: clipped to the sink's box, turned by the
// rotation's two low bits.
TEST(BuildingPads, RotatedBoxCountsProbesAndClips) {
    const SinkBox all{0, -60, 0, 400, 300, 400};
    struct Count {
        Block block;
        SinkBox box;
        uint32_t expected;
    } counts[] = {
        {Block::Timber, all, 24},
        {Block::Brick, all, 0},
        {Block::Tiles, {100, -60, 0, 100, 300, 400}, 12},  // one column of x
        {Block::Timber, {0, 11, 0, 400, 11, 400}, 8},      // one level
        {Block::Timber, {0, -60, 0, 99, 300, 400}, 0},     // beside the box
    };
    for (const Count& c : counts) {
        uint32_t count = 0;
        BlockSink sink = BlockSink::for_building_count(count, c.box);
        // A 2 x 3 x 4 box from local (0, 0, 0) to (1, 2, 3), corners in either order.
        rotate_footprint({&sink, 0, 100, 10, 200}, {1, 2, 3}, {0, 0, 0}, c.block);
        EXPECT_EQ(count, c.expected) << block_name(c.block) << " " << c.box.x0 << " " << c.box.y0;
    }
    struct Probe {
        uint64_t rotation;
        BlockPos at;
        bool hit;
    } probes[] = {
        {0, {101, 12, 203}, true}, {0, {97, 12, 201}, false},  {1, {97, 12, 201}, true},
        {5, {97, 12, 201}, true},  {2, {99, 10, 197}, true},   {3, {203, 10, 199}, false},
        {3, {103, 10, 199}, true}, {0, {100, 13, 200}, false},
    };
    for (const Probe& p : probes) {
        Block b = Block::Dirt;
        BlockSink sink = BlockSink::for_probe(b, p.at);
        rotate_footprint({&sink, p.rotation, 100, 10, 200}, {0, 0, 0}, {1, 2, 3}, Block::Timber);
        EXPECT_EQ(b, p.hit ? Block::Timber : Block::Dirt)
            << "rotation " << p.rotation << " at " << p.at.x << "," << p.at.y << "," << p.at.z;
    }
}

}  // namespace
}  // namespace mf::world
