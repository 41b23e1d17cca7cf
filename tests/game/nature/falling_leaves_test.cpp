// The tick's leaf pass: where leaves fall near the player, from the crowns of the trees close by
// and the leaf blocks around, the 64 nearest kept.
#include "game/effects/falling_leaves.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/game.h"
#include "game_test_world.h"
#include "stage_run.h"
#include "world/core/block.h"
#include "world/stream/world_state.h"
#include "world/trees/tree_size.h"
#include "world/trees/tree_species.h"

namespace mf::game {
namespace {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

float leaves_distance2(const world::LeafEmitter& e, std::array<float, 3> p) {
    return (e.x - p[0]) * (e.x - p[0]) + (e.y - p[1]) * (e.y - p[1]) + (e.z - p[2]) * (e.z - p[2]);
}

TEST(FallingLeaves, TheNearestSixtyFourOfTreesAndBlocksNearestFirst) {
    const std::array<float, 3> listener{0.0f, 0.0f, 0.0f};
    // One spot of a 6 m tree (no tree of the list stands on its column) 3 m away: emitters at
    // 0.9, 2.7 and 4.5 m up; 80 leaf blocks in a row from 1.5 m out.
    const std::vector<world::LeafSpot> spots{{3, 0, 3.0f, 0.0f, 0.0f, 4.5f}};
    std::vector<std::array<int32_t, 3>> blocks;
    for (int32_t i = 0; i < 80; ++i)
        blocks.push_back({1 + i, -1, 0});
    const auto out = nearest_leaf_emitters(spots, {}, blocks, 20.0f, 100.0f, listener);
    ASSERT_EQ(out.size(), 64u);
    for (size_t i = 1; i < out.size(); ++i)
        EXPECT_LE(leaves_distance2(out[i - 1], listener), leaves_distance2(out[i], listener)) << i;
    size_t from_tree = 0;
    for (const world::LeafEmitter& e : out) {
        if (e.pitch >= 1.4f) {
            ++from_tree;
            EXPECT_FLOAT_EQ(e.x, 3.0f);
        } else {
            // A leafy share of 0.2 gives full leafiness and the pitch 0.35 + 0.75.
            EXPECT_FLOAT_EQ(e.leafiness, 1.0f);
            EXPECT_FLOAT_EQ(e.pitch, 1.1f);
        }
    }
    // The tree's three heights are all near enough to be kept, the farthest blocks are not.
    EXPECT_EQ(from_tree, 3u);
    EXPECT_LT(out.back().x, 70.0f);

    // Nothing searched: the blocks give nothing; a spot without leaves (size 0) neither.
    const std::vector<world::LeafSpot> bare{{3, 0, 3.0f, 0.0f, 0.0f, 0.0f}};
    EXPECT_TRUE(nearest_leaf_emitters(bare, {}, blocks, 0.0f, 0.0f, listener).empty());
}

TEST(FallingLeaves, TheTickGathersTheCrownsCloseByAndTheLeafBlocksAroundThePlayer) {
    world::World w = testing::make_test_world();
    Game g = testing::player_on_floor(w, kAreaX - 8, kAreaX + 8, kAreaZ - 8, kAreaZ + 8);
    // A leaf canopy over the player: 5 × 5 Leaves three blocks up.
    testing::fill(w, kAreaX - 2, kAreaX + 2, kAreaY + 4, kAreaY + 4, kAreaZ - 2, kAreaZ + 2,
                  world::Block::Leaves);
    // An oak 10 m east, and one 40 m east that drops nothing here.
    world::PlacedTree oak;
    oak.species = 1;
    oak.size_class = 6;
    oak.scale = 1.0f;
    for (const int32_t dx : {10, 40}) {
        oak.cell_x = kAreaX + dx;
        oak.cell_z = kAreaZ;
        oak.x = float(oak.cell_x) + 0.5f;
        oak.y = float(kAreaY + 1);
        oak.z = float(kAreaZ) + 0.5f;
        world::state_of(w).trees.standing.push_back(oak);
    }
    testing::run_tick_stage(g, w, "blaze");
    const auto& out = g.hands.leaf_emitters;
    size_t blocks = 0, near_tree = 0;
    for (const world::LeafEmitter& e : out) {
        if (e.pitch < 1.4f) {
            ++blocks;
            EXPECT_FLOAT_EQ(e.y, float(kAreaY + 4) + 0.85f);
        } else {
            EXPECT_FLOAT_EQ(e.x, float(kAreaX + 10) + 0.5f);
            ++near_tree;
        }
    }
    EXPECT_EQ(blocks, 25u);
    EXPECT_EQ(near_tree, 3u);
    // 25 leaf blocks among the 13 × 13 × 13 cells looked at.
    const float r = 25.0f / (13.0f * 13.0f * 13.0f);
    for (const world::LeafEmitter& e : out)
        if (e.pitch < 1.4f) EXPECT_FLOAT_EQ(e.leafiness, std::min(5.0f * r, 1.0f));
}

}  // namespace
}  // namespace mf::game
