#include "world/trees/tree_models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <set>

#include "models/shapes.h"
#include "models/trees/tree_bake.h"
#include "world/gen/trees/tree_layout.h"
#include "world/gen/trees/tree_pose.h"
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

// What placement, the queries and felling read of a species is its model table row: the trunk as
// clamped there, the root spread and height measured from the model, the model's full height.
TEST(TreeModelTable, SpeciesMeasuresAreTheRowsOfTheTable) {
    for (uint8_t s = 0; s < kTreeSpeciesCount; ++s) {
        const TreeModel& row = tree_model(s);
        const TreeDimensions& d = tree_dimensions(s);
        EXPECT_EQ(d.trunk_half, row.trunk_half) << int(s);
        EXPECT_EQ(d.trunk_height, row.trunk_height) << int(s);
        EXPECT_EQ(d.model_radius, row.model_radius) << int(s);
        EXPECT_EQ(d.model_height, row.model_height) << int(s);
        EXPECT_EQ(d.height, row.model->height) << int(s);
        EXPECT_EQ(d.leaf_top, row.leaf_top) << int(s);
    }
    // The baobab's trunk of 2.25 is held at 1.5; the old oak's bare trunk of 7.8 at 6; the dead tree
    // has no leaves but stands its model's height.
    EXPECT_EQ(tree_dimensions(16).trunk_half, 1.5f);
    EXPECT_EQ(tree_dimensions(0).trunk_height, 6.0f);
    EXPECT_EQ(tree_dimensions(11).leaf_top, 0.0f);
    EXPECT_GT(tree_dimensions(11).height, 5.0f);
    // The measured root is far lower than the tree.
    EXPECT_LT(tree_dimensions(0).model_height, 0.1f * tree_dimensions(0).height);
}

TEST(TreeModelTable, TrunkProfileWithoutARootShape) {
    const TrunkProfile p = tree_trunk_profile(*tree_model(0).model, 0, 0);
    EXPECT_TRUE(p.entries.empty());
    EXPECT_FLOAT_EQ(p.model_radius, 1.0f);
    EXPECT_FLOAT_EQ(p.model_height, 0.4f);
}

// The trunk profile of every row from its posed root shape: the height counts from 0.05 below
// the ground at most (every shipped root reaches 0.1 below it), and the profile keeps the root's
// vertices no higher than 0.02 above the ground, in their own coordinates.
TEST(TreeModelTable, TrunkProfileMeasuresTheRootFromJustBelowTheGround) {
    for (const TreeModel& row : tree_models()) {
        const models::Model& m = *row.model;
        const auto world = models::pose_world_matrices(m, models::rest_pose(m), glm::mat4(1.0f));
        const auto id = models::bone_shape_id(m, row.root_bone);
        ASSERT_TRUE(id.has_value()) << m.id;
        const models::OrganicShape& root = models::shape_atlas().shapes[*id - 1];
        float lo = 1e30f, hi = -1e30f;
        std::vector<std::array<float, 3>> low;
        for (const models::ShapeVertex& v : root.vertices) {
            const glm::vec4 p =
                world[row.root_bone] * glm::vec4(v.position[0], v.position[1], v.position[2], 1.0f);
            lo = std::min(lo, p.y);
            hi = std::max(hi, p.y);
            if (p.y <= 0.02f) low.push_back({v.position[0], v.position[1], v.position[2]});
        }
        ASSERT_LT(lo, -0.05f) << m.id;
        EXPECT_FLOAT_EQ(row.model_height, hi + 0.05f) << m.id;
        ASSERT_EQ(row.trunk_profile.size(), low.size()) << m.id;
        for (size_t i = 0; i < low.size(); ++i) {
            EXPECT_EQ(row.trunk_profile[i].bone, row.root_bone);
            EXPECT_EQ(row.trunk_profile[i].x, low[i][0]) << m.id << " " << i;
            EXPECT_EQ(row.trunk_profile[i].y, low[i][1]) << m.id << " " << i;
            EXPECT_EQ(row.trunk_profile[i].z, low[i][2]) << m.id << " " << i;
        }
    }
}

