// The cave survey: which chunks count as holding cave, the share's rounding, the entrances
// counted once each, and a whole survey made as a Biomes world without changing the seed's kind.
#include "world/gen/surveys/cave_survey.h"

#include <gtest/gtest.h>

#include <cmath>

#include "world/caves/cave_mouths.h"
#include "world/core/sections.h"
#include "world/gen/column/spawn_point.h"
#include "world/gen/decor/cave_props.h"
#include "world/seeds/world_kind.h"

namespace mf::world {
namespace {

constexpr uint64_t kCaveSurveySeed = 12345;

// Chunk (0, 0) of solid Stone up to height 40 in every own column.
Chunk stone_chunk() {
    Chunk c(ChunkKey{0, 0});
    for (int32_t z = 0; z < kChunkSize; ++z)
        for (int32_t x = 0; x < kChunkSize; ++x)
            for (int32_t y = kMinY; y < 40; ++y)
                c.set_block({x, y, z}, Block::Stone);
    for (auto& h : c.heights)
        h = 40;
    return c;
}

TEST(CaveSurvey, ChunkHoldsCaveOnlyBelowItsSurface) {
    struct Case {
        BlockPos at;
        Block block;
        bool cave;
    };
    const Case cases[] = {
        {{5, 20, 5}, Block::Air, true},
        {{5, 20, 5}, Block::Water, true},
        {{0, kMinY, 0}, Block::Air, true},  // the bottom level counts
        {{23, 38, 23}, Block::Air, true},   // height − 2, the block under the surface one
        {{23, 39, 23}, Block::Air, false},  // the surface block itself
        {{5, 20, 5}, Block::Lava, false},   // only Air and Water open a cave
        {{5, 20, 5}, Block::Root, false},
        {{-1, 20, 5}, Block::Air, false},  // the border ring belongs to the neighbour
        {{24, 20, 5}, Block::Air, false},
    };
    EXPECT_FALSE(chunk_holds_cave(stone_chunk()));
    for (const Case& c : cases) {
        Chunk chunk = stone_chunk();
        chunk.set_block(c.at, c.block);
        EXPECT_EQ(chunk_holds_cave(chunk), c.cave) << c.at.x << "," << c.at.y << "," << c.at.z;
    }
}

TEST(CaveSurvey, ShareInTenthsOfAPercent) {
    struct Case {
        uint64_t with, sampled;
        double pct;
    };
    const Case cases[] = {{0, 256, 0.0},   {256, 256, 100.0}, {64, 256, 25.0}, {1, 256, 0.4}, {51, 256, 19.9},
                          {52, 256, 20.3}, {1, 8, 12.5},      {1, 16, 6.3},    {0, 0, 0.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(cave_chunk_share(c.with, c.sampled), c.pct) << c.with << " of " << c.sampled;
}

TEST(CaveSurvey, EntrancesCountedOncePerMouth) {
    register_world_kind(kCaveSurveySeed, WorldKind::Biomes);
    // Split a square in two halves: each mouth falls in exactly one of them.
    const int32_t x0 = -1200, x1 = 1200, z0 = -1200, z1 = 1200;
    const uint64_t whole = cave_entrances_in(kCaveSurveySeed, x0, z0, x1, z1);
    EXPECT_GT(whole, 0u);
    EXPECT_EQ(
        cave_entrances_in(kCaveSurveySeed, x0, z0, 0, z1) + cave_entrances_in(kCaveSurveySeed, 0, z0, x1, z1),
        whole);
    EXPECT_EQ(cave_entrances_in(kCaveSurveySeed, 5, 5, 5, 100), 0u);
    // A mouth counts in a one-block square at its cell's corner, and not in the squares beside
    // it, though their search reads the same cells.
    int found = 0;
    for (int32_t cz = -8; cz <= 8 && found < 3; ++cz)
        for (int32_t cx = -8; cx <= 8 && found < 3; ++cx) {
            if (!cave_mouth_of_cell(kCaveSurveySeed, cx, cz)) continue;
            ++found;
            const int32_t mx = 80 * cx, mz = 80 * cz;
            SCOPED_TRACE(::testing::Message() << "mouth of cell " << cx << "," << cz);
            EXPECT_GE(cave_entrances_in(kCaveSurveySeed, mx, mz, mx + 1, mz + 1), 1u);
            EXPECT_EQ(cave_entrances_in(kCaveSurveySeed, mx, mz, mx + 80, mz + 80),
                      cave_entrances_in(kCaveSurveySeed, mx, mz, mx + 1, mz + 1));
            EXPECT_EQ(cave_entrances_in(kCaveSurveySeed, mx + 1, mz, mx + 80, mz + 1), 0u);
            EXPECT_EQ(cave_entrances_in(kCaveSurveySeed, mx - 1, mz, mx, mz + 1), 0u);
            EXPECT_EQ(cave_entrances_in(kCaveSurveySeed, mx, mz + 1, mx + 1, mz + 80), 0u);
            EXPECT_EQ(cave_entrances_in(kCaveSurveySeed, mx, mz - 1, mx + 1, mz), 0u);
        }
    EXPECT_GT(found, 0);
    // Islands worlds have no mouths.
    register_world_kind(kCaveSurveySeed + 3, WorldKind::Islands);
    EXPECT_EQ(cave_entrances_in(kCaveSurveySeed + 3, x0, z0, x1, z1), 0u);
}

TEST(CaveSurvey, SurveyOfASeedAsBiomes) {
    const uint64_t seed = kCaveSurveySeed + 11;
    register_world_kind(seed, WorldKind::Islands);
    const base::json::Value s = survey_caves(seed);
    EXPECT_EQ(world_kind_of_seed(seed), WorldKind::Islands);
    ASSERT_NE(s.find("chunks_sampled"), nullptr);
    EXPECT_EQ(*s.find("chunks_sampled"), base::json::Value(256));
    EXPECT_EQ(*s.find("seed"), base::json::Value(seed));
    const auto with = std::get<uint64_t>(s.find("chunks_with_caves")->data);
    EXPECT_DOUBLE_EQ(*s.find("chunks_with_caves_pct")->as_number(), cave_chunk_share(with, 256));
    // Biomes caves under the spawn: some chunks open, mouths and props placed.
    EXPECT_GT(with, 0u);
    EXPECT_GT(std::get<uint64_t>(s.find("cave_props_placed")->data), 0u);
    EXPECT_LE(std::get<uint64_t>(s.find("cave_props_glowing")->data),
              std::get<uint64_t>(s.find("cave_props_placed")->data));
    ASSERT_NE(s.find("crevasse_shapes"), nullptr);
    EXPECT_NE(s.find("crevasse_shapes")->find("crevasses"), nullptr);
    // The props are those of the 2 × 2 cave cells of each sampled chunk: every third chunk, 16 a
    // side, from 24 chunks before the spawn chunk.
    register_world_kind(seed, WorldKind::Biomes);
    const auto [px, pz] = world_spawn_point(seed);
    const int32_t c0x = base::floor_div(px, kChunkSize) - 24, c0z = base::floor_div(pz, kChunkSize) - 24;
    uint64_t props = 0, glowing = 0, hanging = 0;
    for (int32_t j = 0; j < 16; ++j)
        for (int32_t i = 0; i < 16; ++i)
            for (int32_t cell = 0; cell < 4; ++cell)
                for (const CaveProp& p :
                     cave_props_of_cell(seed, 2 * (c0x + 3 * i) + cell % 2, 2 * (c0z + 3 * j) + cell / 2)) {
                    ++props;
                    glowing += cave_prop_catalogue()[p.entry].glow ? 1 : 0;
                    hanging += cave_prop_catalogue()[p.entry].ceiling ? 1 : 0;
                }
    EXPECT_EQ(*s.find("cave_props_placed"), base::json::Value(props));
    EXPECT_EQ(*s.find("cave_props_glowing"), base::json::Value(glowing));
    EXPECT_EQ(*s.find("cave_props_hanging"), base::json::Value(hanging));
    register_world_kind(seed, WorldKind::Islands);
    // The entrances are those of the surveyed square around the spawn chunk.
    register_world_kind(seed, WorldKind::Biomes);
    const auto [sx, sz] = world_spawn_point(seed);
    const int32_t kx0 = base::floor_div(sx, kChunkSize) - 24, kz0 = base::floor_div(sz, kChunkSize) - 24;
    EXPECT_EQ(*s.find("entrances"), base::json::Value(cave_entrances_in(seed, kx0 * 24, kz0 * 24,
                                                                        (kx0 + 46) * 24, (kz0 + 46) * 24)));
}

}  // namespace
}  // namespace mf::world
