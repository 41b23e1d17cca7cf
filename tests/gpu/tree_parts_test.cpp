#include "gpu/tree_parts.h"

#include <gtest/gtest.h>

#include "gpu/frame.h"
#include "world/gen/tree_layout.h"
#include "world/trees/tree_lod.h"
#include "world/trees/tree_models.h"
#include "world/trees/tree_size.h"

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
    // Far away the tree is drawn from its baked shapes, placed by its instance transform.
    for (const float time : {0.3f, 1.3f}) {
        TreeFrame g = f;
        g.time = time;
        std::vector<models::PosedPart> parts;
        const world::PlacedTree one[] = {tree_at(0, -100, 0, 0)};
        update_tree_models(one, lod, g, parts);
        ASSERT_FALSE(parts.empty());
        for (const models::PosedPart& p : parts) {
            EXPECT_GE(p.shape, oak.shape_base);
            EXPECT_LT(p.shape, oak.extra_base + 33);
            EXPECT_EQ(p.model, world::tree_instance_transform({0.0f, 0.0f, -100.0f}, 0.0f,
                                                              world::tree_scale(1.0f, 0)));
        }
    }
    // Variant 2 (size byte 2) hides the left vine: one part fewer.
    std::vector<models::PosedPart> v0, v2;
    const world::PlacedTree a[] = {tree_at(0, -20, 0, 0)}, b[] = {tree_at(0, -20, 0, 2)};
    update_tree_models(a, lod, f, v0);
    update_tree_models(b, lod, f, v2);
    EXPECT_EQ(v0.size(), 10u);
    EXPECT_EQ(v2.size(), 9u);
    EXPECT_EQ(v0.front().packed_material, oak.model->material);
}

// The struck tree shakes and tilts; the others and its root stay.
TEST(TreeStage, TheStruckTreeShakesAndTiltsAboutItsFoot) {
    const TreeFrame f = frame_towards_minus_z();
    world::TreeLodState lod;
    const world::TreeModel& oak = world::tree_model(0);
    world::PlacedTree t = tree_at(0, -20, 0, 0);
    t.y = 3.0f;
    auto parts_of = [&](std::optional<TreeShake> shake) {
        TreeFrame g = f;
        g.time = 2.0f;
        g.shake = shake;
        std::vector<models::PosedPart> parts;
        const world::PlacedTree one[] = {t};
        update_tree_models(one, lod, g, parts);
        return parts;
    };
    const auto still = parts_of(std::nullopt);
    // A strike on another tree changes nothing.
    const auto other = parts_of(TreeShake{5, 5, {1, 0, 0}, 0.3f, 0.8f});
    for (size_t b = 0; b < still.size(); ++b)
        EXPECT_EQ(still[b].model, other[b].model);
    // Tilted without shaking: every bone but the root turns about the pivot 0.45 above the foot.
    const auto tilted = parts_of(TreeShake{t.cell_x, t.cell_z, {1, 0, 0}, 0.3f, 0.0f});
    ASSERT_EQ(tilted.size(), still.size());
    const glm::vec3 pivot{0.0f, 3.0f + 0.45f, -20.0f};
    for (size_t b = 0; b < still.size(); ++b) {
        if (b == oak.root_bone) {
            EXPECT_EQ(tilted[b].model, still[b].model);
            continue;
        }
        const glm::vec3 a = glm::vec3(still[b].model[3]) - pivot;
        const glm::vec3 c = glm::vec3(tilted[b].model[3]) - pivot;
        EXPECT_NEAR(glm::length(a), glm::length(c), 1e-3f) << b;
        EXPECT_NEAR(c.y, a.y * std::cos(0.3f) - a.z * std::sin(0.3f), 1e-3f) << b;
    }
    // Shaking blends in the gust clip: the crown moves although the wind is still.
    const auto shaken = parts_of(TreeShake{t.cell_x, t.cell_z, {1, 0, 0}, 0.0f, 0.8f});
    size_t head = 0;
    while (oak.model->bones[head].name != "head")
        ++head;
    EXPECT_NE(shaken[head].model, still[head].model);
}

