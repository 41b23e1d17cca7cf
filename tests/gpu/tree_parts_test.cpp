#include "gpu/tree_parts.h"

#include <gtest/gtest.h>

#include "gpu/frame.h"
#include "world/gen/tree_layout.h"
#include "world/trees/tree_lod.h"
#include "world/trees/tree_models.h"

namespace mf::gpu {
namespace {

world::PlacedTree tree_at(float x, float z, uint8_t model = 0, uint8_t size = 6) {
    world::PlacedTree t;
    t.cell_x = int32_t(x);
    t.cell_z = int32_t(z);
    t.x = x;
    t.z = z;
    t.species = model;
    t.size_class = size;
    return t;
}

// A camera at the origin, 2 m up, looking towards −z.
TreeFrame frame_towards_minus_z() {
    TreeFrame f;
    f.viewer = {0.0f, 2.0f, 0.0f};
    f.view_projection = camera_projection(1.2f, 1280, 720) * camera_view(f.viewer, {0.0f, 2.0f, -1.0f});
    f.reach = 300.0f;
    return f;
}

TEST(TreeStage, CullsByViewReachAndPixelSize) {
    const TreeFrame f = frame_towards_minus_z();
    world::TreeLodState lod;
    struct Case {
        world::PlacedTree tree;
        bool drawn;
        const char* what;
    } cases[] = {
        {tree_at(0, -20), true, "ahead"},
        {tree_at(0, 30), false, "behind"},
        {tree_at(60, -5), false, "far to the side"},
        {tree_at(0, -1000), false, "beyond the reach"},
    };
    for (const Case& c : cases) {
        std::vector<models::PosedPart> parts;
        const world::PlacedTree one[] = {c.tree};
        const TreeStageCounts n = update_tree_models(one, lod, f, parts);
        EXPECT_EQ(!parts.empty(), c.drawn) << c.what;
        EXPECT_EQ(n.parts, parts.size());
    }
    // A tree smaller than a pixel is dropped: a coarse pixel of 1 m per metre of distance.
    TreeFrame coarse = f;
    coarse.pixel_angle = 1.0f;
    std::vector<models::PosedPart> parts;
    const world::PlacedTree small[] = {tree_at(0, -200, 21, 0)};
    EXPECT_EQ(update_tree_models(small, lod, coarse, parts).below_a_pixel, 1u);
    EXPECT_TRUE(parts.empty());
}

TEST(TreeStage, NearTreesSwayFarTreesStandAtRest) {
    const TreeFrame f = frame_towards_minus_z();
    world::TreeLodState lod;
    const world::TreeModel& oak = world::tree_model(0);
    // Near radius 38 m at Low detail: 37.9 m is near, 38 m is far.
    EXPECT_FLOAT_EQ(tree_near_radius(1.0f), 38.0f);
    EXPECT_FLOAT_EQ(tree_near_radius(2.0f), 57.0f);
    for (const float d : {37.9f, 38.0f}) {
        std::vector<models::PosedPart> parts;
        const world::PlacedTree one[] = {tree_at(0, -d)};
        const TreeStageCounts n = update_tree_models(one, lod, f, parts);
        EXPECT_EQ(n.near, d < 38.0f ? 1u : 0u) << d;
        EXPECT_EQ(n.far, d < 38.0f ? 0u : 1u) << d;
    }
    // The same tree at two times: its crown moves near, and stays at rest far away.
    auto head_at = [&](float z, float time) {
        TreeFrame g = f;
        g.time = time;
        std::vector<models::PosedPart> parts;
        const world::PlacedTree one[] = {tree_at(0, z, 0, 0)};
        update_tree_models(one, lod, g, parts);
        size_t head = 0;
        while (oak.model->bones[head].name != "head")
            ++head;
        return parts.at(head).model;
    };
    EXPECT_NE(head_at(-20, 0.3f), head_at(-20, 1.3f));
    EXPECT_EQ(head_at(-100, 0.3f), head_at(-100, 1.3f));
    // Variant 2 (size byte 2) hides the left vine: one part fewer.
    std::vector<models::PosedPart> v0, v2;
    const world::PlacedTree a[] = {tree_at(0, -20, 0, 0)}, b[] = {tree_at(0, -20, 0, 2)};
    update_tree_models(a, lod, f, v0);
    update_tree_models(b, lod, f, v2);
    EXPECT_EQ(v0.size(), 10u);
    EXPECT_EQ(v2.size(), 9u);
    EXPECT_EQ(v0.front().packed_material, oak.model->material);
}

}  // namespace
}  // namespace mf::gpu
