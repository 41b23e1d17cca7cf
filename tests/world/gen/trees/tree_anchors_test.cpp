// Places on a tree for the flora that grows on it: trunk columns, points under the crown, climb
// runs and bark points, in model space and placed in the world.
#include "world/gen/trees/tree_anchors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <numbers>
#include <vector>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/intersect.hpp>

#include "base/num.h"
#include "base/panic.h"
#include "models/animated.h"
#include "models/shapes.h"
#include "world/gen/trees/tree_layout.h"
#include "world/gen/trees/tree_pose.h"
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

// The right triangle (0, 0, 0), (2, 0, 0), (0, 0, 2) on the plane y = 0; its normal points down, so
// a ray from below meets its front. A point (x, 0, z) of the plane has coordinates x / 2 along the
// first edge and z / 2 along the second.
TEST(TreeAnchors, RaysMeetTrianglesWithinTheirEdgesAndLimit) {
    const AnchorTriangle tri = anchor_triangle({0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f});
    const glm::vec3 up{0.0f, 1.0f, 0.0f};
    struct Case {
        const char* what;
        glm::vec3 origin, direction;
        float limit;
        bool hit;
        float t;
        bool front;
    };
    const Case cases[] = {
        {"inside, from below", {0.5f, -1.0f, 0.5f}, up, 5.0f, true, 1.0f, true},
        {"inside, from above", {0.5f, 3.0f, 0.5f}, -up, 5.0f, true, 3.0f, false},
        {"behind the origin", {0.5f, 1.0f, 0.5f}, up, 5.0f, false, 0.0f, false},
        {"parallel", {0.5f, -1.0f, 0.5f}, {1.0f, 0.0f, 0.0f}, 5.0f, false, 0.0f, false},
        // The determinant is 4 times the direction's y: 8e-10 is parallel, 2e-9 is not.
        {"nearly parallel", {-0.5f, -2e-10f, 0.5f}, {1.0f, 2e-10f, 0.0f}, 5.0f, false, 0.0f, false},
        {"barely slanted", {-0.5f, -5e-10f, 0.5f}, {1.0f, 5e-10f, 0.0f}, 5.0f, true, 1.0f, true},
        {"on the long edge", {1.0f, -1.0f, 1.0f}, up, 5.0f, true, 1.0f, true},
        {"just past the long edge", {1.000005f, -1.0f, 1.000005f}, up, 5.0f, true, 1.0f, true},
        {"past the long edge", {1.00005f, -1.0f, 1.00005f}, up, 5.0f, false, 0.0f, false},
        {"just past a short edge", {1.0f, -1.0f, -1e-5f}, up, 5.0f, true, 1.0f, true},
        {"past a short edge", {1.0f, -1.0f, -4e-5f}, up, 5.0f, false, 0.0f, false},
        {"just past the right-angled corner", {-1e-5f, -1.0f, -1e-5f}, up, 5.0f, true, 1.0f, true},
        {"past the right-angled corner", {-4e-5f, -1.0f, -4e-5f}, up, 5.0f, false, 0.0f, false},
        {"just past a far corner", {2.00001f, -1.0f, -1e-5f}, up, 5.0f, true, 1.0f, true},
        {"past a far corner", {2.0001f, -1.0f, -1e-5f}, up, 5.0f, false, 0.0f, false},
        {"exactly at the limit", {0.5f, -1.0f, 0.5f}, up, 1.0f, true, 1.0f, true},
        {"beyond the limit", {0.5f, -1.0f, 0.5f}, up, 0.999f, false, 0.0f, false},
        {"starting on the face", {0.5f, 0.0f, 0.5f}, up, 5.0f, false, 0.0f, false},
    };
    for (const Case& c : cases) {
        const auto h = anchor_ray_triangle(tri, c.origin, c.direction, c.limit);
        ASSERT_EQ(h.has_value(), c.hit) << c.what;
        if (!h) continue;
        EXPECT_NEAR(h->t, c.t, 1e-5f) << c.what;
        EXPECT_EQ(h->front, c.front) << c.what;
        EXPECT_NEAR(glm::distance(h->normal, glm::vec3(0.0f, -1.0f, 0.0f)), 0.0f, 1e-6f) << c.what;
    }

    // A triangle too small for its normal to be measured, met by a ray long enough to find it.
    const float e = 1e-20f;
    const auto speck =
        anchor_ray_triangle(anchor_triangle({0.0f, 0.0f, 0.0f}, {e, 0.0f, 0.0f}, {0.0f, 0.0f, e}),
                            {0.25f * e, -1e32f, 0.25f * e}, {0.0f, 1e32f, 0.0f}, 5.0f);
    ASSERT_TRUE(speck);
    EXPECT_NEAR(speck->t, 1.0f, 1e-3f);
    EXPECT_EQ(speck->normal, glm::vec3(0.0f));
}

