// Leaves and vines broken off standing trees: the ray test against foliage bones, and the record
// of broken-off bones.
#include "world/stream/plants/tree_leaves.h"

#include <gtest/gtest.h>

#include <glm/mat4x4.hpp>

#include "models/shapes.h"
#include "world/gen/trees/tree_pose.h"
#include "world/stream/empty_spot.h"
#include "world/stream/world.h"
#include "world/stream/world_state.h"
#include "world/trees/tree_models.h"
#include "world/trees/tree_size.h"

namespace mf::world {
namespace {

PlacedTree oak(float scale = 1.0f, uint8_t size = 0) {
    PlacedTree t;
    t.cell_x = kX;
    t.cell_z = kZ;
    t.x = kX + 0.5f;
    t.y = 50.0f;
    t.z = kZ + 0.5f;
    t.scale = scale;
    t.species = 0;
    t.size_class = size;
    return t;
}

World world_with(const PlacedTree& t) {
    World w = World::create(5150, ForestGenerator::Models, WorldKind::Biomes, 1, 1);
    state_of(w).trees.standing = {t};
    return w;
}

size_t bone_named(const TreeModel& row, std::string_view name) {
    for (size_t b = 0; b < row.model->bones.size(); ++b)
        if (row.model->bones[b].name == name) return b;
    ADD_FAILURE() << "no bone " << name;
    return 0;
}

// The world centre of a bone's shape box on the tree at rest.
glm::vec3 bone_centre(const PlacedTree& t, uint64_t bone) {
    const TreeModel& row = tree_model(t.species);
    const auto m = tree_instance_pose(t, tree_instance_transform(t));
    const models::ShapeBox& box = models::shape_bounds()[*models::bone_shape_id(*row.model, bone)];
    return glm::vec3(m[bone] * glm::vec4(box.centre[0], box.centre[1], box.centre[2], 1.0f));
}

TEST(TreeLeaves, FoliageBonesByNameAndHeight) {
    const TreeModel& row = tree_model(0);
    const std::vector<uint64_t> tall = leaf_bones_of_tree(oak(1.0f));
    ASSERT_FALSE(tall.empty());
    EXPECT_EQ(tall.front(), bone_named(row, "left_leaf"));
    // The head counts as foliage only on a tree at most 6 m high.
    const uint64_t head = bone_named(row, "head");
    const float h = row.model->height * tree_size_row(0).height;
    EXPECT_EQ(std::ranges::count(leaf_bones_of_tree(oak(6.0f / h * 1.001f)), head), 0);
    EXPECT_EQ(std::ranges::count(leaf_bones_of_tree(oak(6.0f / h * 0.999f)), head), 1);
}

TEST(TreeLeaves, ARayBreaksTheNearestLeafOnceAndThenPassesThrough) {
    const PlacedTree t = oak();
    World w = world_with(t);
    const uint64_t leaf = bone_named(tree_model(0), "left_leaf");
    const glm::vec3 c = bone_centre(t, leaf);
    // From inside the leaf's box: hit at t = 0.
    const auto inside = tree_leaves_ray_hit(w, {c.x, c.y, c.z}, {1.0f, 0.0f, 0.0f}, 5.0f);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->t, 0.0f);
    EXPECT_EQ(inside->key, (TreeKey{kX, kZ}));
    // Beyond the reach: nothing.
    EXPECT_FALSE(tree_leaves_ray_hit(w, {c.x, c.y + 40.0f, c.z}, {0.0f, -1.0f, 0.0f}, 5.0f));

    const auto hit = tree_leaves_ray_hit(w, {c.x, c.y + 20.0f, c.z}, {0.0f, -1.0f, 0.0f}, 30.0f);
    ASSERT_TRUE(hit);
    const auto centre = remove_tree_bone(w, kX, kZ, hit->bone);
    ASSERT_TRUE(centre);
    // Twice: nothing more comes off, and the list keeps one copy.
    EXPECT_FALSE(remove_tree_bone(w, kX, kZ, hit->bone));
    EXPECT_EQ(removed_tree_bones(w, {kX, kZ}).size(), 1u);
    // A key with no standing tree gives nothing.
    EXPECT_FALSE(remove_tree_bone(w, kX + 1, kZ, hit->bone));
    // The same ray now misses that bone.
    const auto again = tree_leaves_ray_hit(w, {c.x, c.y + 20.0f, c.z}, {0.0f, -1.0f, 0.0f}, 30.0f);
    EXPECT_TRUE(!again || again->bone != hit->bone);
}

TEST(TreeLeaves, AVineHiddenByTheVariantIsNeverHit) {
    // Variant 2 (size byte 2) hides the left vine.
    const PlacedTree t = oak(1.0f, 2);
    World w = world_with(t);
    const TreeModel& row = tree_model(0);
    const uint64_t vine = bone_named(row, "left_vine");
    ASSERT_EQ(row.variants[2].present[vine], 0);
    const glm::vec3 c = bone_centre(t, vine);
    const auto hit = tree_leaves_ray_hit(w, {c.x, c.y, c.z}, {1.0f, 0.0f, 0.0f}, 0.01f);
    EXPECT_TRUE(!hit || hit->bone != vine);
}

}  // namespace
}  // namespace mf::world
