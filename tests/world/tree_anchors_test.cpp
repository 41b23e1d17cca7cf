// Places on a tree for the flora that grows on it: trunk columns, points under the crown, climb
// runs and bark points, in model space and placed in the world.
#include "world/gen/tree_anchors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "base/num.h"
#include "base/panic.h"
#include "world/gen/tree_layout.h"
#include "world/trees/tree_models.h"
#include "world/trees/tree_size.h"

namespace mf::world {
namespace {

PlacedTree anchored_tree(uint8_t species, float yaw) {
    PlacedTree t;
    t.x = 10.5f;
    t.y = 64.0f;
    t.z = -3.5f;
    t.yaw = yaw;
    t.scale = 1.1f;
    t.species = species;
    t.size_class = 6;  // variant 0, class 2
    return t;
}

TEST(TreeAnchors, ColumnsAndHangingPointsOfAVariant) {
    for (const uint8_t species : {uint8_t{0}, uint8_t{1}, uint8_t{4}}) {
        const TreeModel& m = tree_model(species);
        const TreeAnchors& a = tree_anchors(species, 0);
        ASSERT_FALSE(a.columns.empty()) << int(species);
        EXPECT_LE(a.columns.size(), 16u);
        const auto n = size_t(std::ceil(4.0f * std::min(1.15f * m.trunk_height, m.model->height))) + 1;
        size_t present = 0;
        for (const auto& column : a.columns) {
            ASSERT_EQ(column.size(), n) << int(species);
            for (size_t i = 0; i < n; ++i) {
                if (!column[i]) continue;
                ++present;
                EXPECT_FLOAT_EQ(column[i]->point.y, 0.25f * float(i) + 0.013f);
                // The outward normal is a unit vector pointing away from the axis.
                EXPECT_NEAR(std::hypot(column[i]->nx, column[i]->nz), 1.0f, 1e-4f);
                EXPECT_GT(column[i]->nx * column[i]->point.x + column[i]->nz * column[i]->point.z, 0.0f);
                EXPECT_LT(std::hypot(column[i]->point.x, column[i]->point.z), 1.3f * m.crown_radius + 3.0f);
            }
        }
        EXPECT_GT(present, a.columns.size()) << "the trunk is found up most columns";
        EXPECT_LE(a.hanging_points.size(), 144u);
        for (const glm::vec3& p : a.hanging_points) {
            EXPECT_GT(p.y, 2.4f);
            EXPECT_LT(p.y, 0.9f * m.model->height);
        }
        // Built once: the same record every time.
        EXPECT_EQ(&tree_anchors(species, 0), &a);
    }
    EXPECT_THROW(tree_anchors(22, 0), Panic);
    EXPECT_THROW(tree_anchors(0, 3), Panic);
}

TEST(TreeAnchors, PlacedAnchorsFollowTheTreesTransform) {
    const uint8_t species = 0;
    const TreeAnchors& a = tree_anchors(species, 0);
    ASSERT_GE(a.hanging_points.size(), 2u);
    for (const float yaw : {0.0f, base::kHalfPi, 2.5f}) {
        const PlacedTree t = anchored_tree(species, yaw);
        const glm::mat4 to_world =
            tree_instance_transform({t.x, t.y, t.z}, t.yaw, tree_scale(t.scale, t.size_class));
        const auto placed = [&](const glm::vec3& p) { return glm::vec3(to_world * glm::vec4(p, 1.0f)); };
        struct Case {
            float f;
            size_t index;
        };
        const size_t last = a.hanging_points.size() - 1;
        for (const Case& c : {Case{-0.5f, 0}, Case{0.0f, 0}, Case{1.0f, last}, Case{7.0f, last},
                              Case{0.5f, a.hanging_points.size() / 2}}) {
            const auto h = hanging_anchor(t, c.f);
            ASSERT_TRUE(h);
            const glm::vec3 expected = placed(a.hanging_points[c.index]);
            EXPECT_NEAR(glm::distance(*h, expected), 0.0f, 1e-3f) << yaw << " " << c.f;
        }
    }
}

TEST(TreeAnchors, ClimbRunsStayUnderTheBarkAndFaceOut) {
    const PlacedTree t = anchored_tree(0, 0.7f);
    size_t found = 0;
    for (const float f : {0.0f, 0.3f, 0.6f, 0.9f}) {
        EXPECT_FALSE(climb_anchor(t, f, 0.0f)) << "no rise leaves no run";
        const auto c = climb_anchor(t, f, 3.0f);
        if (!c) continue;
        ++found;
        EXPECT_GT(c->end.y, c->start.y + 0.7f) << "four samples at least";
        EXPECT_LE(c->end.y - c->start.y, 3.0f + 1e-4f);
        const glm::vec3 up = c->orientation * glm::vec3(0.0f, 1.0f, 0.0f);
        const glm::vec3 out = c->orientation * glm::vec3(0.0f, 0.0f, 1.0f);
        EXPECT_NEAR(glm::distance(up, glm::normalize(c->end - c->start)), 0.0f, 1e-4f);
        EXPECT_NEAR(glm::dot(up, out), 0.0f, 1e-4f);
        const glm::vec2 from_axis{c->start.x - t.x, c->start.z - t.z};
        EXPECT_GT(from_axis.x * out.x + from_axis.y * out.z, 0.0f) << "faces out of the trunk";
        EXPECT_GT(c->min_diameter, 0.0f);
    }
    EXPECT_GT(found, 0u);
}

TEST(TreeAnchors, BarkPointsRiseAlongTheRunAndFaceOut) {
    const PlacedTree t = anchored_tree(1, -1.2f);
    const auto low = trunk_anchor(t, 0.25f, -3.0f), mid = trunk_anchor(t, 0.25f, 0.5f),
               high = trunk_anchor(t, 0.25f, 1.0f), past = trunk_anchor(t, 0.25f, 9.0f);
    ASSERT_TRUE(low && mid && high && past);
    EXPECT_LE(low->position.y, mid->position.y);
    EXPECT_LE(mid->position.y, high->position.y);
    EXPECT_EQ(high->position, past->position) << "g is clamped";
    for (const TrunkAnchor* a : {&*low, &*mid, &*high}) {
        const glm::vec3 up = a->orientation * glm::vec3(0.0f, 1.0f, 0.0f);
        const glm::vec3 out = a->orientation * glm::vec3(0.0f, 0.0f, 1.0f);
        EXPECT_NEAR(up.y, 1.0f, 1e-4f);
        EXPECT_NEAR(out.y, 0.0f, 1e-4f);
        EXPECT_GT((a->position.x - t.x) * out.x + (a->position.z - t.z) * out.z, 0.0f);
    }
}

}  // namespace
}  // namespace mf::world
