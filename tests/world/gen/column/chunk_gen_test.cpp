#include "world/gen/column/chunk_gen.h"

#include <gtest/gtest.h>

#include "world/planets/planets.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "world/same_chunk.h"
#include "world/biomes/terrain_block.h"
#include "world/core/sections.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/column/surface_forms.h"
#include "world/hell/hell.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::world {
namespace {

constexpr uint64_t kBiomesSeed = 0xC6E0'0001;   // never registered: a Biomes world
constexpr uint64_t kGenIslandsSeed = 0xC6E0'0002;  // registered as Islands

uint64_t gen_islands_seed() {
    register_world_kind(kGenIslandsSeed, WorldKind::Islands);
    return kGenIslandsSeed;
}

int gen_count_blocks(const Chunk& c, Block b) {
    int n = 0;
    for (std::size_t i = 0; i < kChunkCells; ++i)
        n += c.blocks.get(i) == block_id(b);
    return n;
}

// The first chunk of the square around the origin with at least `at_least` cells of `b`.
std::optional<ChunkKey> chunk_with(uint64_t seed, ForestGenerator forest, Block b, int at_least) {
    for (int32_t r = 0; r <= 8; ++r)
        for (int32_t cz = -r; cz <= r; ++cz)
            for (int32_t cx = -r; cx <= r; ++cx) {
                if (std::max(std::abs(cx), std::abs(cz)) != r) continue;
                if (gen_count_blocks(generate_chunk(seed, forest, cx, cz), b) >= at_least)
                    return ChunkKey{cx, cz};
            }
    return std::nullopt;
}

TEST(ChunkGen, SameArgumentsGiveTheSameChunkOnAnyThread) {
    const uint64_t islands = gen_islands_seed();
    struct Case {
        uint64_t seed;
        ForestGenerator forest;
        ChunkKey key;
    } cases[] = {
        {kBiomesSeed, ForestGenerator::Models, {0, 0}},
        {kBiomesSeed, ForestGenerator::Grovemark, {-3, 2}},
        {islands, ForestGenerator::Legacy, {4, 0}},
        {islands, ForestGenerator::Grovemark, {3, -1}},
    };
    for (const Case& c : cases) {
        const Chunk here = generate_chunk(c.seed, c.forest, c.key.cx, c.key.cz);
        std::optional<Chunk> there[2];
        std::thread t0([&] { there[0].emplace(generate_chunk(c.seed, c.forest, c.key.cx, c.key.cz)); });
        std::thread t1([&] { there[1].emplace(generate_chunk(c.seed, c.forest, c.key.cx, c.key.cz)); });
        t0.join();
        t1.join();
        expect_same_chunk(here, *there[0]);
        expect_same_chunk(here, *there[1]);
        EXPECT_GT(here.blocks.present_sections(), 0u);
    }
}

TEST(ChunkGen, CoversTheBorderedVolumeWithItsHeights) {
    const Chunk c = generate_chunk(kBiomesSeed, ForestGenerator::Models, 2, -5);
    EXPECT_EQ(c.x0, 2 * 24 - 1);
    EXPECT_EQ(c.z0, -5 * 24 - 1);
    EXPECT_EQ(c.key(), (ChunkKey{2, -5}));
    for (int32_t z = c.z0; z < c.z0 + kChunkSide; z += 5)
        for (int32_t x = c.x0; x < c.x0 + kChunkSide; x += 5)
            EXPECT_EQ(*c.height_at(x, z), sample_column_cached(kBiomesSeed, x, z).height);
}

// Every cell a chunk holds is the block World::block_at reads there through the terrain path
// while the chunk is not loaded.
void expect_block_at_agrees(uint64_t seed, WorldKind kind, ForestGenerator forest, ChunkKey key) {
    const Chunk c = generate_chunk(seed, forest, key.cx, key.cz);
    World world = World::create(seed, forest, kind, 2, 1);
    int checked = 0;
    for (int32_t z = c.z0; z < c.z0 + kChunkSide; ++z) {
        for (int32_t x = c.x0; x < c.x0 + kChunkSide; ++x) {
            const int32_t h = *c.height_at(x, z);
            // Every cell near the surface, and one deep cell per column.
            for (int32_t y = std::max(h - 4, kMinY + 1); y <= h + 28; ++y) {
                const BlockPos p{x, y, z};
                ASSERT_EQ(block_name(c.block_at(p)), block_name(block_at(world, p)))
                    << "at " << x << ", " << y << ", " << z << " (surface " << h << ")";
                ++checked;
            }
            const BlockPos deep{x, kMinY + 1 + ((x * 7 + z * 3) & 63), z};
            ASSERT_EQ(block_name(c.block_at(deep)), block_name(block_at(world, deep)));
        }
    }
    EXPECT_GT(checked, 10000);
}

TEST(ChunkGen, WorldBlockAtReadsTheChunkFillsBlocks) {
    const uint64_t islands = gen_islands_seed();
    const auto legacy = chunk_with(islands, ForestGenerator::Legacy, Block::Log, 20);
    ASSERT_TRUE(legacy) << "no Legacy trees found";
    expect_block_at_agrees(islands, WorldKind::Islands, ForestGenerator::Legacy, *legacy);
    const auto grovemark = chunk_with(kBiomesSeed, ForestGenerator::Grovemark, Block::Log, 20);
    ASSERT_TRUE(grovemark) << "no Grovemark trees found";
    expect_block_at_agrees(kBiomesSeed, WorldKind::Biomes, ForestGenerator::Grovemark, *grovemark);
    // Models worlds carry only the forest-floor bushes.
    const auto bushes = chunk_with(kBiomesSeed, ForestGenerator::Models, Block::Leaves, 1);
    ASSERT_TRUE(bushes) << "no bushes found";
    expect_block_at_agrees(kBiomesSeed, WorldKind::Biomes, ForestGenerator::Models, *bushes);
}

TEST(ChunkGen, TreeAcrossAChunkBorderJoinsUp) {
    const uint64_t islands = gen_islands_seed();
    // Two chunks side by side share two columns of their bordered volumes; a tree standing across
    // the border must be the same in both, and reach beyond the shared columns on each side.
    bool found = false;
    for (int32_t cz = -6; cz <= 6 && !found; ++cz) {
        for (int32_t cx = -6; cx <= 6 && !found; ++cx) {
            const Chunk a = generate_chunk(islands, ForestGenerator::Legacy, cx, cz);
            const Chunk b = generate_chunk(islands, ForestGenerator::Legacy, cx + 1, cz);
            int shared_wood = 0, wood_a = 0, wood_b = 0;
            const int32_t edge = (cx + 1) * 24;  // first column of b's own area
            for (int32_t z = a.z0; z < a.z0 + kChunkSide; ++z) {
                for (int32_t y = kMinY; y <= std::max(a.top_y, b.top_y); ++y) {
                    for (int32_t x = edge - 1; x <= edge; ++x) {
                        const Block ba = a.block_at({x, y, z});
                        ASSERT_EQ(block_id(ba), block_id(b.block_at({x, y, z}))) << x << "," << y << "," << z;
                        shared_wood += ba == Block::Leaves || ba == Block::Log;
                    }
                    const Block left = a.block_at({edge - 3, y, z});
                    const Block right = b.block_at({edge + 2, y, z});
                    wood_a += left == Block::Leaves || left == Block::Log;
                    wood_b += right == Block::Leaves || right == Block::Log;
                }
            }
            found = shared_wood > 10 && wood_a > 0 && wood_b > 0;
        }
    }
    EXPECT_TRUE(found) << "no tree across a chunk border in the searched area";
}

bool grass_covered_anywhere(const Chunk& c) {
    for (std::size_t i = 0; i + kColumnCells < kChunkCells; ++i) {
        if (c.blocks.get(i) != block_id(Block::Grass)) continue;
        if (!grass_stays_under(static_cast<Block>(c.blocks.get(i + kColumnCells)))) return true;
    }
    return false;
}

TEST(ChunkGen, GrassUnderTrunksTurnsToDirtAndStaysUnderLeaves) {
    const uint64_t islands = gen_islands_seed();
    const auto key = chunk_with(islands, ForestGenerator::Legacy, Block::Log, 40);
    ASSERT_TRUE(key);
    const Chunk c = generate_chunk(islands, ForestGenerator::Legacy, key->cx, key->cz);
    EXPECT_FALSE(grass_covered_anywhere(c));
    int dirt_under_log = 0, grass_under_leaves = 0;
    for (std::size_t i = 0; i + kColumnCells < kChunkCells; ++i) {
        const Block below = static_cast<Block>(c.blocks.get(i));
        const Block above = static_cast<Block>(c.blocks.get(i + kColumnCells));
        dirt_under_log += below == Block::Dirt && above == Block::Log;
        grass_under_leaves += below == Block::Grass && above == Block::Leaves;
    }
    EXPECT_GT(dirt_under_log, 0);
    EXPECT_GT(grass_under_leaves, 0);
}

TEST(ChunkGen, GrassStaysOnlyUnderTheLightPassingKinds) {
    const std::vector<Block> keep = {
        Block::Air,         Block::Leaves,      Block::Glass,     Block::GoldLeaves,  Block::Water,
        Block::Lantern,     Block::Ladder,      Block::Shutter,   Block::HangingIron, Block::Rug,
        Block::Branch,      Block::BirchBranch, Block::Root,      Block::Twig,        Block::GoldTwig,
        Block::WheatSprout, Block::WheatGreen,  Block::WheatRipe, Block::Torch,       Block::Lava};
    for (std::size_t id = 0; id < kBlockCount; ++id) {
        const auto b = static_cast<Block>(id);
        const bool kept = std::find(keep.begin(), keep.end(), b) != keep.end();
        EXPECT_EQ(grass_stays_under(b), kept) << block_name(b);
    }
}

TEST(ChunkGen, AVoidChunkGetsNoBlocksAndNoForms) {
    // Far beyond a limited Biomes map every column is void: its height is the floor level.
    const uint64_t seed = 0xC6E0'0020;
    GeneratorOptions options;
    options.map_limit = 1000;
    register_world_settings(seed, options);
    const Chunk c = generate_chunk(seed, ForestGenerator::Models, 400, -3);
    for (const int16_t h : c.heights)
        ASSERT_LT(h, -59);
    EXPECT_EQ(c.blocks.present_sections(), 0u);
    EXPECT_EQ(c.aux.present_sections(), 0u);
}

TEST(ChunkGen, WaterFillsUpToItsSurfaceAndTakesNoForm) {
    // Under-water columns: water (or its ice) from the ground up to the water level, air above,
    // and no form in the cell above the ground, which the water holds.
    int checked = 0;
    for (int32_t z = -600; z < 600 && checked < 40; z += 37) {
        for (int32_t x = -600; x < 600 && checked < 40; x += 37) {
            const Column col = sample_column_cached(kBiomesSeed, x, z);
            const int32_t h = col.height;
            if (!col.has_water || col.water_level <= h || h < -58) continue;
            const ChunkKey key = chunk_key_of(x, z);
            const Chunk c = generate_chunk(kBiomesSeed, ForestGenerator::Models, key.cx, key.cz);
            ++checked;
            for (int32_t y = h; y < col.water_level; ++y) {
                const Block b = c.block_at({x, y, z});
                EXPECT_TRUE(b == Block::Water || b == Block::PackedIce)
                    << block_name(b) << " at " << x << ", " << y << ", " << z;
            }
            EXPECT_EQ(c.block_at({x, col.water_level, z}), Block::Air) << x << ", " << z;
            EXPECT_EQ(c.aux.get(*c.cell_index({x, h, z})), 0) << x << ", " << z;
        }
    }
    EXPECT_GE(checked, 10) << "under-water columns";
}

TEST(ChunkGen, BiomesWorldRepeatsBeyondTheFrame) {
    // Columns past x = 8191 are generated at x − 16384: the ground below the surface matches.
    const Chunk far = generate_chunk(kBiomesSeed, ForestGenerator::Models, 342, 3);  // x 8207..8232
    for (int32_t x = far.x0 + 1; x < far.x0 + kChunkSide - 1; x += 3) {
        const int32_t twin_x = x - 16384;
        const Chunk twin =
            generate_chunk(kBiomesSeed, ForestGenerator::Models, chunk_key_of(twin_x, 80).cx, 3);
        for (int32_t z = far.z0 + 1; z < far.z0 + kChunkSide - 1; z += 4) {
            const int32_t h = *far.height_at(x, z);
            ASSERT_EQ(h, *twin.height_at(twin_x, z));
            for (int32_t y = kMinY; y < h - 1; ++y)
                ASSERT_EQ(block_id(far.block_at({x, y, z})), block_id(twin.block_at({twin_x, y, z})));
        }
    }
}

TEST(ChunkGen, OtherWorldsUseTheirOwnFillsOnly) {
    const uint64_t hell = 0xC6E0'0010, moon = 0xC6E0'0011, planet = 0xC6E0'0012;
    register_world_kind(hell, WorldKind::Hell);
    register_world_kind(moon, WorldKind::Moon);
    register_world_kind(planet, planet_world_kind(2));
    for (const uint64_t seed : {hell, moon, planet}) {
        const Chunk c = generate_chunk(seed, ForestGenerator::Grovemark, 5, -2);
        EXPECT_GT(c.blocks.present_sections(), 0u);
        EXPECT_EQ(c.aux.present_sections(), 0u) << "no forms, no branch pass";
        EXPECT_FALSE(c.has_branches);
        for (int32_t z = c.z0; z < c.z0 + kChunkSide; ++z)
            for (int32_t x = c.x0; x < c.x0 + kChunkSide; ++x) {
                const int32_t h = *c.height_at(x, z);
                // A Hell height is the column's floor: inside a massif, or under lava.
                if (seed == hell) {
                    const HellColumn hc = hell_column(seed, x, z);
                    if (hc.solid || hc.lava_column || hc.lava_level > hc.floor) continue;
                }
                EXPECT_NE(c.block_at({x, h - 1, z}), Block::Air);
                // Planet growths (spires, trees) stand on the ground height.
                if (seed == planet && !planet_column_features(2, seed, x, z).empty()) continue;
                EXPECT_EQ(c.block_at({x, h, z}), Block::Air);
            }
    }
}

}  // namespace
}  // namespace mf::world
