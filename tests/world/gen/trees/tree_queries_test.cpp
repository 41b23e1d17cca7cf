// Queries on placed trees: the crown capsule, foliage depth, the nearest crowns, the weather's
// crown cylinders, the falling-leaf emitters and the marker over a tree being chopped.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "world/gen/trees/tree_layout.h"
#include "world/trees/tree_size.h"
#include "world/trees/tree_species.h"

namespace mf::world {
namespace {

constexpr uint8_t kOldOak = 0;      // trunk 1.422, leaves 6.094..13 at radius 6.259
constexpr uint8_t kDeadTree = 11;   // no leaves
constexpr uint8_t kKrummholz = 21;  // leaves 0.1..3.05 at radius 0.915
constexpr uint8_t kPlainSize = 6;   // width 0.92, height 1.0

PlacedTree query_tree(uint8_t species, float x, float y, float z, float scale = 1.0f,
                      uint8_t size = kPlainSize) {
    PlacedTree t;
    t.species = species;
    t.cell_x = static_cast<int32_t>(std::floor(x));
    t.cell_z = static_cast<int32_t>(std::floor(z));
    t.x = x;
    t.y = y;
    t.z = z;
    t.scale = scale;
    t.size_class = size;
    return t;
}

TEST(TreeCrowns, CapsuleOfEachKindOfTree) {
    // A plain old oak: the leaves' span scaled by height, the radius by width.
    const auto oak = tree_crown(query_tree(kOldOak, 10.0f, 50.0f, 20.0f), {13.0f, 0.0f, 24.0f});
    ASSERT_TRUE(oak);
    EXPECT_FLOAT_EQ(oak->distance2, 25.0f);
    EXPECT_FLOAT_EQ(oak->x, 10.0f);
    EXPECT_FLOAT_EQ(oak->z, 20.0f);
    EXPECT_NEAR(oak->bottom, 56.094f, 1e-4f);
    EXPECT_NEAR(oak->top, 63.0f, 1e-4f);
    EXPECT_NEAR(oak->radius, 6.259f * 0.92f, 1e-4f);
    // Size class 12 (width 1.04, height 1.16) at scale 0.5.
    const auto big = tree_crown(query_tree(kOldOak, 0.0f, 0.0f, 0.0f, 0.5f, 12), {0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(big);
    EXPECT_NEAR(big->bottom, 6.094f * 1.16f * 0.5f, 1e-4f);
    EXPECT_NEAR(big->radius, 6.259f * 1.04f * 0.5f, 1e-4f);
    // No leaves, no crown; a small crown still gets 0.8.
    EXPECT_FALSE(tree_crown(query_tree(kDeadTree, 0.0f, 0.0f, 0.0f), {0.0f, 0.0f, 0.0f}));
    const auto small = tree_crown(query_tree(kKrummholz, 0.0f, 0.0f, 0.0f, 0.8f, 0), {0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(small);
    EXPECT_FLOAT_EQ(small->radius, 0.8f);
}

TEST(TreeCrowns, FoliageDepthAroundATallAndALowTree) {
    // The old oak stands 13 m: crown from 4.16 m, spread 10.75 m, bark at 1.422 m.
    const PlacedTree oak = query_tree(kOldOak, 0.0f, 0.0f, 0.0f);
    // The low krummholz (3.2 m): crown from 0.16 m, spread 3.55 m, bark at 0.15 m.
    const PlacedTree low = query_tree(kKrummholz, 0.0f, 0.0f, 0.0f);
    struct Case {
        const char* what;
        const PlacedTree* tree;
        std::array<float, 3> p;
        float depth;
    };
    const float mid = std::pow(0.5f, 0.7f);
    const Case cases[] = {
        {"inside the trunk", &oak, {1.4f, 8.0f, 0.0f}, 1.0f},
        {"on the trunk's axis", &oak, {0.0f, 8.0f, 0.0f}, 1.0f},
        {"just outside the bark", &oak, {0.0f, 8.0f, 1.4221f}, 1.0f},
        {"half way out", &oak, {0.5f * (1.422f + 10.75f), 8.0f, 0.0f}, mid},
        {"at the spread's edge", &oak, {10.75f, 8.0f, 0.0f}, 0.0f},
        {"above the tree", &oak, {3.0f, 13.01f, 0.0f}, 0.0f},
        {"more than 1.9 below the crown", &oak, {3.0f, 2.25f, 0.0f}, 0.0f},
        {"within 1.9 below the crown", &oak, {0.5f * (1.422f + 10.75f), 2.27f, 0.0f}, mid},
        {"half way out of a low tree", &low, {0.0f, 1.0f, 0.5f * (0.15f + 3.55f)}, mid},
        {"past a low tree's spread", &low, {3.56f, 1.0f, 0.0f}, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(crown_contact(*c.tree, c.p), c.depth, 2e-3f) << c.what;
}

TEST(TreeCrowns, NearestNinetySixCrownsInGatheredOrderAtEqualDistance) {
    std::vector<PlacedTree> trees;
    // 200 trees on rings 20 to 35 m out, farthest first, with a leafless one nearest of all.
    for (int i = 0; i < 200; ++i) {
        const float r = 35.0f - 0.075f * float(i);
        const float a = 0.7f * float(i);
        trees.push_back(query_tree(kOldOak, r * std::cos(a), 0.0f, r * std::sin(a)));
    }
    trees.push_back(query_tree(kDeadTree, 1.0f, 0.0f, 0.0f));
    // Two at the same distance: the earlier stays first.
    trees.push_back(query_tree(kOldOak, 0.0f, 9.0f, 2.0f));
    trees.push_back(query_tree(kKrummholz, 2.0f, 9.0f, 0.0f));
    // One beyond the radius.
    trees.push_back(query_tree(kOldOak, 36.5f, 0.0f, 0.0f));
    const auto crowns = trees_within_radius(trees, {0.0f, 100.0f, 0.0f}, 36.0f);
    ASSERT_EQ(crowns.size(), 96u);
    EXPECT_FLOAT_EQ(crowns[0].distance2, 4.0f);
    EXPECT_FLOAT_EQ(crowns[0].z, 2.0f);
    EXPECT_FLOAT_EQ(crowns[1].x, 2.0f);
    for (size_t i = 1; i < crowns.size(); ++i)
        EXPECT_LE(crowns[i - 1].distance2, crowns[i].distance2);
    // The last kept is the 94th nearest of the rings (index 200 − 94 = 106).
    const float r = 35.0f - 0.075f * 106.0f;
    EXPECT_NEAR(crowns[95].distance2, r * r, 1e-2f);
}

TEST(TreeCrowns, CrownCylindersConsumeTheGatheredTrees) {
    std::vector<PlacedTree> gathered{query_tree(kOldOak, 3.0f, 40.0f, 4.0f),
                                     query_tree(kDeadTree, -2.0f, 10.0f, 1.0f)};
    std::vector<CrownCylinder> out;
    crown_cylinders(gathered, out);
    EXPECT_TRUE(gathered.empty());
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FLOAT_EQ(out[0].x, 3.0f);
    EXPECT_FLOAT_EQ(out[0].z, 4.0f);
    EXPECT_NEAR(out[0].radius, 9.141f * 0.92f, 1e-4f);
    EXPECT_NEAR(out[0].bottom, 40.0f + 6.0f * 0.8f, 1e-4f);  // the trunk height 7.8 held at 6
    EXPECT_NEAR(out[0].top, 40.0f + placed_tree_height(query_tree(kOldOak, 0, 0, 0)), 1e-4f);
    // A leafless tree keeps its crown cylinder: its branches still stand there.
    EXPECT_NEAR(out[1].radius, 3.558f * 0.92f, 1e-4f);
}

TEST(LeafEmitters, TreeSegmentsWithinTheListenersRange) {
    const std::vector<PlacedTree> trees{query_tree(kOldOak, 5.2f, 0.0f, 7.9f)};
    // Spot one belongs to the oak (13 m); spot two to no tree (6 m); a size of 9 or more is
    // less leafy than one of 6.3.
    const std::vector<LeafSpot> spots{{5, 7, 5.2f, 0.0f, 7.9f, 6.3f}, {50, 50, 50.0f, 0.0f, 50.0f, 9.0f}};
    // A listener 125.3 m above the first spot's foot hears its upper two segments (5.85 and 9.75 m
    // up) only, and none of the second spot's, 120 m and more away.
    const std::array<float, 3> listener{5.2f, 125.3f, 7.9f};
    LeafSpotCursor cursor;
    std::vector<LeafEmitter> got;
    while (const auto e = leaf_emitter_of_tree(cursor, spots, trees, listener))
        got.push_back(*e);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[0].y, 0.45f * 13.0f, 1e-4f);
    EXPECT_NEAR(got[1].y, 0.75f * 13.0f, 1e-4f);
    EXPECT_NEAR(got[0].leafiness, 1.0f, 1e-6f);
    EXPECT_NEAR(got[0].pitch, 1.9f, 1e-6f);
    // Phase: the fraction of 0.31 x + the segment offset.
    EXPECT_NEAR(got[0].phase, std::fmod(0.31f * 5.2f + 0.27f, 1.0f), 1e-5f);
    EXPECT_NEAR(got[1].phase, std::fmod(0.31f * 5.2f + 0.54f, 1.0f), 1e-5f);

    // Near the listener every segment sounds; a tree-less spot is 6 m tall and size 9 gives 0.4.
    cursor = {};
    got.clear();
    while (const auto e = leaf_emitter_of_tree(cursor, spots, trees, {50.0f, 0.0f, 50.0f}))
        got.push_back(*e);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_NEAR(got[5].y, 0.75f * 6.0f, 1e-5f);
    EXPECT_NEAR(got[5].leafiness, 0.4f, 1e-6f);
    // The three segments stand at 0.15, 0.45 and 0.75 of the tree's height.
    const float heights[] = {0.15f * 13.0f, 0.45f * 13.0f, 0.75f * 13.0f, 0.15f * 6.0f, 0.45f * 6.0f};
    for (std::size_t i = 0; i < std::size(heights); ++i)
        EXPECT_NEAR(got[i].y, heights[i], 1e-5f) << "segment " << i;
    // A negative x keeps the phase positive.
    const std::vector<LeafSpot> west{{-8, 0, -7.5f, 0.0f, 0.5f, 3.0f}};
    cursor = {};
    const auto w = leaf_emitter_of_tree(cursor, west, {}, {0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(w);
    EXPECT_NEAR(w->phase, 0.325f, 1e-5f);
    EXPECT_NEAR(w->leafiness, 1.0f, 1e-6f);
}

TEST(LeafEmitters, BlocksWithinTheListenersRange) {
    // The first block's point (0.5, 0.85, 0.5) lies exactly 120 m from the listener: skipped.
    const std::vector<std::array<int32_t, 3>> blocks{{0, 0, 0}, {97, 70, -11}, {2, 1, 2}};
    const std::array<float, 3> listener{120.5f, 0.85f, 0.5f};
    std::size_t next = 0;
    const auto e = leaf_emitter_of_block(next, blocks, 3.0f, 4.0f, listener);
    ASSERT_TRUE(e);
    EXPECT_EQ(next, 2u);
    EXPECT_FLOAT_EQ(e->x, 97.5f);
    EXPECT_FLOAT_EQ(e->y, 70.85f);
    EXPECT_FLOAT_EQ(e->z, -10.5f);
    // r = 0.75: min(3.75, 1) × (1 − 0.75 × 0.375).
    const float leafiness = 1.0f - 0.75f * 0.375f;
    EXPECT_NEAR(e->leafiness, leafiness, 1e-6f);
    EXPECT_NEAR(e->pitch, 0.35f * leafiness + 0.75f, 1e-6f);
    // q = 0.0137 × (73 × 97 + 19 × 70 + 37 × −11) = 0.0137 × 8004.
    const float q = 0.0137f * 8004.0f;
    EXPECT_NEAR(e->phase, q - std::trunc(q), 1e-5f);
    // A share of a tenth is faint; past the list there is nothing more.
    const auto faint = leaf_emitter_of_block(next, blocks, 1.0f, 10.0f, {0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(faint);
    EXPECT_NEAR(faint->leafiness, 0.5f, 1e-6f);
    EXPECT_FALSE(leaf_emitter_of_block(next, blocks, 1.0f, 1.0f, {0.0f, 0.0f, 0.0f}));
}

TEST(TreeWorkMarker, StrengthAndProgressInOneValue) {
    struct Case {
        const char* what;
        PlacedTree tree;
        float progress;
        float value;
    };
    const Case cases[] = {
        // 100 × 0.92 × 1.422 = 130.8 → 131.
        {"an old oak half chopped", query_tree(kOldOak, 1.0f, 20.0f, 2.0f), 0.5f, -131.5f},
        {"progress below 0", query_tree(kOldOak, 1.0f, 20.0f, 2.0f), -0.3f, -131.0f},
        {"progress at 1", query_tree(kOldOak, 1.0f, 20.0f, 2.0f), 1.0f, -131.999f},
        // 100 × 0.5 × 0.82 × 0.15 = 6.15 → 6; at scale 0.3, 3.7 → 4, raised to 5.
        {"a krummholz", query_tree(kKrummholz, 0.0f, 0.0f, 0.0f, 0.5f, 0), 0.25f, -6.25f},
        {"a tiny krummholz", query_tree(kKrummholz, 0.0f, 0.0f, 0.0f, 0.3f, 0), 0.0f, -5.0f},
        // 100 × 4 × 1.04 × 1.422 = 591.5 → 400.
        {"a giant oak", query_tree(kOldOak, 0.0f, 0.0f, 0.0f, 4.0f, 12), 0.0f, -400.0f},
    };
    for (const Case& c : cases) {
        const TreeWorkMarker m = tree_work_marker(c.tree, c.progress);
        EXPECT_NEAR(m.value, c.value, 1e-4f) << c.what;
    }
    const TreeWorkMarker m = tree_work_marker(query_tree(kOldOak, 1.0f, 20.0f, 2.0f, 2.0f), 0.0f);
    EXPECT_FLOAT_EQ(m.position[0], 1.0f);
    EXPECT_FLOAT_EQ(m.position[1], 20.0f + 0.9f + 0.12f);
    EXPECT_FLOAT_EQ(m.position[2], 2.0f);
}

}  // namespace
}  // namespace mf::world