// The posed shapes of a variant as the anchors see them, in double precision, with an
// intersection test of glm's own, so that the anchors are checked against the geometry itself.
struct SoupTriangle {
    glm::dvec3 a, b, c, normal;
};

struct SoupHit {
    double t;
    bool front;
    glm::dvec3 normal;
};

std::vector<SoupTriangle> variant_soup(uint8_t species, uint8_t variant) {
    const TreeModel& m = tree_model(species);
    PlacedTree rest;
    rest.species = species;
    rest.size_class = variant;
    const std::vector<glm::mat4> bones = tree_instance_pose(rest, glm::mat4(1.0f));
    const auto& atlas = models::shape_atlas().shapes;
    const models::TreeVariant& tv = m.variants[variant];
    std::vector<SoupTriangle> soup;
    for (size_t b = 0; b < m.model->bones.size(); ++b) {
        if (b >= tv.present.size() || tv.present[b] != 1) continue;
        const auto id = models::bone_shape_id(*m.model, b);
        if (!id) continue;
        const models::OrganicShape& shape = atlas[*id - 1];
        const auto corner = [&](uint32_t i) {
            const auto& p = shape.vertices[i].position;
            return glm::dvec3(glm::vec3(bones[b] * glm::vec4(p[0], p[1], p[2], 1.0f)));
        };
        for (size_t i = 0; i + 2 < shape.indices.size(); i += 3) {
            SoupTriangle t{
                corner(shape.indices[i]), corner(shape.indices[i + 1]), corner(shape.indices[i + 2]), {}};
            const glm::dvec3 n = glm::cross(t.b - t.a, t.c - t.a);
            if (glm::dot(n, n) < 1e-12) continue;
            t.normal = glm::normalize(n);
            soup.push_back(t);
        }
    }
    return soup;
}

// Every hit within `reach`, nearest first; hits of one surface met twice (where shapes touch)
// are merged. The anchors let a point's weight on each corner go down to -1e-5, which is (but for
// a sliver at one corner) glm's test on the triangle grown by that much about its corners; they
// drop a ray that starts on a face, and one so nearly parallel to it that |n . dir| < 1e-9 for the
// face's unnormalised normal n.
std::vector<SoupHit> soup_hits(const std::vector<SoupTriangle>& soup, glm::dvec3 o, glm::dvec3 dir,
                               double reach) {
    constexpr double margin = 1e-5;
    std::vector<SoupHit> hits;
    for (const SoupTriangle& tri : soup) {
        const glm::dvec3 ab = tri.b - tri.a, ac = tri.c - tri.a;
        if (std::abs(glm::dot(glm::cross(ab, ac), dir)) < 1e-9) continue;
        const glm::dvec3 a = tri.a - margin * (ab + ac);
        const double grow = 1.0 + 3.0 * margin;
        glm::dvec2 bary;
        double t = 0.0;
        if (!glm::intersectRayTriangle(o, dir, a, a + grow * ab, a + grow * ac, bary, t) || !(t > 0.0) ||
            t > reach)
            continue;
        hits.push_back({t, glm::dot(tri.normal, dir) < 0.0, tri.normal});
    }
    std::ranges::sort(
        hits, [](const SoupHit& x, const SoupHit& y) { return x.t != y.t ? x.t < y.t : x.front < y.front; });
    std::vector<SoupHit> kept;
    for (const SoupHit& h : hits)
        if (kept.empty() || std::abs(h.t - kept.back().t) >= 1e-4 || h.front != kept.back().front ||
            glm::dot(h.normal, kept.back().normal) <= 0.99)
            kept.push_back(h);
    return kept;
}

// Two hits this close could fall either way in single precision.
bool close_call(const std::vector<SoupHit>& hits) {
    for (size_t i = 0; i + 1 < hits.size(); ++i)
        if (hits[i + 1].t - hits[i].t < 2e-3) return true;
    return false;
}

// The outer surface of the trunk met by a ray from `R` out towards the axis, when the ray ends
// inside the trunk; nullopt for none, and `unsure` when single precision may decide otherwise.
std::optional<glm::dvec3> outer_surface(const std::vector<SoupTriangle>& soup, glm::dvec2 d, double y,
                                        double R, glm::dvec3& normal, bool& unsure) {
    const std::vector<SoupHit> hits = soup_hits(soup, {d.x * R, y, d.y * R}, {-d.x, 0.0, -d.y}, R);
    unsure = close_call(hits) || (!hits.empty() && R - hits.back().t < 2e-3);
    int depth = 0;
    std::optional<SoupHit> outer;
    for (const SoupHit& h : hits) {
        if (!h.front) {
            depth = std::max(0, depth - 1);
        } else if (depth++ == 0) {
            outer = h;
        }
    }
    if (!outer || depth == 0) return std::nullopt;
    normal = outer->normal;
    return glm::dvec3(d.x * (R - outer->t), y, d.y * (R - outer->t));
}

