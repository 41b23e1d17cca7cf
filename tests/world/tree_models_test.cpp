#include "world/trees/tree_models.h"

#include <gtest/gtest.h>

#include <cmath>

#include "models/shapes.h"
#include "world/trees/tree_size.h"
#include "world/trees/tree_species.h"

namespace mf::world {
namespace {

TEST(TreeModelTable, RowsJoinSpeciesModelsAndPhysics) {
    const auto& table = tree_models();
    ASSERT_EQ(table.size(), 22u);
    // Shape-id runs of the last species, and the clamps of the physics values.
    EXPECT_EQ(table[21].shape_base, 3555);
    EXPECT_EQ(table[21].detail_base, 3813);
    EXPECT_EQ(table[21].extra_base, 4518);
    struct Clamp {
        uint8_t species;
        float trunk_half, trunk_height;
    } clamps[] = {
        {21, 0.15f, 1.2f},   // krummholz: 0.65 is raised to 1.2
        {4, 0.75f, 6.0f},    // pine: 9.6 is lowered to 6.0
        {16, 1.5f, 6.0f},    // baobab: trunk half 2.25 is lowered to 1.5
        {20, 0.146f, 3.3f},  // young snowy spruce keeps 0.146
    };
    for (const Clamp& c : clamps) {
        EXPECT_FLOAT_EQ(table[c.species].trunk_half, c.trunk_half) << int(c.species);
        EXPECT_FLOAT_EQ(table[c.species].trunk_height, c.trunk_height) << int(c.species);
    }
    for (size_t s = 0; s < table.size(); ++s) {
        const TreeModel& row = table[s];
        EXPECT_EQ(row.model->id, tree_species()[s].id);
        EXPECT_EQ(row.display_name, tree_species()[s].display_name);
        EXPECT_EQ(row.root_has_shape, 1u);
        EXPECT_EQ(row.model->bones[row.root_bone].name, "root");
        EXPECT_NE(row.wind_clip, nullptr);
        EXPECT_NE(row.gust_clip, nullptr);
        // Placement rejects trees wider than 6.2 blocks; the trunk base is measured.
        EXPECT_GT(row.model_radius, row.trunk_half) << row.model->id;
        EXPECT_LE(row.model_radius, 6.2f) << row.model->id;
        EXPECT_FALSE(row.trunk_profile.empty()) << row.model->id;
        EXPECT_EQ(row.variants[2].present.size(), row.model->bones.size());
    }
    EXPECT_EQ(tree_model_name("tree-fir-snow"), "tree-fir-snow");  // both lists hold it
    EXPECT_EQ(tree_model_name("tree-unknown"), "tree-unknown");
}

TEST(TreeModelTable, TrunkProfileWithoutARootShape) {
    const TrunkProfile p = tree_trunk_profile(*tree_model(0).model, 0, 0);
    EXPECT_TRUE(p.entries.empty());
    EXPECT_FLOAT_EQ(p.model_radius, 1.0f);
    EXPECT_FLOAT_EQ(p.model_height, 0.4f);
}

TEST(TreeModelTable, RestMatricesFollowTheInstanceTransform) {
    // Yaw 0 and unit scales give a diagonal transform: the root bone sits at the tree's foot.
    const glm::mat4 t = tree_instance_transform({3.0f, 4.0f, 5.0f}, 0.0f, {1.0f, 1.0f});
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            EXPECT_FLOAT_EQ(t[c][r], c == r ? 1.0f : 0.0f);
    const TreeModel& oak = tree_model(0);
    const auto m = tree_rest_matrices(oak, 0, t);
    EXPECT_FLOAT_EQ(m[oak.root_bone][3].x, 3.0f);
    EXPECT_FLOAT_EQ(m[oak.root_bone][3].z, 5.0f);
    // Variant 1 (size byte 1) turns the body about z: its matrix differs from variant 0's.
    const auto v1 = tree_rest_matrices(oak, 1, t);
    size_t body = 0;
    while (oak.model->bones[body].name != "body")
        ++body;
    EXPECT_NE(v1[body][0].y, m[body][0].y);
}

}  // namespace
}  // namespace mf::world
