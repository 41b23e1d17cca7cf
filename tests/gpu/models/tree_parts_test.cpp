#include "gpu/models/tree_parts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/vec4.hpp>

#include "gpu/frame/frame.h"
#include "models/instances.h"
#include "world/core/block.h"
#include "world/core/srgb.h"
#include "world/gen/trees/tree_footing.h"
#include "world/gen/trees/tree_layout.h"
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
    EXPECT_EQ(parts_of(-100.0f, std::array{0.0f, -0.3f}, {}).size(),
              parts_of(-100.0f, std::nullopt, {}).size());

    const auto broken = parts_of(-20.0f, std::nullopt, {leaf});
    ASSERT_EQ(broken.size(), still.size() - 1);
    for (size_t i = 0; i < broken.size(); ++i)
        EXPECT_EQ(broken[i].model, still[i < leaf ? i : i + 1].model) << i;
}

TEST(TreeStage, FarLevelsCrossFadeAndStumpsStay) {
    // The levels below are those of the default pixel size, whatever an earlier frame stored.
    world::set_tree_pixel_angle(world::kDefaultTreePixelAngle);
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

namespace mf::gpu {
namespace {

const base::json::Value& roots_member(const base::json::Value& o, const char* key) {
    static const base::json::Value none;
    const auto* obj = o.as_object();
    if (!obj) return none;
    const auto it = obj->find(key);
    return it == obj->end() ? none : it->second;
}

uint64_t roots_number(const base::json::Value& v) {
    const auto* u = std::get_if<uint64_t>(&v.data);
    return u ? *u : 0;
}

uint64_t roots_band(const base::json::Value& report, const char* key, size_t i) {
    const auto* a = roots_member(report, key).as_array();
    return a && i < a->size() ? roots_number((*a)[i]) : ~uint64_t{0};
}

TEST(TreeBands, CountedTreesFallInNearMidAndFarByDetail) {
    // The old oak of size class 6 at scale 1: crown 9.141, height 13, so a tree counts out to
    // 9.141 + reach + 6.5 from the point.
    const glm::vec3 eye{0.0f, 30.0f, 0.0f};
    struct Case {
        float detail;
        float reach;
        std::vector<float> distances;  // along +x at the eye's height
        TreeBandCounts counts;
    };
    const Case cases[] = {
        // Normal: near below 49.4, mid below 131.2; the reach 200 counts all four.
        {1.6f, 200.0f, {40.0f, 49.5f, 100.0f, 140.0f}, {1, 2, 1}},
        // Low: near 38, mid 82; a reach below the near radius is raised to it, so 38 + 15.64 is the
        // last distance counted.
        {1.0f, 10.0f, {37.9f, 38.1f, 53.6f, 53.7f}, {1, 2, 0}},
        // Max: near 114, mid 410.
        {5.0f, 500.0f, {113.0f, 115.0f, 409.0f, 411.0f}, {1, 2, 1}},
    };
    for (const Case& c : cases) {
        std::vector<world::PlacedTree> trees;
        for (float d : c.distances) {
            world::PlacedTree t = tree_at(d, 0.0f);
            t.y = eye.y;
            trees.push_back(t);
        }
        EXPECT_EQ(count_trees_by_band(trees, eye, c.reach, c.detail), c.counts) << c.detail;
    }
    // The full distance counts: a tree straight below the point by 60 m is mid at Low.
    world::PlacedTree below = tree_at(0.0f, 0.0f);
    below.y = eye.y - 60.0f;
    const world::PlacedTree one[] = {below};
    EXPECT_EQ(count_trees_by_band(one, eye, 300.0f, 1.0f), (TreeBandCounts{0, 1, 0}));
}

TEST(TreeRoots, FarTreesFallInBandsByDetail) {
    // One oak 100 m away; the viewer stands at its foot's level.
    const world::PlacedTree oak[] = {tree_at(100.0f, 0.0f)};
    const world::TreeModel& row = world::tree_model(0);
    const uint8_t v = world::tree_variant(oak[0].size_class);
    const uint64_t whole = world::tree_shape_cost(uint16_t(row.shape_base + 2 * v)) / 3;
    const uint64_t coarse = world::tree_shape_cost(uint16_t(row.shape_base + 2 * v + 1)) / 3;
    ASSERT_NE(whole, coarse);
    struct Case {
        float detail;
        int band;  // −1: not counted (drawn as a near model)
        uint64_t far_triangles;
    };
    // Low: N 38, M 82, so band 1 and the coarse form; High: N 60.8, M 180.4, band 0 and the whole
    // form; Max: N 114, so the tree is near.
    const Case cases[] = {{1.0f, 1, coarse}, {2.2f, 0, whole}, {5.0f, -1, 0}};
    for (const Case& c : cases) {
        const base::json::Value r = tree_roots_report(oak, {0.0f, 0.0f, 0.0f}, 300.0f, c.detail);
        for (size_t b = 0; b < 4; ++b) {
            const bool here = int(b) == c.band;
            EXPECT_EQ(roots_band(r, "trees", b), here ? 1u : 0u) << c.detail << " band " << b;
            EXPECT_EQ(roots_band(r, "level0_triangles", b), here ? whole : 0u) << c.detail;
            EXPECT_EQ(roots_band(r, "v0111_triangles", b), here ? c.far_triangles : 0u) << c.detail;
            EXPECT_EQ(roots_band(r, "on_level_ground", b), 0u) << "no footing record";
            EXPECT_EQ(roots_band(r, "level0_in_pieces_triangles", b) > 0, here) << c.detail;
        }
        EXPECT_EQ(roots_number(roots_member(r, "root_grid_triangles")) > 0, c.band >= 0) << c.detail;
    }
    const base::json::Value high = tree_roots_report(oak, {0.0f, 0.0f, 0.0f}, 300.0f, 2.2f);
    const auto* bands = roots_member(high, "bands_m").as_array();
    ASSERT_TRUE(bands && bands->size() == 4);
    const auto* first = (*bands)[0].as_array();
    ASSERT_TRUE(first && first->size() == 2);
    EXPECT_NEAR(*std::get_if<double>(&(*first)[0].data), 60.8, 1e-4);
    EXPECT_NEAR(*std::get_if<double>(&(*first)[1].data), 180.4, 1e-4);
    // Every key of the report is there.
    for (const char* key :
         {"bands_m", "trees", "level0_triangles", "v0111_triangles", "on_level_ground",
          "level0_in_pieces_triangles", "root_grid_triangles", "plain_shift", "core_triangles"})
        EXPECT_FALSE(roots_member(high, key).is_null()) << key;
    for (const char* key : {"by_face", "by_2_sectors", "by_4_sectors", "by_8_sectors", "whole_tree"})
        EXPECT_FALSE(roots_member(roots_member(high, "plain_shift"), key).is_null()) << key;
}

// A footing record of the tree whose 13 × 13 grid is centred on its trunk, every cell at
// nibble `rest` but for `cells` (at `nibble`).
world::FootingData footing_with(const world::PlacedTree& t, uint32_t rest,
                                std::vector<std::array<int32_t, 2>> cells, uint32_t nibble) {
    namespace ff = world::footing_field;
    world::FootingData f{};
    f[ff::kOriginX] = std::floor(t.x) - 6.0f;
    f[ff::kOriginZ] = std::floor(t.z) - 6.0f;
    f[ff::kTrunkX] = t.x;
    f[ff::kTrunkZ] = t.z;
    f[ff::kMark] = world::kFootingMark;
    for (int32_t k = 0; k < 169; ++k) {
        uint32_t n = rest;
        for (const auto& [i, j] : cells)
            if (j * 13 + i == k) n = nibble;
        f[size_t(k / 5)] = float(uint32_t(f[size_t(k / 5)]) | (n << (4 * (k % 5))));
    }
    return f;
}

TEST(TreeRoots, HeldRootPiecesKeepTheirSectorsFromTheCut) {
    world::PlacedTree t = tree_at(100.5f, 0.5f);
    const base::json::Value loose = tree_roots_report(std::span(&t, 1), {0.0f, 0.0f, 0.0f}, 300.0f, 1.0f);
    const base::json::Value& ls = roots_member(loose, "plain_shift");
    const uint64_t all = roots_number(roots_member(loose, "root_grid_triangles"));
    const models::RootSectors& sectors = world::tree_root_sectors(0, world::tree_variant(t.size_class));
    ASSERT_GT(sectors[1].size(), 0u);
    EXPECT_EQ(all, 2 * (sectors[0].size() + sectors[1].size() + sectors[2].size() + sectors[3].size() +
                        sectors[4].size()));
    EXPECT_EQ(roots_number(roots_member(loose, "core_triangles")), 2 * sectors[0].size());
    // Without a footing every piece lets go.
    for (const char* key : {"by_face", "by_2_sectors", "by_4_sectors", "by_8_sectors", "whole_tree"})
        EXPECT_EQ(roots_number(roots_member(ls, key)), all) << key;

    // Ground one block lower than the foot's under the farthest footprint of one quarter holds
    // that piece (the rest of the ground is level with the foot).
    const models::RootFootprint* far = &sectors[1][0];
    auto reach = [](const models::RootFootprint& f) { return std::hypot(f[0] + f[4], f[1] + f[5]); };
    for (const models::RootFootprint& f : sectors[1])
        if (reach(f) > reach(*far)) far = &f;
    const glm::vec4 at =
        world::tree_instance_transform({t.x, t.y, t.z}, t.yaw, world::tree_scale(t.scale, t.size_class)) *
        glm::vec4(0.25f * ((*far)[0] + (*far)[2] + (*far)[4] + (*far)[6]), 0.0f,
                  0.25f * ((*far)[1] + (*far)[3] + (*far)[5] + (*far)[7]), 1.0f);
    const int32_t i = int32_t(std::floor(at.x)) - int32_t(std::floor(t.x)) + 6;
    const int32_t j = int32_t(std::floor(at.z)) - int32_t(std::floor(t.z)) + 6;
    ASSERT_TRUE(i >= 0 && i < 13 && j >= 0 && j < 13);
    t.footing = footing_with(t, 8, {{i, j}}, 7);
    const base::json::Value held = tree_roots_report(std::span(&t, 1), {0.0f, 0.0f, 0.0f}, 300.0f, 1.0f);
    const base::json::Value& hs = roots_member(held, "plain_shift");
    const uint64_t face = roots_number(roots_member(hs, "by_face")),
                   s2 = roots_number(roots_member(hs, "by_2_sectors")),
                   s4 = roots_number(roots_member(hs, "by_4_sectors")),
                   s8 = roots_number(roots_member(hs, "by_8_sectors"));
    EXPECT_EQ(roots_number(roots_member(held, "root_grid_triangles")), all);
    EXPECT_LT(face, all);
    EXPECT_LE(s8, face);
    EXPECT_LE(s4, s8);
    EXPECT_LE(s2, s4);
    EXPECT_LT(s2, face) << "a held piece keeps its whole half";
    EXPECT_GT(s2, 0u) << "the other half still lets go";
    EXPECT_EQ(roots_number(roots_member(hs, "whole_tree")), 0u);
    // Not on level ground when most of the grid lies below the tree.
    t.footing = footing_with(t, 0, {{i, j}}, 8);
    const base::json::Value low = tree_roots_report(std::span(&t, 1), {0.0f, 0.0f, 0.0f}, 300.0f, 1.0f);
    EXPECT_EQ(roots_band(low, "on_level_ground", 1), 0u);
}

// A block cube is drawn in its block's map colour, turned to linear light: block tiles have no
// model page, so a cube tinted white would show white whatever its block.
TEST(BlockCubes, ABlockCubeTakesItsBlocksColour) {
    struct Case {
        world::Block block;
        std::array<float, 3> linear;  // of the map colour's bytes
    };
    const auto& lin = world::srgb_to_linear();
    const auto of = [&](world::Block b) {
        const uint32_t c = world::block_color(b);
        return std::array<float, 3>{lin[c & 0xFFu], lin[(c >> 8) & 0xFFu], lin[(c >> 16) & 0xFFu]};
    };
    const Case cases[] = {{world::Block::Log, of(world::Block::Log)},
                          {world::Block::Birch, of(world::Block::Birch)},
                          {world::Block::Leaves, of(world::Block::Leaves)},
                          {world::Block::Stone, of(world::Block::Stone)}};
    const glm::mat4 frame =
        glm::scale(glm::translate(glm::mat4(1.0f), {3.0f, 10.0f, -2.0f}), glm::vec3(0.25f));
    for (const Case& c : cases) {
        const models::PosedPart p = models::block_cube_part(frame, c.block);
        EXPECT_EQ(p.model, frame);
        EXPECT_EQ(p.shape, 0u);
        EXPECT_EQ(p.packed_material, world::block_face_tile(c.block, 1, 1));
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(p.tint[k], c.linear[k]) << int(c.block) << " " << k;
        EXPECT_EQ(p.tint.w, 1.0f);
    }
    // A log is bark brown: red above green above blue, none of them near white.
    const glm::vec4 log = models::block_cube_part(frame, world::Block::Log).tint;
    EXPECT_GT(log.r, log.g);
    EXPECT_GT(log.g, log.b);
    EXPECT_LT(log.r, 0.5f);
}

}  // namespace
}  // namespace mf::gpu
