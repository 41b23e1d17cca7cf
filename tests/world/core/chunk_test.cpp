#include <gtest/gtest.h>

#include <vector>

#include "world/core/sections.h"

namespace mf::world {
namespace {

TEST(Chunk, KeysAndOriginsUseFloorDivision) {
    struct Case {
        int32_t x, z;
        ChunkKey key;
    };
    const Case cases[] = {{0, 0, {0, 0}},      {23, 23, {0, 0}},     {24, 47, {1, 1}},
                          {-1, -24, {-1, -1}}, {-25, -48, {-2, -2}}, {-1048576, 1048576, {-43691, 43690}}};
    for (const auto& c : cases)
        EXPECT_EQ(chunk_key_of(c.x, c.z), c.key) << c.x << "," << c.z;

    const Chunk a(ChunkKey{0, 0});
    EXPECT_EQ(a.x0, -1);
    EXPECT_EQ(a.y0, -60);
    EXPECT_EQ(a.z0, -1);
    EXPECT_EQ(a.top_y, -60);
    const Chunk b(ChunkKey{-1, -2});
    EXPECT_EQ(b.x0, -25);
    EXPECT_EQ(b.z0, -49);
    EXPECT_EQ(b.key(), (ChunkKey{-1, -2}));
    EXPECT_EQ(a.blocks.present_sections() + a.aux.present_sections(), 0u);
}

TEST(Chunk, CellIndexAtTheEdgesOfTheBorderedVolume) {
    const Chunk c(ChunkKey{-1, 0});  // x -25..0, z -1..24
    struct Case {
        BlockPos pos;
        std::optional<std::size_t> index;
    };
    const Case cases[] = {
        {{-25, -60, -1}, 0},
        {{0, -60, -1}, 25},  // the east border column belongs to chunk 0's interior
        {{-25, -60, 0}, 26},
        {{-25, -59, -1}, 676},
        {{0, 1023, 24}, kChunkCells - 1},
        {{-26, 0, 0}, std::nullopt},
        {{1, 0, 0}, std::nullopt},
        {{-10, 0, -2}, std::nullopt},
        {{-10, 0, 25}, std::nullopt},
        {{-10, 1024, 5}, std::nullopt},
        {{-10, -61, 5}, std::nullopt},
    };
    for (const auto& cs : cases) {
        EXPECT_EQ(c.cell_index(cs.pos), cs.index) << cs.pos.x << "," << cs.pos.y << "," << cs.pos.z;
        if (cs.index) {
            EXPECT_EQ(c.position_of(*cs.index), cs.pos);
        }
    }
    EXPECT_EQ(*c.cell_index({0, 1023, 24}) / kSectionBytes, 67u);
    // Section 67 holds levels 1072..1083 above y0, that is y = 1012..1023.
    EXPECT_EQ(*c.cell_index({-25, 1012, -1}) / kSectionBytes, 67u);
    EXPECT_EQ(*c.cell_index({0, 1011, 24}) / kSectionBytes, 66u);
}

TEST(Chunk, SectionsAreAllocatedOnTheFirstNonAirWrite) {
    Chunk c(ChunkKey{0, 0});
    c.set_block({5, 100, 5}, Block::Air);
    EXPECT_EQ(c.blocks.present_sections(), 0u);
    EXPECT_EQ(c.top_y, -60);

    c.set_block({5, 100, 5}, Block::Stone);
    EXPECT_EQ(c.blocks.present_sections(), 1u);
    EXPECT_EQ(c.aux.present_sections(), 0u);
    EXPECT_EQ(c.block_at({5, 100, 5}), Block::Stone);
    EXPECT_EQ(c.block_at({5, 101, 5}), Block::Air);
    EXPECT_EQ(c.block_at({5, 900, 5}), Block::Air);  // absent section
    EXPECT_EQ(c.top_y, 100);

    c.set_block({5, 100, 5}, Block::Air);
    EXPECT_EQ(c.block_at({5, 100, 5}), Block::Air);
    EXPECT_EQ(c.top_y, 100);  // never lowered

    // Writes outside the bordered volume change nothing.
    c.set_block({5, 1024, 5}, Block::Stone);
    c.set_block({-2, 10, 5}, Block::Stone);
    EXPECT_EQ(c.blocks.present_sections(), 1u);
    EXPECT_EQ(c.top_y, 100);
    EXPECT_EQ(c.block_at({-2, 10, 5}), Block::Air);
}

TEST(Chunk, AnyWriteClearsTheAuxiliaryByte) {
    Chunk c(ChunkKey{0, 0});
    const BlockPos p{3, 40, 3};
    c.set_block(p, Block::Snow);
    c.aux.set(*c.cell_index(p), 219);
    EXPECT_EQ(c.aux_at(p), 219);
    c.set_block(p, Block::Ladder);  // a plain write: the facing comes only with apply_edits
    EXPECT_EQ(c.aux_at(p), 0);
    c.aux.set(*c.cell_index(p), 5);
    c.set_block(p, Block::Air);
    EXPECT_EQ(c.aux_at(p), 0);
    // SectionBytes::set of 0 into an absent section allocates nothing.
    Chunk d(ChunkKey{0, 0});
    d.aux.set(*d.cell_index(p), 0);
    EXPECT_EQ(d.aux.present_sections(), 0u);
}

TEST(Chunk, ApplyEditsSetsFacingsAndFixedForms) {
    Chunk c(ChunkKey{0, 0});
    const BlockPos ladder{10, 20, 10};
    const BlockPos lonely{15, 20, 15};
    const BlockPos shutter{24, 20, 10};  // east border column: its x + 1 neighbour is outside
    const std::vector<BlockEdit> edits = {
        {{9, 20, 10}, Block::Stone},      {{11, 20, 10}, Block::Stone}, {ladder, Block::Ladder},
        {lonely, Block::Ladder},          {{25, 20, 10}, Block::Stone}, {shutter, Block::Shutter},
        {{5, 30, 5}, Block::HangingIron}, {{6, 30, 5}, Block::Rug},     {{7, 30, 5}, Block::Rug},
        {{7, 30, 5}, Block::Dirt},  // a later edit of the same cell wins
        {{5, 1024, 5}, Block::Stone},     {{-2, 20, 5}, Block::Stone},
    };
    c.apply_edits(edits);
    EXPECT_EQ(c.aux_at(ladder), 67);  // x - 1 (facing 1) wins over x + 1 (facing 3)
    EXPECT_EQ(c.aux_at(lonely), 66);
    EXPECT_EQ(c.aux_at(shutter), 11);
    EXPECT_EQ(c.aux_at({5, 30, 5}), 63);
    EXPECT_EQ(c.aux_at({6, 30, 5}), 65);
    EXPECT_EQ(c.block_at({7, 30, 5}), Block::Dirt);
    EXPECT_EQ(c.top_y, 30);

    // A solid neighbour at z + 1 (facing 0) wins over every other side.
    Chunk d(ChunkKey{0, 0});
    d.apply_edits(std::vector<BlockEdit>{
        {{4, 4, 5}, Block::Glass}, {{3, 4, 4}, Block::Stone}, {{4, 4, 4}, Block::Shutter}});
    EXPECT_EQ(d.aux_at({4, 4, 4}), 11);
}

TEST(Chunk, BranchFormsAreFixedEvenForAnEmptyEditList) {
    Chunk c(ChunkKey{0, 0});
    c.set_block({8, 50, 8}, Block::Log);
    c.set_block({9, 50, 8}, Block::Branch);
    c.set_block({8, 51, 8}, Block::Twig);
    EXPECT_TRUE(c.has_branches);
    EXPECT_EQ(c.top_y, 51);
    // 7 is no branch, root or twig code: the pass must overwrite it.
    c.aux.set(*c.cell_index({9, 50, 8}), 7);
    c.aux.set(*c.cell_index({8, 51, 8}), 7);
    c.aux.set(*c.cell_index({8, 50, 8}), 7);
    c.apply_edits({});
    EXPECT_NE(c.aux_at({9, 50, 8}), 7);
    EXPECT_NE(c.aux_at({8, 51, 8}), 7);
    EXPECT_EQ(c.aux_at({8, 50, 8}), 7);  // the log is not branch-like

    // Without a branch-like block ever written the pass does nothing.
    Chunk d(ChunkKey{0, 0});
    d.set_block({8, 50, 8}, Block::Stone);
    d.aux.set(*d.cell_index({8, 50, 8}), 7);
    d.apply_edits({});
    EXPECT_EQ(d.aux_at({8, 50, 8}), 7);
}

TEST(Chunk, CopiesAreDeep) {
    Chunk a(ChunkKey{2, -3});
    a.set_block({50, 7, -70}, Block::Stone);
    Chunk b = a;
    b.set_block({50, 7, -70}, Block::Sand);
    b.set_block({50, 900, -70}, Block::Sand);
    EXPECT_EQ(a.block_at({50, 7, -70}), Block::Stone);
    EXPECT_EQ(a.blocks.present_sections(), 1u);
    EXPECT_EQ(b.block_at({50, 7, -70}), Block::Sand);
    EXPECT_EQ(b.blocks.present_sections(), 2u);
}

}  // namespace
}  // namespace mf::world