// A bent crown leans its tree's leaves about the axis across the push; only the bent tree, and
// only near ones. Broken-off bones are left out of the near drawing.
TEST(TreeStage, BentCrownsLeanAndBrokenBonesAreNotDrawn) {
    const TreeFrame f = frame_towards_minus_z();
    world::TreeLodState lod;
    const world::TreeModel& oak = world::tree_model(0);
    size_t leaf = 0;
    while (oak.model->bones[leaf].name != "left_leaf")
        ++leaf;
    const world::PlacedTree t = tree_at(0, -20, 0, 0);
    auto parts_of = [&](float z, std::optional<std::array<float, 2>> push, std::vector<uint64_t> removed) {
        TreeFrame g = f;
        g.time = 2.0f;
        g.bend = [&](int32_t x, int32_t kz) -> std::optional<std::array<float, 2>> {
            if (x == t.cell_x && kz == t.cell_z) return push;
            return std::nullopt;
        };
        g.removed_bones = [&](int32_t x, int32_t kz) -> std::span<const uint64_t> {
            if (x == t.cell_x && kz == t.cell_z) return removed;
            return {};
        };
        world::PlacedTree one[] = {t};
        one[0].z = z;
        std::vector<models::PosedPart> parts;
        update_tree_models(one, lod, g, parts);
        return parts;
    };
    const auto still = parts_of(-20.0f, std::nullopt, {});
    const auto bent = parts_of(-20.0f, std::array{0.0f, -0.3f}, {});
    ASSERT_EQ(bent.size(), still.size());
    // The leaf swings (by how much is the brush's own rule); the root stays put.
    EXPECT_NE(still[leaf].model, bent[leaf].model);
    EXPECT_EQ(still[oak.root_bone].model, bent[oak.root_bone].model);
    // A push below the threshold changes nothing.
    const auto faint = parts_of(-20.0f, std::array{0.00005f, 0.0f}, {});
    for (size_t i = 0; i < still.size(); ++i)
        EXPECT_EQ(faint[i].model, still[i].model) << i;
    // Far trees are baked shapes and ignore the push.
    EXPECT_EQ(parts_of(-100.0f, std::array{0.0f, -0.3f}, {}).size(), parts_of(-100.0f, std::nullopt, {}).size());

    const auto broken = parts_of(-20.0f, std::nullopt, {leaf});
    ASSERT_EQ(broken.size(), still.size() - 1);
    for (size_t i = 0; i < broken.size(); ++i)
        EXPECT_EQ(broken[i].model, still[i < leaf ? i : i + 1].model) << i;
}

TEST(TreeStage, FarLevelsCrossFadeAndStumpsStay) {
    TreeFrame f = frame_towards_minus_z();
    world::TreeLodState lod;
    const world::TreeModel& oak = world::tree_model(0);
    // One tree (one key) seen far off, then close: its level changes with a cross-fade, the new
    // level's shapes fading in and the old one's fading out.
    f.reach = 1000.0f;
    world::PlacedTree t = tree_at(0, -700, 0, 0);
    const std::vector<uint16_t> full = far_tree_shapes(t, tree_cut_mask(t), false);
    const std::vector<uint16_t> coarse = world::tree_lod_shapes(3, full, oak, 0);
    ASSERT_NE(coarse, full);
    std::vector<models::PosedPart> first, second;
    const world::PlacedTree far_one[] = {t};
    update_tree_models(far_one, lod, f, first);
    ASSERT_EQ(first.size(), coarse.size());
    EXPECT_EQ(first[0].shape, coarse[0]);
    EXPECT_FLOAT_EQ(first[0].tint.w, 1.0f);
    t.z = -60.0f;
    const world::PlacedTree close_one[] = {t};
    f.time = 0.1f;
    update_tree_models(close_one, lod, f, second);
    size_t in = 0, out = 0;
    for (const models::PosedPart& p : second) {
        if (p.tint.w > 1.5f && p.tint.w < 3.0f) ++in;
        if (p.tint.w < -1.5f && p.tint.w > -3.0f) ++out;
        EXPECT_EQ(p.packed_material, oak.model->material);
    }
    EXPECT_EQ(in, full.size()) << "the whole tree fading in";
    EXPECT_EQ(out, coarse.size()) << "the coarse level fading out";
    EXPECT_EQ(in + out, second.size());

    // A felled tree leaves its root bone within 60 m at Low detail.
    const world::PlacedTree felled[] = {tree_at(0, -30, 0, 0), tree_at(0, -70, 0, 0)};
    TreeFrame g = frame_towards_minus_z();
    g.felled = felled;
    std::vector<models::PosedPart> stumps;
    const TreeStageCounts n = update_tree_models({}, lod, g, stumps);
    EXPECT_EQ(n.stumps, 1u);
    ASSERT_EQ(stumps.size(), 1u);
    EXPECT_EQ(stumps[0].shape, *models::bone_shape_id(*oak.model, oak.root_bone));
}

}  // namespace
}  // namespace mf::gpu
