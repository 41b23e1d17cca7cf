#include "world/mesh/lighting.h"

#include <gtest/gtest.h>

#include <memory>

#include "world/core/sections.h"
#include "world/hell/hell_map.h"

namespace mf::world {
namespace {

TEST(LightRecord, BlockingRule) {
    struct Case {
        Block block;
        uint8_t aux;
        bool blocks;
    };
    const Case cases[] = {
        {Block::Stone, 0, true},      {Block::Grass, 0, true},       {Block::Stone, 3, true},
        {Block::Sand, 10, true},      {Block::Sand, 11, false},      {Block::Snow, 218, false},
        {Block::Leaves, 0, false},    {Block::GoldLeaves, 0, false}, {Block::Glass, 0, false},
        {Block::Water, 0, false},     {Block::Lava, 0, false},       {Block::Torch, 0, false},
        {Block::Lantern, 0, false},   {Block::Ladder, 66, false},    {Block::Branch, 90, false},
        {Block::WheatRipe, 0, false}, {Block::Furnace, 0, true},     {Block::Air, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(blocks_light(c.block, c.aux), c.blocks) << block_name(c.block) << " " << int(c.aux);
}

TEST(LightRecord, BitmapAndCeilings) {
    Chunk c(ChunkKey{1, 0});  // x0 = 23, z0 = -1
    // Column (30, 4): stone up to 9, leaves at 10, glass at 20; a stone at level 100 in (31, 4).
    for (int32_t y = -60; y < 10; ++y)
        c.set_block({30, y, 4}, Block::Stone);
    c.set_block({30, 10, 4}, Block::Leaves);
    c.set_block({30, 20, 4}, Block::Glass);
    c.set_block({31, 100, 4}, Block::Stone);
    // A snow layer does not block; a ramp form does.
    c.set_block({32, 50, 4}, Block::Snow);
    c.aux.set(*c.cell_index({32, 50, 4}), 219);
    c.set_block({33, 50, 4}, Block::Stone);
    c.aux.set(*c.cell_index({33, 50, 4}), 5);

    const ChunkLight light = light_chunk(c);
    EXPECT_EQ(light.x0, 23);
    EXPECT_EQ(light.y0, -60);
    EXPECT_EQ(light.z0, -1);
    // Levels -60 .. 100 are 161 levels: three 64-level words per column.
    EXPECT_EQ(light.words_per_column, 3u);
    EXPECT_EQ(light.blocking.size(), 676u * 3u);

    const std::size_t col = (4 - (-1)) * 26 + (30 - 23);
    EXPECT_EQ(light.ceilings[col], 10);
    EXPECT_EQ(light.ceilings[col + 1], 101);
    EXPECT_EQ(light.ceilings[col + 2], -60);
    EXPECT_EQ(light.ceilings[col + 3], 51);
    EXPECT_EQ(light.ceilings[0], -60);
    // Levels -60..3 fill word 0; 4..9 are bits 0..5 of word 1.
    EXPECT_EQ(light.blocking[col * 3 + 0], ~uint64_t{0});
    EXPECT_EQ(light.blocking[col * 3 + 1], uint64_t{0x3F});
    EXPECT_EQ(light.blocking[col * 3 + 2], 0u);
    EXPECT_EQ(light.blocking[(col + 1) * 3 + 2], uint64_t{1} << (160 - 128));
    EXPECT_TRUE(light.blocks_at(30, 9, 4));
    EXPECT_FALSE(light.blocks_at(30, 10, 4));
    EXPECT_FALSE(light.blocks_at(30, 20, 4));
    EXPECT_FALSE(light.blocks_at(32, 50, 4));
    EXPECT_TRUE(light.blocks_at(33, 50, 4));
    EXPECT_FALSE(light.blocks_at(30, 2000, 4));
    EXPECT_FALSE(light.blocks_at(0, 0, 0));

    // An empty chunk: one word per column, every ceiling at the bottom.
    const ChunkLight empty = light_chunk(Chunk(ChunkKey{0, 0}));
    EXPECT_EQ(empty.words_per_column, 1u);
    EXPECT_EQ(empty.ceilings[300], -60);
    EXPECT_TRUE(empty.lamps.empty());
    EXPECT_TRUE(empty.lava_glow.empty());
    EXPECT_FALSE(empty.hell_tile);
}

TEST(LightRecord, LampsAndCappedLavaFromInnerColumns) {
    Chunk c(ChunkKey{0, 0});  // inner columns 0..23
    c.set_block({3, 20, 4}, Block::Torch);
    c.set_block({5, 21, 6}, Block::Lantern);
    c.set_block({-1, 20, 4}, Block::Torch);  // border column: the neighbour lists it
    // 24 x 24 x 2 = 1152 lava cells on levels 0 and 1, and one in the border.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t z = 0; z < 24; ++z)
            for (int32_t x = 0; x < 24; ++x)
                c.set_block({x, y, z}, Block::Lava);
    c.set_block({24, 5, 0}, Block::Lava);

    const ChunkLight light = light_chunk(c);
    ASSERT_EQ(light.lamps.size(), 2u);
    EXPECT_EQ(light.lamps[0].kind, 1u);  // torch: light 0.7 up from its base
    EXPECT_EQ(light.lamps[0].cell, (std::array<int32_t, 3>{3, 20, 4}));
    EXPECT_EQ(light.lamps[0].base, (std::array<float, 3>{3.5f, 20.0f, 4.5f}));
    EXPECT_EQ(light.lamps[0].direction, (std::array<float, 3>{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(light.lamps[1].kind, 0u);
    EXPECT_EQ(light.lamps[1].cell, (std::array<int32_t, 3>{5, 21, 6}));

    ASSERT_EQ(light.lava_glow.size(), kMaxLavaGlow);
    // The highest cells are kept: every level-1 cell (576 of them) before any level-0 cell.
    for (const auto& p : light.lava_glow) {
        EXPECT_EQ(p[1], 1);
        EXPECT_TRUE(p[0] >= 0 && p[0] < 24 && p[2] >= 0 && p[2] < 24);
    }
}

TEST(SkyExposure, BilinearOverColumnsAtOrBelowThePoint) {
    ChunkLight light;
    light.x0 = -1;
    light.z0 = -1;
    light.ceilings.fill(-60);
    const std::array<float, 3> up{0.0f, 1.0f, 0.0f};
    const auto col = [](int32_t x, int32_t z) { return static_cast<std::size_t>((z + 1) * 26 + (x + 1)); };

    // Everything open: full sky anywhere inside the table.
    EXPECT_FLOAT_EQ(sky_exposure_at(light, {5.5f, 0.0f, 5.5f}, up), 1.0f);

    // A top face at the centre of column (5, 5) reads that column only.
    light.ceilings[col(5, 5)] = 10;
    EXPECT_FLOAT_EQ(sky_exposure_at(light, {5.5f, 10.0f, 5.5f}, up), 1.0f);
    light.ceilings[col(5, 5)] = 11;
    EXPECT_FLOAT_EQ(sky_exposure_at(light, {5.5f, 10.0f, 5.5f}, up), 0.0f);
    // An upward normal lifts the sample by 0.035, and the ceiling is met 0.002 early.
    light.ceilings[col(5, 5)] = 10;
    EXPECT_FLOAT_EQ(sky_exposure_at(light, {5.5f, 9.97f, 5.5f}, up), 1.0f);
    EXPECT_FLOAT_EQ(sky_exposure_at(light, {5.5f, 9.96f, 5.5f}, up), 0.0f);
    EXPECT_FLOAT_EQ(sky_exposure_at(light, {5.5f, 9.9985f, 5.5f}, {0.0f, 0.0f, 0.0f}), 1.0f);

    // A quarter of the way to column 6, which is covered: weight 0.75 from column 5.
    light.ceilings[col(6, 5)] = 50;
    EXPECT_NEAR(sky_exposure_at(light, {5.75f, 10.0f, 5.5f}, up), 0.75f, 1e-6f);
    // Half way in both axes with three of four columns covered.
    light.ceilings[col(5, 6)] = 50;
    light.ceilings[col(6, 6)] = 50;
    EXPECT_NEAR(sky_exposure_at(light, {6.0f, 10.0f, 6.0f}, up), 0.25f, 1e-6f);
    // A side face pushes the sample 0.501 out along its normal, mostly into the covered column.
    light.ceilings[col(5, 6)] = -60;
    light.ceilings[col(6, 6)] = -60;
    EXPECT_NEAR(sky_exposure_at(light, {5.5f, 10.0f, 5.5f}, {1.0f, 0.0f, 0.0f}), 0.499f, 1e-4f);

    // Columns outside the 26 x 26 table add nothing.
    EXPECT_NEAR(sky_exposure_at(light, {24.75f, 0.0f, 10.5f}, up), 0.75f, 1e-6f);
    EXPECT_FLOAT_EQ(sky_exposure_at(light, {100.0f, 0.0f, 100.0f}, up), 0.0f);
}

TEST(SkyExposure, HellTileReplacesTheSky) {
    ChunkLight light;
    auto tile = std::make_shared<HellMapTile>();
    tile->values.fill(0.375f);
    light.hell_tile = tile;
    EXPECT_FLOAT_EQ(sky_exposure_at(light, {3.0f, 5.0f, 3.0f}, {0.0f, 1.0f, 0.0f}), 0.375f);
}

}  // namespace
}  // namespace mf::world