TEST(TreeAnchors, HangingPointsAreTheFirstUndersidesAboveTheGround) {
    size_t checked = 0, low = 0;
    for (uint8_t species = 0; species < 22; ++species) {
        for (uint8_t variant = 0; variant < 3; ++variant) {
            const TreeModel& m = tree_model(species);
            const std::vector<SoupTriangle> soup = variant_soup(species, variant);
            const double height = m.model->height;
            const double r_min = m.trunk_half + 0.45;
            const double r_max = std::max(0.85 * m.crown_radius, r_min + 0.5);
            const auto& points = tree_anchors(species, variant).hanging_points;
            size_t next = 0;
            for (int k = 0; k < 24; ++k) {
                const double a = 2.0 * std::numbers::pi * (k + 0.21) / 24.0;
                for (int j = 0; j < 6; ++j) {
                    const double r = r_min + (j + 0.5) * (r_max - r_min) / 6.0;
                    const glm::dvec3 o{r * std::sin(a), 2.0, r * std::cos(a)};
                    const std::vector<SoupHit> hits = soup_hits(soup, o, {0.0, 1.0, 0.0}, height + 2.0);
                    const bool matches = next < points.size() && std::abs(points[next].x - o.x) < 1e-3 &&
                                         std::abs(points[next].z - o.z) < 1e-3;
                    if (hits.empty()) {
                        EXPECT_FALSE(matches) << int(species) << " " << int(variant) << " " << k << " " << j;
                        continue;
                    }
                    const double y = 2.0 + hits[0].t;
                    const bool unsure = (hits.size() > 1 && hits[1].t - hits[0].t < 2e-3) ||
                                        std::abs(y - 2.4) < 2e-3 || std::abs(y - 0.9 * height) < 2e-3;
                    const bool wanted = hits[0].front && y > 2.4 && y < 0.9 * height;
                    if (unsure) {
                        next += matches;
                        continue;
                    }
                    ASSERT_EQ(matches, wanted) << int(species) << " " << int(variant) << " " << k << " " << j
                                               << " y " << y << " front " << hits[0].front;
                    if (!wanted) continue;
                    EXPECT_NEAR(points[next].y, y, 1e-3) << int(species) << " " << int(variant);
                    low += y < 2.64;
                    ++next;
                    ++checked;
                }
            }
            EXPECT_EQ(next, points.size()) << int(species) << " " << int(variant);
        }
    }
    EXPECT_GT(checked, 0u);
    EXPECT_GT(low, 0u) << "some undersides lie just above 2.4";
}

TEST(TreeAnchors, ColumnsMeetTheTrunksOuterSurfaceWhereTheRayEndsInside) {
    size_t present = 0, absent = 0;
    for (uint8_t species = 0; species < 22; ++species) {
        for (uint8_t variant = 0; variant < 3; ++variant) {
            const TreeModel& m = tree_model(species);
            const std::vector<SoupTriangle> soup = variant_soup(species, variant);
            const auto& columns = tree_anchors(species, variant).columns;
            const double R = 1.3 * m.crown_radius + 3.0;
            for (const auto& column : columns) {
                // The column's direction, from its sample farthest from the axis.
                glm::dvec2 far{0.0};
                for (const auto& s : column)
                    if (s && std::hypot(s->point.x, s->point.z) > glm::length(far))
                        far = {s->point.x, s->point.z};
                ASSERT_GT(glm::length(far), 0.01);
                const glm::dvec2 d = glm::normalize(far);
                for (size_t i = 0; i < column.size(); ++i) {
                    const double y = 0.25 * double(i) + 0.013;
                    glm::dvec3 n{0.0};
                    bool unsure = false;
                    const auto p = outer_surface(soup, d, y, R, n, unsure);
                    if (unsure) continue;
                    ASSERT_EQ(column[i].has_value(), p.has_value())
                        << int(species) << " " << int(variant) << " sample " << i;
                    if (!p) {
                        ++absent;
                        continue;
                    }
                    ++present;
                    EXPECT_NEAR(column[i]->point.x, p->x, 1e-3);
                    EXPECT_NEAR(column[i]->point.z, p->z, 1e-3);
                    glm::dvec2 h{n.x, n.z};
                    h = glm::length(h) > 0.0 ? glm::normalize(h) : d;
                    if (std::abs(glm::dot(h, d) - 0.2) < 1e-3) continue;
                    if (glm::dot(h, d) <= 0.2) h = d;
                    EXPECT_NEAR(column[i]->nx, h.x, 1e-3) << int(species) << " " << int(variant) << " " << i;
                    EXPECT_NEAR(column[i]->nz, h.y, 1e-3) << int(species) << " " << int(variant) << " " << i;
                }
            }
        }
    }
    EXPECT_GT(present, 0u);
    EXPECT_GT(absent, 0u);
}

}  // namespace
}  // namespace mf::world