// The lookups over the baked shapes of the atlas: which ids have stand-ins, and which stand-in a
// detail factor allows.
TEST(TreeModelTable, VariantSummariesSampleEveryRootQuad) {
    const auto& rows = tree_models();
    const auto& summaries = variant_summaries();
    ASSERT_EQ(summaries.size(), rows.size());
    size_t shaped = 0;
    for (size_t s = 0; s < rows.size(); ++s) {
        const TreeModel& row = rows[s];
        const auto id = row.root_has_shape ? models::bone_shape_id(*row.model, row.root_bone) : std::nullopt;
        const auto root = id ? models::untessellated_root(*id) : std::nullopt;
        for (uint8_t v = 0; v < 3; ++v) {
            const auto& samples = summaries[s][v];
            if (!root) {
                EXPECT_TRUE(samples.empty()) << row.model->id;
                continue;
            }
            ASSERT_EQ(samples.size(), root->indices.size() / 6) << row.model->id;
            // The root as the variant poses it: each quad's samples hold its four corners, and it is
            // trunk exactly when they all lie within trunk_half + 0.26923078 − 0.02 of the axis.
            PlacedTree rest;
            rest.species = uint8_t(s);
            rest.size_class = v;
            const glm::mat4 b = tree_instance_pose(rest, glm::mat4(1.0f))[row.root_bone];
            const float radius = row.trunk_half + 0.26923078f - 0.02f;
            // The trunk core is sampled on the trunk, and every sample is cut at least once.
            size_t trunk = 0;
            for (size_t k = 0; k < samples.size(); ++k) {
                const models::QuadSample& q = samples[k];
                bool inside = true;
                for (size_t c = 0; c < 4; ++c) {
                    const auto& p = root->vertices[4 * k + c].position;
                    const glm::vec3 corner(b * glm::vec4(p[0], p[1], p[2], 1.0f));
                    inside = inside && std::hypot(corner.x, corner.z) <= radius;
                    EXPECT_TRUE(std::ranges::any_of(
                        q.points, [&](const glm::vec3& x) { return glm::distance(x, corner) < 1e-4f; }))
                        << row.model->id << " variant " << int(v) << " quad " << k << " corner " << c;
                }
                EXPECT_EQ(q.trunk, inside) << row.model->id << " variant " << int(v) << " quad " << k;
                trunk += q.trunk ? 1 : 0;
                EXPECT_GE(q.quads, 1u);
                EXPECT_GE(q.points.size(), 4u * q.quads);
                EXPECT_TRUE(std::isfinite(q.angle));
            }
            EXPECT_GT(trunk, 0u) << row.model->id << " variant " << int(v);
        }
        shaped += root ? 1 : 0;
        // Species that draw one model sample it alike.
        for (size_t o = 0; o < s; ++o)
            if (rows[o].model == row.model) EXPECT_EQ(summaries[o][0].size(), summaries[s][0].size());
    }
    EXPECT_GT(shaped, 0u);
}

TEST(TreeDetailShapes, SubstitutionFollowsErrorsAndCosts) {
    const TreeModel& oak = tree_model(0);
    const uint8_t v = 1;
    const uint16_t main = uint16_t(oak.shape_base + 2 * v), c = uint16_t(oak.detail_base + 4 * v);
    // Only the first main shape and the four detail shapes have entries.
    EXPECT_EQ(tree_lod_shape(100, 1.0f, 1.0f), std::nullopt);
    EXPECT_EQ(tree_lod_shape(uint16_t(main + 1), 1.0f, 1.0f), std::nullopt);
    EXPECT_EQ(tree_lod_shape(uint16_t(oak.extra_base + 11 * v), 1.0f, 1.0f), std::nullopt);
    ASSERT_NE(tree_shape_entry(c + 2), nullptr);
    EXPECT_EQ(tree_shape_entry(c + 2)->variant, v);
    EXPECT_TRUE(tree_shape_entry(c + 2)->is_detail);

    // The measured errors grow level by level and are finite.
    const std::array<float, 3>& e = tree_detail_errors(0, v);
    EXPECT_TRUE(std::isfinite(e[2]));
    EXPECT_LT(e[0], e[1]);
    EXPECT_LT(e[1], e[2]);
    // No step allowed: a main shape stays, a detail shape falls back to the tree with its cut root.
    EXPECT_EQ(tree_lod_shape(main, 1e-6f, 1.0f), main);
    for (uint16_t i = 0; i < 4; ++i)
        EXPECT_EQ(tree_lod_shape(uint16_t(c + i), 1e-6f, 1.0f), uint16_t(c + 3)) << "detail shape " << i;
    // A detail factor past every error allows all three steps: the lightest level that saves a
    // tenth over the one before it.
    uint16_t expect = main;
    for (uint16_t i = 0; i < 3; ++i)
        if (uint64_t(tree_shape_cost(uint16_t(c + i))) * 10 < uint64_t(tree_shape_cost(expect)) * 9)
            expect = uint16_t(c + i);
    const float past = e[2] * 1.01f;
    EXPECT_EQ(tree_lod_shape(main, past, 1.0f), expect);
    EXPECT_NE(expect, main);
    // Just short of the last error the third step is not allowed: the lighter of the first two.
    uint16_t two = main;
    for (uint16_t i = 0; i < 2; ++i)
        if (uint64_t(tree_shape_cost(uint16_t(c + i))) * 10 < uint64_t(tree_shape_cost(two)) * 9)
            two = uint16_t(c + i);
    EXPECT_EQ(tree_lod_shape(main, e[2] * 0.99f, 1.0f), two);
    // Twice the size needs twice the factor for the same step.
    EXPECT_EQ(tree_lod_shape(main, past, 2.0f), tree_lod_shape(main, past * 0.5f, 1.0f));
    EXPECT_EQ(tree_lod_shape(main, 2.0f * past, 2.0f), expect);

    // Far levels: level 0 keeps the full list, a coarser level draws one lighter shape.
    std::vector<uint16_t> full{uint16_t(oak.extra_base + 11 * v)};
    const models::RootSectors sectors = models::tree_root_sectors_of(oak.model->id, v);
    for (uint16_t k = 0; k < 5; ++k)
        if (!sectors[k].empty()) full.push_back(uint16_t(oak.extra_base + 11 * v + 1 + 2 * k));
    EXPECT_EQ(tree_lod_shapes(0, full, oak, v), full);
    const std::vector<uint16_t> one = tree_lod_shapes(3, full, oak, v);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], expect);
    // A list already lighter than the level by more than a tenth stays as it is.
    const std::vector<uint16_t> light{uint16_t(oak.extra_base + 11 * v + 1)};
    EXPECT_EQ(tree_lod_shapes(3, light, oak, v), light);
}

