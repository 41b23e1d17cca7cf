#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "world/core/branch_forms.h"
#include "world/core/sections.h"

namespace mf::world {
namespace {

using Around = std::vector<std::pair<BlockPos, Block>>;

uint8_t code_of(Block thin, const Around& around, BlockPos at = {5, 40, 5}) {
    Chunk c(ChunkKey{0, 0});
    c.set_block(at, thin);
    for (const auto& [d, b] : around)
        c.set_block({at.x + d.x, at.y + d.y, at.z + d.z}, b);
    return branch_form_code(thin, at, c, c.aux);
}

TEST(ThinBlocks, ConnectionCodes) {
    struct Case {
        const char* what;
        Block thin;
        Around around;
        uint8_t want;
    } cases[] = {
        {"branch between logs ignores leaves",
         Block::Branch,
         {{{1, 0, 0}, Block::Log}, {{-1, 0, 0}, Block::Log}, {{0, 1, 0}, Block::Leaves}},
         83 + 1 + 2},
        {"branch on one log joins leaves",
         Block::BirchBranch,
         {{{0, -1, 0}, Block::Log}, {{1, 0, 0}, Block::Leaves}},
         83 + 8 + 1},
        {"branch joins a plain wall and a twig",
         Block::Branch,
         {{{0, 0, 1}, Block::Stone}, {{0, 0, -1}, Block::Twig}},
         83 + 16 + 32},
        {"branch ignores water", Block::Branch, {{{0, 0, 1}, Block::Water}}, 83},
        {"root with wood all round never joins down",
         Block::Root,
         {{{1, 0, 0}, Block::Log},
          {{-1, 0, 0}, Block::Birch},
          {{0, 1, 0}, Block::Root},
          {{0, -1, 0}, Block::Log},
          {{0, 0, 1}, Block::Branch},
          {{0, 0, -1}, Block::BirchBranch}},
         147 + 55},
        {"root ignores stone", Block::Root, {{{1, 0, 0}, Block::Stone}}, 147},
        {"twig on stone", Block::Twig, {{{0, -1, 0}, Block::Stone}}, 211 + 3},
        {"twig: wood wins over the stone below",
         Block::GoldTwig,
         {{{0, -1, 0}, Block::Stone}, {{1, 0, 0}, Block::Log}},
         211},
        {"twig under leaves", Block::Twig, {{{0, 1, 0}, Block::GoldLeaves}}, 211 + 2},
        {"twig in air and water", Block::Twig, {{{1, 0, 0}, Block::Water}}, 217},
        {"other kinds", Block::Stone, {{{1, 0, 0}, Block::Log}}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(code_of(c.thin, c.around), c.want) << c.what;
}

TEST(ThinBlocks, NeighboursWithShapesAndBeyondTheGrid) {
    Chunk c(ChunkKey{0, 0});
    const BlockPos at{5, 40, 5};
    c.set_block(at, Block::Twig);
    c.set_block({5, 39, 5}, Block::Stone);
    c.set_block({6, 40, 5}, Block::Stone);
    EXPECT_EQ(thin_neighbour(at, c, c.aux, 3).block, Block::Stone);
    EXPECT_TRUE(thin_neighbour(at, c, c.aux, 3).solid_full);
    // A slab below (a shape code of its own) is not plain solid: the twig takes the +x wall.
    c.aux.set(*c.cell_index({5, 39, 5}), 7);
    EXPECT_FALSE(thin_neighbour(at, c, c.aux, 3).solid_full);
    EXPECT_EQ(branch_form_code(Block::Twig, at, c, c.aux), 211 + 0);
    // The grid ends at x = −1: beyond it every neighbour reads as Air.
    const BlockPos edge{-1, 40, 5};
    c.set_block(edge, Block::Twig);
    EXPECT_EQ(thin_neighbour(edge, c, c.aux, 1).block, Block::Air);
    EXPECT_FALSE(thin_neighbour(edge, c, c.aux, 1).solid_full);
    EXPECT_EQ(branch_form_code(Block::Twig, edge, c, c.aux), 217);
}

}  // namespace
}  // namespace mf::world
