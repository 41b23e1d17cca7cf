// Glow clusters under cavern roofs, undergrowth spots and the generation probe's chunk grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "base/hash.h"
#include "world/core/noise.h"
#include "world/core/sections.h"
#include "world/gen/column/chunk_gen.h"
#include "world/gen/trees/undergrowth.h"
#include "world/hell/hell_map.h"
#include "world/seeds/world_kind.h"

namespace {

using namespace mf::world;

int count_blocks(const Chunk& c, Block b) {
    int n = 0;
    for (int32_t y = kMinY; y <= c.top_y; ++y)
        for (int32_t z = c.z0; z < c.z0 + kChunkSide; ++z)
            for (int32_t x = c.x0; x < c.x0 + kChunkSide; ++x)
                n += c.block_at({x, y, z}) == b ? 1 : 0;
    return n;
}

TEST(GlowCluster, NoLayersWriteNothingAndATinyOneWritesItsOwnCell) {
    Chunk none(ChunkKey{0, 0});
    hang_glow_cluster({5, 5, 77, 3.0f, 0}, 40, none);
    EXPECT_EQ(count_blocks(none, Block::GlowCrystal), 0);

    // R = 1: the column itself always passes (0.6 u + 0.1 >= 0), its neighbours never (< 1).
    for (uint64_t seed : {0ull, 1ull, 0xDEADBEEFull, ~0ull}) {
        Chunk c(ChunkKey{0, 0});
        hang_glow_cluster({5, 5, seed, 0.4f, 1}, 40, c);
        EXPECT_EQ(count_blocks(c, Block::GlowCrystal), 1) << seed;
        EXPECT_EQ(c.block_at({5, 39, 5}), Block::GlowCrystal) << seed;
    }
}

TEST(GlowCluster, EachLayerLiesWithinItsRaggedRadius) {
    // Layer f has radius r_f = radius (1 - 0.85 (f - 1) / n) and a ragged edge of up to 0.6
    // blocks drawn from the layer's own seed; nothing hangs below the last layer.
    struct Case {
        float radius;
        int32_t layers;
        uint64_t seed;
    };
    for (const Case k : {Case{3.0f, 3, 4242}, Case{4.0f, 4, 7}, Case{2.2f, 1, 99}, Case{3.6f, 2, ~0ull}}) {
        Chunk c(ChunkKey{0, 0});
        const int32_t cx = 10, cz = 12, ceiling = 60;
        hang_glow_cluster({cx, cz, k.seed, k.radius, k.layers}, ceiling, c);
        for (int32_t f = 1; f <= k.layers + 1; ++f) {
            const float r = k.radius * (1.0f - 0.85f * float(f - 1) / float(k.layers));
            const uint64_t s = k.seed ^ (uint64_t(f) * 0xC4CEB9FE1A85EC53ull);
            for (int32_t dz = -5; dz <= 5; ++dz) {
                for (int32_t dx = -5; dx <= 5; ++dx) {
                    const float d = std::sqrt(float(dx * dx + dz * dz));
                    const bool glows = f <= k.layers && 0.6f * lattice_unit(s, dx, dz) + r - 0.3f >= d;
                    EXPECT_EQ(c.block_at({cx + dx, ceiling - f, cz + dz}),
                              glows ? Block::GlowCrystal : Block::Air)
                        << k.radius << " layer " << f << " at " << dx << " " << dz;
                }
            }
        }
    }
}

TEST(GlowCluster, KeepsBlocksAndStaysInsideTheChunk) {
    Chunk c(ChunkKey{0, 0});
    c.set_block({0, 49, 0}, Block::Stone);
    // A cluster on the bordered volume's corner column, and one whose column lies outside it.
    hang_glow_cluster({-1, -1, 9, 4.0f, 2}, 50, c);
    hang_glow_cluster({27, 10, 9, 4.0f, 2}, 50, c);
    EXPECT_EQ(c.block_at({0, 49, 0}), Block::Stone);
    EXPECT_EQ(c.block_at({-1, 49, -1}), Block::GlowCrystal);
    EXPECT_EQ(c.block_at({24, 49, 10}), Block::GlowCrystal);
    EXPECT_GT(count_blocks(c, Block::GlowCrystal), 10);
    // Roofs at the top and bottom of the volume write nothing out of range.
    Chunk edge(ChunkKey{0, 0});
    hang_glow_cluster({5, 5, 9, 2.0f, 3}, kMinY, edge);
    EXPECT_EQ(count_blocks(edge, Block::GlowCrystal), 0);
}

TEST(GlowCluster, HellChunksHangTheLightMapsRoofClusters) {
    const uint64_t seed = 0x5EED0028ull;
    register_world_kind(seed, WorldKind::Hell);
    int found = 0;
    for (int32_t j = 0; j < 6 && found < 2; ++j) {
        for (int32_t i = 0; i < 6 && found < 2; ++i) {
            const auto cluster = hell_ceiling_cluster(seed, i, j);
            if (!cluster) continue;
            const ChunkKey key = chunk_key_of({cluster->x, 0, cluster->z});
            const Chunk chunk = generate_chunk(seed, ForestGenerator::Models, key.cx, key.cz);
            // The column's cell under the roof always glows (when the roof left it open).
            const Block under = chunk.block_at({cluster->x, cluster->ceiling - 1, cluster->z});
            EXPECT_EQ(under, Block::GlowCrystal) << i << " " << j;
            ++found;
        }
    }
    EXPECT_EQ(found, 2);
}

TEST(Undergrowth, SpotsFollowTheNoisePatchAndTheCellHash) {
    const uint64_t seed = 12345;
    register_world_kind(seed, WorldKind::Biomes);
    int spots = 0;
    for (int32_t z = -160; z < 160; z += 4) {
        for (int32_t x = -160; x < 160; x += 4) {
            // A hash whose rotated top bits are all set never passes the patch test.
            EXPECT_FALSE(undergrowth_spot(seed, x, z, ~0ull).has_value());
            const std::optional<float> s = undergrowth_spot(seed, x, z, 0);
            const float n = value_noise(seed ^ 0x6A1ADE5ull, 0.12f * float(x), 0.12f * float(z));
            if (n < 0.6f) {
                EXPECT_FALSE(s.has_value());
            }
            if (s) {
                // A zero hash gives the smallest scale.
                EXPECT_EQ(*s, 0.95f);
                ++spots;
            }
            const std::optional<float> t = undergrowth_spot(seed, x, z, mf::base::hash64(seed, x, z));
            if (t) {
                EXPECT_GE(*t, 0.95f);
                EXPECT_LE(*t, 1.4f);
            }
        }
    }
    EXPECT_GT(spots, 0);
}

TEST(Undergrowth, NoneWithTheDeepForestSwitchOff) {
    // Run by ctest with MORROWFEN_DEEP_FOREST=0 as well (the switch is read once).
    const char* value = std::getenv("MORROWFEN_DEEP_FOREST");
    if (value == nullptr || std::string_view(value) != "0") GTEST_SKIP() << "needs MORROWFEN_DEEP_FOREST=0";
    const uint64_t seed = 12345;
    register_world_kind(seed, WorldKind::Biomes);
    for (int32_t z = -200; z < 200; z += 3)
        for (int32_t x = -200; x < 200; x += 3)
            EXPECT_FALSE(undergrowth_spot(seed, x, z, 0).has_value());
}

TEST(ProbeChunkGrid, EverySecondChunkOfAnEightBySixGrid) {
    const auto grid = probe_chunk_grid({0, 0}, 0, 48);
    ASSERT_EQ(grid.size(), 48u);
    EXPECT_EQ(grid.front(), (ChunkKey{-8, -6}));
    EXPECT_EQ(grid[1], (ChunkKey{-6, -6}));
    EXPECT_EQ(grid[8], (ChunkKey{-8, -4}));
    EXPECT_EQ(grid.back(), (ChunkKey{6, 4}));
    const auto part = probe_chunk_grid({10, -3}, 9, 11);
    EXPECT_EQ(part, (std::vector<ChunkKey>{{4, -7}, {6, -7}}));
    EXPECT_TRUE(probe_chunk_grid({0, 0}, 5, 5).empty());
}

}  // namespace
