#include "world/gen/trees/tree_brush.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "base/num.h"
#include "world/trees/tree_size.h"
#include "world/trees/tree_species.h"

namespace mf::world {
namespace {

// A model with a trunk, a body and the four swinging bones, in a shuffled order.
models::Model brushed_model(bool leaves = true) {
    models::Model m;
    m.id = "tree-test";
    for (const char* name : {"root", "left_vine", "body", "right_leaf", "left_leaf", "right_vine"})
        if (leaves || std::string_view(name) == "root" || std::string_view(name) == "body")
            m.bones.push_back({name, -1, {}, {}, std::nullopt});
    return m;
}

PlacedTree tree_of_height(float blocks, float yaw = 0.0f) {
    PlacedTree t;
    t.species = 2;
    t.size_class = 3;
    t.yaw = yaw;
    t.scale = blocks / (tree_dimensions(t.species).height * tree_size_row(t.size_class).height);
    return t;
}

// The angle a bone has been turned by and its axis.
std::pair<float, glm::vec3> turn_of(const models::Pose& pose, const models::Model& m, std::string_view name) {
    for (size_t i = 0; i < m.bones.size(); ++i) {
        if (m.bones[i].name != name) continue;
        const glm::quat q = pose.bones[i].aim;
        const float angle = 2.0f * std::acos(std::clamp(q.w, -1.0f, 1.0f));
        const float s = std::sqrt(std::max(1.0f - q.w * q.w, 0.0f));
        return {angle, s > 1e-6f ? glm::vec3(q.x, q.y, q.z) / s : glm::vec3(0.0f)};
    }
    ADD_FAILURE() << "no bone " << name;
    return {};
}

TEST(TreeBrush, TheBodyLeansByHeightAndTheLeavesSwingByThePush) {
    const models::Model m = brushed_model();
    const float g = 0.2f;
    const struct {
        float height;
        float body;
    } rows[] = {{3.0f, 0.45f * g}, {4.0f, 0.45f * g}, {6.5f, 0.225f * g}, {9.0f, 0.0f}, {14.0f, 0.0f}};
    for (const auto& r : rows) {
        models::Pose pose;
        pose.bones.resize(m.bones.size());
        brush_tree_pose({g, 0.0f}, tree_of_height(r.height), m, pose);
        EXPECT_NEAR(turn_of(pose, m, "body").first, r.body, 1e-4f) << r.height;
        for (const char* leaf : {"left_leaf", "right_leaf", "left_vine", "right_vine"})
            EXPECT_NEAR(turn_of(pose, m, leaf).first, g, 1e-4f) << r.height << " " << leaf;
        EXPECT_NEAR(turn_of(pose, m, "root").first, 0.0f, 1e-6f);
    }
}

TEST(TreeBrush, TheAxisLiesAcrossThePushInTheTreesOwnFrame) {
    const models::Model m = brushed_model();
    const struct {
        float yaw;
        std::array<float, 2> push;
        glm::vec3 axis;
    } rows[] = {
        {0.0f, {0.1f, 0.0f}, {0.0f, 0.0f, -1.0f}},  // a push along +x leans the tree about -z
        {0.0f, {0.0f, 0.1f}, {1.0f, 0.0f, 0.0f}},
        {base::kHalfPi, {0.1f, 0.0f}, {1.0f, 0.0f, 0.0f}},  // +x is the tree's +z
    };
    for (const auto& r : rows) {
        models::Pose pose;
        pose.bones.resize(m.bones.size());
        brush_tree_pose(r.push, tree_of_height(3.0f, r.yaw), m, pose);
        const glm::vec3 axis = turn_of(pose, m, "body").second;
        EXPECT_NEAR(axis.x, r.axis.x, 1e-4f) << r.yaw;
        EXPECT_NEAR(axis.y, r.axis.y, 1e-4f) << r.yaw;
        EXPECT_NEAR(axis.z, r.axis.z, 1e-4f) << r.yaw;
    }
}

TEST(TreeBrush, ATinyPushChangesNothingAndABareModelOnlyLeans) {
    const models::Model m = brushed_model();
    models::Pose pose;
    pose.bones.resize(m.bones.size());
    brush_tree_pose({0.00005f, 0.0f}, tree_of_height(3.0f), m, pose);
    for (const models::BonePose& b : pose.bones)
        EXPECT_EQ(b.aim, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));

    const models::Model bare = brushed_model(false);
    models::Pose p2;
    p2.bones.resize(bare.bones.size());
    brush_tree_pose({0.3f, 0.0f}, tree_of_height(3.0f), bare, p2);
    EXPECT_NEAR(turn_of(p2, bare, "body").first, 0.45f * 0.3f, 1e-4f);
    EXPECT_EQ(p2.bones[0].aim, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

}  // namespace
}  // namespace mf::world