// Far levels of every tree and variant: level 0 keeps the full list; a coarser level starts from
// the far shape and takes each finer-level shape up to it that costs under nine tenths of the
// pick so far, and draws that one shape when it costs under nine tenths of the full list.
TEST(TreeDetailShapes, FarLevelsPickTheLightestShapeThatSavesATenth) {
    int singles = 0, kept = 0;
    for (const TreeModel& row : tree_models()) {
        for (uint8_t v = 0; v < 3; ++v) {
            const std::vector<std::vector<uint16_t>> fulls = {
                {uint16_t(row.shape_base + 2 * v)},
                {uint16_t(row.extra_base + 11 * v)},
                {uint16_t(row.shape_base + 2 * v), uint16_t(row.extra_base + 11 * v)},
            };
            for (const std::vector<uint16_t>& full : fulls) {
                EXPECT_EQ(tree_lod_shapes(0, full, row, v), full);
                uint64_t sum = 0;
                for (const uint16_t id : full)
                    sum += tree_shape_cost(id);
                for (uint8_t level = 1; level <= 3; ++level) {
                    uint16_t pick = uint16_t(row.shape_base + 2 * v);
                    for (uint8_t i = 1; i <= level; ++i) {
                        const auto candidate = uint16_t(row.detail_base + 4 * v + i - 1);
                        if (uint64_t(tree_shape_cost(candidate)) * 10 < uint64_t(tree_shape_cost(pick)) * 9)
                            pick = candidate;
                    }
                    const bool single = uint64_t(tree_shape_cost(pick)) * 10 < sum * 9;
                    singles += single;
                    kept += !single;
                    EXPECT_EQ(tree_lod_shapes(level, full, row, v),
                              single ? std::vector<uint16_t>{pick} : full)
                        << row.model->id << " variant " << int(v) << " level " << int(level);
                }
            }
        }
    }
    EXPECT_GT(singles, 0);
    EXPECT_GT(kept, 0);
}

// Every species' three variants have their measured errors.
TEST(TreeDetailShapes, EveryVariantHasItsErrors) {
    for (uint8_t species = 0; species < tree_models().size(); ++species)
        for (uint8_t v = 0; v < 3; ++v)
            EXPECT_EQ(tree_detail_errors(species, v),
                      models::tree_lod_errors_of(tree_model(species).model->id, v))
                << int(species) << " " << int(v);
}

