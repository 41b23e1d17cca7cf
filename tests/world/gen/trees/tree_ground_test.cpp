// What a standing tree's roots grip: its ground blocks and root measures, and level ground.
#include "world/gen/trees/tree_ground.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "world/gen/trees/tree_footing.h"
#include "world/gen/trees/tree_layout.h"
#include "world/trees/tree_size.h"
#include "world/trees/tree_species.h"

namespace mf::world {
namespace {

// A tree at (0.5, 0.5) with a footing grid centred on it, every cell coded `code` but the cells
// listed in `other`.
PlacedTree level_tree(uint32_t code, std::vector<std::array<int32_t, 3>> other = {}) {
    namespace ff = footing_field;
    PlacedTree t;
    t.x = 0.5f;
    t.z = 0.5f;
    t.species = 0;
    t.size_class = 6;
    // Scaled so that the roots reach 2 blocks: r = 3.5 lies well inside the grid.
    t.scale = 2.0f / (tree_dimensions(0).model_radius * tree_size_row(6).width);
    FootingData& f = t.footing;
    f[ff::kOriginX] = -6.0f;
    f[ff::kOriginZ] = -6.0f;
    f[ff::kTrunkX] = t.x;
    f[ff::kTrunkZ] = t.z;
    f[ff::kMark] = kFootingMark;
    auto put = [&](int32_t i, int32_t j, uint32_t c) {
        const int32_t k = j * 13 + i;
        uint32_t v = uint32_t(f[size_t(k / 5)]);
        v = (v & ~(0xFu << (4 * (k % 5)))) | (c << (4 * (k % 5)));
        f[size_t(k / 5)] = float(v);
    };
    for (int32_t j = 0; j < 13; ++j)
        for (int32_t i = 0; i < 13; ++i)
            put(i, j, code);
    for (const auto& [i, j, c] : other)
        put(i, j, c);
    return t;
}

TEST(TreeGround, LevelGroundNeedsEveryCellWithinTheRootsAtTheTreesLevel) {
    const float r = tree_ground_profile(level_tree(8)).root_reach + 1.5f;
    ASSERT_LT(r, 5.0f) << "the grid's edge lies beyond the roots";
    // Cell i spans x = i − 6 .. i − 5: its near edge lies i − 6.5 from the trunk. The last cell
    // within reach along +x, and the first beyond it.
    const int32_t within = 6 + int32_t(std::floor(r + 0.5f));
    const int32_t beyond = within + 1;
    namespace ff = footing_field;
    PlacedTree unmarked = level_tree(8);
    unmarked.footing[ff::kMark] = 0.0f;
    PlacedTree hugging = level_tree(8);
    hugging.footing[ff::kHug] = 0.6f;
    PlacedTree barely = level_tree(8);
    barely.footing[ff::kHug] = 0.5f;
    struct Case {
        PlacedTree tree;
        bool level;
        const char* what;
    };
    const Case cases[] = {
        {level_tree(8), true, "all level"},
        {unmarked, false, "no footing record"},
        {hugging, false, "hugs a slope"},
        {barely, true, "hug 0.5 still level"},
        {level_tree(8, {{6, 6, 9}}), false, "a step up under the trunk"},
        {level_tree(8, {{within, 6, 7}}), false, "a step down within the roots"},
        {level_tree(8, {{beyond, 6, 7}}), true, "a step down beyond the roots"},
        {level_tree(7), false, "all below"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree_on_level_ground(c.tree), c.level) << c.what;
}

TEST(TreeGround, ProfileGroundBlocksBySpeciesAndMeasuresBySize) {
    struct Case {
        uint8_t species;
        Block takes;
        bool ok;
    };
    const Case cases[] = {
        {0, Block::Grass, true}, {0, Block::Sand, false},       {12, Block::Sand, true},
        {17, Block::Mud, true},  {11, Block::Bone, true},       {11, Block::Snow, false},
        {19, Block::Snow, true}, {21, Block::MossyStone, true}, {18, Block::Sand, false},
        {1, Block::Moss, true},
    };
    for (const Case& c : cases) {
        PlacedTree t;
        t.species = c.species;
        const std::vector<Block> g = tree_ground_profile(t).ground;
        EXPECT_EQ(std::ranges::find(g, c.takes) != g.end(), c.ok) << int(c.species) << " " << int(c.takes);
    }
    PlacedTree t;
    t.species = 4;
    t.size_class = 13;  // class 4
    t.scale = 1.5f;
    const TreeGroundProfile p = tree_ground_profile(t);
    const TreeSizeRow& row = tree_size_row(13);
    const TreeDimensions& d = tree_dimensions(4);
    EXPECT_FLOAT_EQ(p.trunk_radius, 1.5f * row.width * d.trunk_half);
    EXPECT_FLOAT_EQ(p.root_reach, 1.5f * row.width * d.model_radius);
    EXPECT_FLOAT_EQ(p.root_height, 1.5f * row.height * d.model_height);
}

}  // namespace
}  // namespace mf::world
