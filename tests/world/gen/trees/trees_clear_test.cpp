#include <gtest/gtest.h>

#include "world/gen/trees/tree_layout.h"

namespace mf::world {
namespace {

PlacedTree tree_at(float x, float y, float z) {
    PlacedTree t;
    t.x = x;
    t.y = y;
    t.z = z;
    return t;
}

TEST(TreesClearOfAPoint, KeepsTreesMoreThanThreeAndAHalfBlocksAway) {
    EXPECT_TRUE(layout_instances(TreeTileLayout{}, {0.0f, 0.0f, 0.0f}).empty());

    TreeTileLayout layout;
    layout.tile = tree_at(13.5f, 70.0f, 10.0f);               // 3.5 away: dropped
    layout.filler[0] = tree_at(13.51f, 70.0f, 10.0f);         // 3.51 away: kept
    layout.filler[2] = tree_at(10.0f, 90.0f, 10.0f);          // straight above the point: dropped
    layout.alpine[1] = tree_at(10.0f, 64.0f, 20.0f);          // kept
    const auto kept = layout_instances(layout, {10.0f, 64.0f, 10.0f});
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].x, 13.51f);  // in source order
    EXPECT_EQ(kept[1].z, 20.0f);
}

}  // namespace
}  // namespace mf::world