// Each level of a far tree with a root holds the variant's upper tree as it is plus the root's
// blocks: leaving the blocks out of a level gives exactly the triangles of the upper-tree shape,
// so the upper tree may stand in for a level whose blocks cannot be seen.
// The bake takes the buried faces out before it splits the tree: the whole tree and the upper tree
// keep none, and no root sector's intact piece keeps a face the upper tree buries (where the root
// runs into the trunk), which would cost triangles that never show.
TEST(TreeVariantParts, NoBakedPieceKeepsAFaceTheUpperTreeBuries) {
    const auto& shapes = models::shape_atlas().shapes;
    size_t pieces = 0, culled = 0;
    for (const TreeModel& row : tree_models()) {
        for (uint16_t v = 0; v < 3; ++v) {
            models::OrganicShape whole = shapes[row.shape_base + 2 * v - 1];
            EXPECT_EQ(models::cull_hidden_quads(whole), 0u) << row.model->id << " " << v;
            const uint16_t parts = uint16_t(row.extra_base + 11 * v);
            const models::OrganicShape& upper = shapes[parts - 1];
            models::OrganicShape alone = upper;
            EXPECT_EQ(models::cull_hidden_quads(alone), 0u) << row.model->id << " " << v;
            for (uint16_t k = 0; k < 5; ++k) {
                const models::OrganicShape& piece = shapes[parts + 1 + 2 * k - 1];
                if (piece.indices.size() <= 3) continue;  // a placeholder for an empty sector
                ++pieces;
                models::OrganicShape merged = models::concat_meshes(upper, piece);
                const size_t gone = models::cull_hidden_quads(merged);
                culled += gone;
                EXPECT_EQ(gone, 0u) << row.model->id << " variant " << v << " sector " << k;
            }
        }
    }
    EXPECT_GT(pieces, 100u);
    EXPECT_EQ(culled, 0u);
}

TEST(TreeDetailShapes, ALevelIsTheUpperTreeAndTheRootsBlocks) {
    const auto& shapes = models::shape_atlas().shapes;
    auto triangles = [](const models::OrganicShape& s, bool blocks) {
        std::multiset<std::array<float, 9>> out;
        for (size_t t = 0; t + 2 < s.indices.size(); t += 3) {
            std::array<float, 9> tri{};
            bool block = false;
            for (size_t k = 0; k < 3; ++k) {
                const models::ShapeVertex& v = s.vertices[s.indices[t + k]];
                block = block || v.uv[0] <= -2.0f;
                for (size_t a = 0; a < 3; ++a)
                    tri[3 * k + a] = v.position[a];
            }
            if (block == blocks) out.insert(tri);
        }
        return out;
    };
    size_t levels = 0;
    for (const TreeModel& row : tree_models()) {
        for (uint16_t v = 0; v < 3; ++v) {
            for (uint16_t i = 0; i < 3; ++i) {
                const auto id = uint16_t(row.detail_base + 4 * v + i);
                const TreeLevelRoot* root = tree_level_root(id);
                if (!row.root_has_shape) {
                    EXPECT_EQ(root, nullptr) << id;
                    continue;
                }
                ASSERT_NE(root, nullptr) << row.model->id << " " << v << " " << i;
                ++levels;
                ASSERT_EQ(root->upper, uint16_t(row.extra_base + 11 * v));
                const models::OrganicShape& level = shapes[id - 1];
                const models::OrganicShape& upper = shapes[root->upper - 1];
                EXPECT_EQ(triangles(level, false), triangles(upper, false)) << row.model->id << " " << v;
                EXPECT_TRUE(triangles(upper, true).empty());
                // The box holds every block corner and no more.
                std::array<float, 3> lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
                for (const auto& tri : triangles(level, true))
                    for (size_t k = 0; k < 9; ++k) {
                        lo[k % 3] = std::min(lo[k % 3], tri[k]);
                        hi[k % 3] = std::max(hi[k % 3], tri[k]);
                    }
                for (size_t a = 0; a < 3; ++a) {
                    EXPECT_NEAR(root->blocks.centre[a] - root->blocks.half[a], lo[a], 1e-4f);
                    EXPECT_NEAR(root->blocks.centre[a] + root->blocks.half[a], hi[a], 1e-4f);
                }
            }
        }
    }
    EXPECT_GT(levels, 0u);
    // Main, extra and the fourth detail shapes are no levels.
    const TreeModel& oak = tree_model(0);
    for (const uint16_t id : {oak.shape_base, oak.extra_base, uint16_t(oak.extra_base + 1),
                              uint16_t(oak.detail_base + 3), uint16_t(100)})
        EXPECT_EQ(tree_level_root(id), nullptr) << id;
}

}  // namespace
}  // namespace mf::world
