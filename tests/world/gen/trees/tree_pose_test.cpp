#include "world/gen/trees/tree_pose.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "base/panic.h"
#include "models/animated.h"
#include "world/gen/trees/tree_footing.h"
#include "world/gen/trees/tree_layout.h"
#include "world/trees/tree_lod.h"
#include "world/trees/tree_models.h"
#include "world/trees/tree_size.h"

namespace mf::world {
namespace {

PlacedTree posed_tree(uint8_t species, uint8_t size, float scale = 1.0f) {
    PlacedTree t;
    t.x = 3.0f;
    t.y = 4.0f;
    t.z = 5.0f;
    t.species = species;
    t.size_class = size;
    t.scale = scale;
    return t;
}

size_t pose_bone_named(const TreeModel& row, std::string_view name) {
    for (size_t b = 0; b < row.model->bones.size(); ++b)
        if (row.model->bones[b].name == name) return b;
    ADD_FAILURE() << "no bone " << name;
    return 0;
}

TEST(TreePose, TheRestPoseFollowsTheTransformAndTheSizeBytesVariant) {
    // Yaw 0 and unit scales give a diagonal transform: the root bone sits at the tree's foot.
    const glm::mat4 t = tree_instance_transform({3.0f, 4.0f, 5.0f}, 0.0f, {1.0f, 1.0f});
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            EXPECT_FLOAT_EQ(t[c][r], c == r ? 1.0f : 0.0f);
    const TreeModel& oak = tree_model(0);
    const auto v0 = tree_instance_pose(posed_tree(0, 0), t);
    ASSERT_EQ(v0.size(), oak.model->bones.size());
    EXPECT_FLOAT_EQ(v0[oak.root_bone][3].x, 3.0f);
    EXPECT_FLOAT_EQ(v0[oak.root_bone][3].z, 5.0f);
    // Variant 1 turns the body about z. Size bytes 1, 7 and 16 all take it (the size class
    // saturates at 4, the variant stays the byte mod 3); 15 takes variant 0 again.
    const size_t body = pose_bone_named(oak, "body");
    const auto v1 = tree_instance_pose(posed_tree(0, 1), t);
    EXPECT_NE(v1[body][0].y, v0[body][0].y);
    for (const uint8_t size : {7, 16})
        EXPECT_EQ(tree_instance_pose(posed_tree(0, size), t)[body], v1[body]) << int(size);
    EXPECT_EQ(tree_instance_pose(posed_tree(0, 15), t)[body], v0[body]);
    // The tree's own transform carries its size class: byte 7 is class 2, width 0.92, height 1.
    const glm::mat4 own = tree_instance_transform(posed_tree(0, 7, 1.5f));
    EXPECT_FLOAT_EQ(own[0][0], 1.5f * 0.92f);
    EXPECT_FLOAT_EQ(own[1][1], 1.5f);
    EXPECT_FLOAT_EQ(own[3][1], 4.0f);
}

TEST(TreePose, APropStandsByItsSizeRowThenFallsAboutItsPivot) {
    // Each case: the size byte, scale, yaw, the fall (pivot relative to the foot, axis, angle), a
    // point in the tree's own space and where it lands relative to the foot (3, 4, 5).
    const float half_pi = 1.5707964f, pi = 3.1415927f;
    struct Case {
        const char* what;
        uint8_t size;
        float scale, yaw;
        glm::vec3 pivot, axis;
        float angle;
        glm::vec3 point, expect;
    };
    const Case cases[] = {
        // Size byte 13 is row 4: height 1.16, so a metre up the trunk of a scale-2 tree is 2.32 up.
        {"standing, row 4", 13, 2.0f, 0.0f, {0, 0, 0}, {1, 0, 0}, 0.0f, {0, 1, 0}, {0, 2.32f, 0}},
        // Row 0 widens by 0.82; a quarter turn of yaw takes the tree's x to -z.
        {"turned, row 0", 0, 1.0f, half_pi, {0, 0, 0}, {1, 0, 0}, 0.0f, {1, 0, 0}, {0, 0, -0.82f}},
        // Falling a quarter turn about +x through the foot lays the trunk along +z.
        {"fallen about x", 13, 2.0f, 0.0f, {0, 0, 0}, {1, 0, 0}, half_pi, {0, 1, 0}, {0, 0, 2.32f}},
        // Row 2 (byte 7) keeps height 1; a half turn about z through a pivot a metre up stands
        // the foot two metres up.
        {"pivot above the foot", 7, 1.0f, 0.0f, {0, 1, 0}, {0, 0, 1}, pi, {0, 0, 0}, {0, 2, 0}},
        // The size byte saturates at row 4: byte 16 is row 4 like 13.
        {"byte past the table", 16, 1.0f, 0.0f, {0, 0, 0}, {0, 0, 1}, 0.0f, {0, 1, 0}, {0, 1.16f, 0}},
    };
    for (const Case& c : cases) {
        PlacedTree t = posed_tree(0, c.size, c.scale);
        t.yaw = c.yaw;
        const glm::vec3 foot{t.x, t.y, t.z};
        const glm::mat4 m = tree_prop_matrix(t, foot + c.pivot, c.axis, c.angle);
        const glm::vec3 at = glm::vec3(m * glm::vec4(c.point, 1.0f)) - foot;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(at[i], c.expect[i], 1e-5f) << c.what << " axis " << i;
    }
    // Without a fall the prop stands exactly where the standing tree's transform puts it.
    PlacedTree t = posed_tree(3, 11, 1.3f);
    t.yaw = 0.7f;
    EXPECT_EQ(tree_prop_matrix(t, {1, 2, 3}, {0, 0, 1}, 0.0f), tree_instance_transform(t));
}

TEST(TreePose, AVariantIsDrawnWithoutItsHiddenBonesAndTheSkippedOne) {
    const TreeModel& oak = tree_model(0);
    const models::Model& m = *oak.model;
    ASSERT_TRUE(oak.root_has_shape);
    const size_t vine = pose_bone_named(oak, "left_vine");
    ASSERT_TRUE(m.bones[vine].shape.has_value());
    size_t shaped = 0;
    for (size_t b = 0; b < m.bones.size(); ++b)
        shaped += m.bones[b].shape.has_value();
    struct Case {
        uint8_t size;
        std::optional<size_t> skipped;
        bool vine_drawn;
        size_t parts;
    };
    const Case cases[] = {
        {0, std::nullopt, true, shaped},        // variant 0 shows every bone
        {0, oak.root_bone, true, shaped - 1},   // a felled tree leaves its root behind
        {2, oak.root_bone, false, shaped - 2},  // variant 2 hides the left vine
        {14, std::nullopt, false, shaped - 1},  // size class 4, variant 2
    };
    for (const Case& c : cases) {
        const PlacedTree tree = posed_tree(0, c.size);
        const auto bones = tree_instance_pose(tree, tree_instance_transform(tree));
        std::vector<models::PosedPart> parts;
        draw_tree_variant(tree, bones, parts, c.skipped);
        ASSERT_EQ(parts.size(), c.parts) << int(c.size);
        const TreeSizeRow& row = tree_size_row(c.size);
        bool vine_seen = false, root = false;
        for (const models::PosedPart& p : parts) {
            EXPECT_EQ(p.tint, glm::vec4(row.tint[0], row.tint[1], row.tint[2], 1.0f));
            EXPECT_EQ(p.packed_material, m.material);
            vine_seen = vine_seen || p.shape == *models::bone_shape_id(m, vine);
            root = root || p.shape == *models::bone_shape_id(m, oak.root_bone);
        }
        EXPECT_EQ(vine_seen, c.vine_drawn) << int(c.size);
        EXPECT_EQ(root, !c.skipped) << int(c.size);
    }
    // The parts stand where the pose puts their bones.
    const PlacedTree tree = posed_tree(0, 0);
    const auto bones = tree_instance_pose(tree, tree_instance_transform(tree));
    std::vector<models::PosedPart> parts;
    draw_tree_variant(tree, bones, parts, std::nullopt);
    const auto root_part =
        std::ranges::find(parts, *models::bone_shape_id(m, oak.root_bone), &models::PosedPart::shape);
    ASSERT_NE(root_part, parts.end());
    EXPECT_EQ(root_part->model, bones[oak.root_bone]);
    EXPECT_THROW(draw_tree_variant(posed_tree(200, 0), bones, parts, std::nullopt), Panic);
    // A pose shorter than the model is a broken invariant.
    EXPECT_THROW(draw_tree_variant(tree, std::span(bones).first(2), parts, std::nullopt), Panic);
}

TEST(TreePose, TheTrunkHalfWidthScalesTheSpeciesTrunkBySizeAndScale) {
    struct Case {
        uint8_t species, size;
        float scale, width;
    } cases[] = {
        {0, 0, 1.0f, 0.82f},    // class 0
        {0, 7, 1.5f, 0.92f},    // class 2
        {16, 20, 0.8f, 1.04f},  // class 4 (saturated); the baobab's trunk is held at 1.5
        {21, 4, 1.0f, 1.03f},   // class 1, the krummholz's thin trunk
    };
    for (const Case& c : cases) {
        const float want = c.scale * c.width * tree_model(c.species).trunk_half;
        EXPECT_FLOAT_EQ(trunk_half_width(posed_tree(c.species, c.size, c.scale)), want) << int(c.species);
    }
    EXPECT_FLOAT_EQ(trunk_half_width(posed_tree(16, 20, 0.8f)), 0.8f * 1.04f * 1.5f);
}

// A footing record of level ground around (x, z) at block height `base`, the foot 0.06 into it.
PlacedTree tree_on_flat_ground(float x, float z, int32_t base) {
    namespace ff = footing_field;
    PlacedTree t = posed_tree(0, 6);
    t.x = x;
    t.z = z;
    t.y = float(base) - 0.06f;
    for (int i = 0; i < ff::kHeightValues; ++i)
        t.footing[size_t(i)] = 559240.0f;  // five nibbles of 8: every column at the foot's level
    t.footing[ff::kOriginX] = std::floor(x) - 6.0f;
    t.footing[ff::kOriginZ] = std::floor(z) - 6.0f;
    t.footing[ff::kBaseY] = t.y;
    t.footing[ff::kMark] = kFootingMark;
    return t;
}

TEST(TreePose, TheFootingCheckMeasuresTheRootBaseAgainstItsGround) {
    PlacedTree t = tree_on_flat_ground(100.3f, 200.7f, 70);
    const auto flat = tree_footing_check(t);
    ASSERT_TRUE(flat.has_value());
    EXPECT_LT(flat->hang, 0.03f) << "on level ground no root hangs";
    EXPECT_GT(flat->sink, 0.0f) << "the foot stands in its ground";
    // Lifted off its record's ground the root hangs by the lift, lowered it sinks by it.
    const auto at = [&](float dy) {
        PlacedTree moved = t;
        moved.y += dy;
        return *tree_footing_check(moved);
    };
    EXPECT_NEAR(at(0.5f).hang - at(0.3f).hang, 0.2f, 1e-4f);
    EXPECT_NEAR(at(-0.5f).sink - at(-0.3f).sink, 0.2f, 1e-4f);
    EXPECT_FLOAT_EQ(at(0.5f).sink, 0.0f);
    // Without a footing record there is nothing to measure.
    t.footing[footing_field::kMark] = 0.0f;
    EXPECT_FALSE(tree_footing_check(t).has_value());
}

// Sets the relief nibble of grid cell (i, j): 8 is level with the foot.
void set_footing_nibble(PlacedTree& t, int i, int j, uint32_t nibble) {
    const int k = j * 13 + i;
    auto packed = static_cast<uint32_t>(t.footing[size_t(k / 5)]);
    packed = (packed & ~(0xFu << (4 * (k % 5)))) | (nibble << (4 * (k % 5)));
    t.footing[size_t(k / 5)] = float(packed);
}

TEST(TreePose, TheDrawnRootRestsOnLowerGroundBesideTheFoot) {
    // The foot at (100.5, 200.5) on block 70: every column from x = 101 on lies one lower, and the
    // two from x = 103 on lie five lower.
    PlacedTree t = tree_on_flat_ground(100.5f, 200.5f, 70);
    for (int j = 0; j < 13; ++j)
        for (int i = 7; i < 13; ++i)
            set_footing_nibble(t, i, j, i >= 9 ? 3 : 7);
    const float level = t.footing[footing_field::kBaseY] + 0.06f;
    struct Case {
        float x, y_above_level, drop;
        const char* what;
    } cases[] = {
        {100.5f, 0.0f, 0.0f, "over the foot's own column"},
        {101.1f, 0.0f, 0.0f, "within 0.2 of the foot's column the ground holds"},
        {101.5f, 0.0f, -1.0f, "over the lower column at the foot's level"},
        {101.5f, -0.3f, -1.0f, "below the foot's level"},
        {101.5f, 0.6f, -0.5f, "half way up the fade"},
        {101.5f, 1.2f, 0.0f, "1.2 above the foot's level nothing moves"},
        {104.5f, 0.0f, -3.0f, "a drop of five is held to three"},
        {99.5f, 0.0f, 0.0f, "level ground on the other side"},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(footing_root_drop(t.footing, c.x, level + c.y_above_level, 200.5f), c.drop, 1e-5f)
            << c.what;
    // Higher ground is left alone (the ground hides what sinks into it).
    PlacedTree raised = tree_on_flat_ground(100.5f, 200.5f, 70);
    set_footing_nibble(raised, 7, 6, 11);
    EXPECT_FLOAT_EQ(footing_root_drop(raised.footing, 101.5f, level, 200.5f), 0.0f);
    PlacedTree bare = t;
    bare.footing[footing_field::kMark] = 0.0f;
    EXPECT_FLOAT_EQ(footing_root_drop(bare.footing, 101.5f, level, 200.5f), 0.0f);

    // The old oak's root reaches over the lower columns, yet drawn it rests on them.
    const TreeModel& oak = tree_model(0);
    const auto bones = tree_instance_pose(t, tree_instance_transform(t));
    float lowest_ground = 0.0f;
    for (const TrunkProfileEntry& e : oak.trunk_profile) {
        const glm::vec4 p = bones[e.bone] * glm::vec4(e.x, e.y, e.z, 1.0f);
        lowest_ground = std::min(lowest_ground, footing_ground_at(t.footing, p.x, p.z));
    }
    ASSERT_LT(lowest_ground, -0.5f) << "the fixture puts some of the root over the step";
    const auto check = tree_footing_check(t);
    ASSERT_TRUE(check.has_value());
    EXPECT_LT(check->hang, 0.03f);
    EXPECT_GT(check->lowered, 0.5f) << "the base over the step is lowered onto it";
    EXPECT_FLOAT_EQ(tree_footing_check(tree_on_flat_ground(100.5f, 200.5f, 70))->lowered, 0.0f);
}

TEST(TreePose, TheRootCutKeepsClearOfGroundThatDiffersFromTheFoot) {
    // The foot at (100.5, 200.5): grid cell (6, 6) is the trunk's; origin (94, 194).
    PlacedTree t = tree_on_flat_ground(100.5f, 200.5f, 70);
    t.footing[footing_field::kTrunkX] = 100.5f;
    t.footing[footing_field::kTrunkZ] = 200.5f;
    t.footing[footing_field::kClearance] = 0.9f;
    const auto level = footing_obstacles(t.footing);
    ASSERT_TRUE(level.has_value());
    EXPECT_TRUE(level->rects.empty()) << "level ground keeps nothing clear";
    EXPECT_FALSE(level->circle);
    set_footing_nibble(t, 8, 6, 10);  // two higher, east of the trunk
    set_footing_nibble(t, 3, 2, 6);   // two lower
    t.footing[footing_field::kUneven] = 1.0f;
    const auto stepped = footing_obstacles(t.footing);
    ASSERT_TRUE(stepped.has_value());
    ASSERT_EQ(stepped->rects.size(), 2u);
    // Rows first: the lower cell (row 2) comes before the higher one (row 6).
    const std::array<float, 4> lower{97.0f, 196.0f, 98.0f, 197.0f}, higher{101.3f, 199.3f, 103.7f, 201.7f};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(stepped->rects[0][size_t(k)], lower[size_t(k)]) << k;
        EXPECT_FLOAT_EQ(stepped->rects[1][size_t(k)], higher[size_t(k)]) << k;
    }
    EXPECT_TRUE(stepped->circle);
    EXPECT_FLOAT_EQ(stepped->centre[0], 100.5f);
    EXPECT_FLOAT_EQ(stepped->radius, 0.9f);
    // A stump hugs its ground: everything is kept clear.
    const FootingData hugged = hug_footing(t.footing);
    EXPECT_EQ(hugged[footing_field::kHug], 1.0f);
    const auto stump = footing_obstacles(hugged);
    ASSERT_EQ(stump->rects.size(), 1u);
    EXPECT_EQ(stump->rects[0][0], -3.4028235e38f);
    EXPECT_EQ(stump->rects[0][3], 3.4028235e38f);
    EXPECT_TRUE(stump->circle);
    // Without a footing there is nothing, hugged or not.
    t.footing[footing_field::kMark] = 0.0f;
    EXPECT_FALSE(footing_obstacles(t.footing).has_value());
    EXPECT_EQ(hug_footing(t.footing)[footing_field::kHug], 0.0f);
}

TEST(TreePose, SpeciesNamesFollowTheModelTable) {
    constexpr std::string_view names[22] = {"Old oak",
                                            "Young oak",
                                            "Silver birch",
                                            "Twin birch",
                                            "Scots pine",
                                            "Norway spruce",
                                            "Young spruce",
                                            "Silver fir",
                                            "Weeping willow",
                                            "Beech",
                                            "Field maple",
                                            "Dead tree",
                                            "Coconut palm",
                                            "Savanna acacia",
                                            "Rainforest giant",
                                            "Cherry blossom",
                                            "Baobab",
                                            "Red mangrove",
                                            "Snow-laden spruce",
                                            "Snow-covered fir",
                                            "Young snowy spruce",
                                            "Krummholz spruce"};
    for (uint8_t s = 0; s < 22; ++s)
        EXPECT_EQ(tree_species_name(posed_tree(s, 0)), names[s]) << int(s);
    EXPECT_THROW((void)tree_species_name(posed_tree(22, 0)), Panic);
}

}  // namespace
}  // namespace mf::world
