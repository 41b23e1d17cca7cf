#include "models/shape_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "models/animated.h"

namespace mf::models {
namespace {

ShapeVertex vertex(float x, float y, float z, float shade = 0.5f) {
    ShapeVertex v;
    v.position = {x, y, z};
    v.normal = {0.0f, 1.0f, 0.0f};
    v.uv = {x, z};
    v.shade = {shade, shade, shade};
    return v;
}

// The unit square at height 0 as two triangles.
OrganicShape flat_square() {
    OrganicShape s;
    s.vertices = {vertex(0, 0, 0), vertex(1, 0, 0), vertex(1, 0, 1), vertex(0, 0, 1)};
    s.indices = {0, 2, 1, 0, 3, 2};
    return s;
}

OrganicShape single_triangle() {
    OrganicShape s;
    s.vertices = {vertex(0, 0, 0), vertex(1, 0, 0), vertex(1, 0, 1)};
    s.indices = {0, 2, 1};
    return s;
}

// The unit square as four triangles meeting at its centre raised to `h`.
OrganicShape tent(float h) {
    OrganicShape s;
    s.vertices = {vertex(0, 0, 0), vertex(1, 0, 0), vertex(1, 0, 1), vertex(0, 0, 1), vertex(0.5f, h, 0.5f)};
    s.indices = {0, 4, 1, 1, 4, 2, 2, 4, 3, 3, 4, 0};
    return s;
}

// An n × n grid of the unit square, its height a gentle wave, its left half shaded 0.2 and its
// right half 0.8: the columns at x = 0.5 are split into one vertex of each shade.
OrganicShape two_shade_grid(int n) {
    OrganicShape s;
    auto height = [](float x, float z) { return 0.02f * std::sin(3.0f * x) * std::cos(2.0f * z); };
    std::vector<uint32_t> left((n + 1) * (n + 1)), right((n + 1) * (n + 1));
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float x = float(i) / float(n), z = float(j) / float(n);
            const size_t k = size_t(j * (n + 1) + i);
            if (2 * i <= n) {
                left[k] = uint32_t(s.vertices.size());
                s.vertices.push_back(vertex(x, height(x, z), z, 0.2f));
            }
            if (2 * i >= n) {
                right[k] = uint32_t(s.vertices.size());
                s.vertices.push_back(vertex(x, height(x, z), z, 0.8f));
            }
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const std::vector<uint32_t>& side = 2 * i < n ? left : right;
            const uint32_t a = side[size_t(j * (n + 1) + i)], b = side[size_t(j * (n + 1) + i + 1)];
            const uint32_t c = side[size_t((j + 1) * (n + 1) + i + 1)],
                           d = side[size_t((j + 1) * (n + 1) + i)];
            s.indices.insert(s.indices.end(), {a, c, b, a, d, c});
        }
    return s;
}

double volume_of(const OrganicShape& s) {
    double v = 0.0;
    for (size_t t = 0; t < s.indices.size(); t += 3) {
        const auto& a = s.vertices[s.indices[t]].position;
        const auto& b = s.vertices[s.indices[t + 1]].position;
        const auto& c = s.vertices[s.indices[t + 2]].position;
        v += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
              a[2] * (b[0] * c[1] - b[1] * c[0])) /
             6.0;
    }
    return v;
}

// Each region around a triangle takes its own nearest point: a corner, a point along an edge or
// the face itself.
TEST(ShapeLevels, DistanceToAShapeFindsTheNearestPointOfEachRegion) {
    OrganicShape t;
    t.vertices = {vertex(0, 0, 0), vertex(4, 0, 0), vertex(0, 0, 4)};
    t.indices = {0, 2, 1};
    struct Case {
        std::array<float, 3> point;
        float distance;
    };
    const Case cases[] = {
        {{1, 2, 1}, 2},                // over the face
        {{-3, 0, -4}, 5},              // beyond the corner at the origin
        {{7, 0, -4}, 5},               // beyond the corner on x
        {{-3, 0, 8}, 5},               // beyond the corner on z
        {{2, 0, -3}, 3},               // beside the edge along x
        {{-3, 4, 2}, 5},               // beside the edge along z, above it
        {{3, 0, 3}, std::sqrt(2.0f)},  // beside the long edge
        {{0.5f, -1, 3.4f}, 1},         // under the face near the long edge
    };
    for (const Case& c : cases)
        EXPECT_NEAR(distance_to_shape(c.point, t), c.distance, 1e-5f) << c.point[0] << " " << c.point[2];
    EXPECT_EQ(distance_to_shape({0, 0, 0}, OrganicShape{}), std::numeric_limits<float>::infinity());
}

// Both ways are measured: a surface that passes over the other's vertices but bulges between them
// is caught by its triangle centres.
TEST(ShapeLevels, DeviationMeasuresBothSurfaces) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    OrganicShape lifted = flat_square();
    for (ShapeVertex& v : lifted.vertices)
        v.position[1] = 0.25f;
    OrganicShape empty;
    empty.vertices = flat_square().vertices;
    struct Case {
        OrganicShape a, b;
        float expected;
    };
    const Case cases[] = {
        {flat_square(), flat_square(), 0.0f}, {flat_square(), lifted, 0.25f},
        {tent(0.3f), flat_square(), 0.3f},  // the tent's peak above the square
        {flat_square(), tent(0.3f), 0.1f},  // the square's corners lie on the tent; its centres do not
        {tent(0.3f), tent(0.3f), 0.0f},       {flat_square(), empty, inf},
    };
    for (const Case& c : cases) {
        const float d = shape_deviation(c.a, c.b);
        if (std::isinf(c.expected))
            EXPECT_EQ(d, inf);
        else
            EXPECT_NEAR(d, c.expected, 1e-5f) << c.expected;
    }
}

TEST(ShapeLevels, LevelsAreLighterKeepTheirSeamsAndCarryTheirMeasuredError) {
    const OrganicShape grid = two_shade_grid(16);
    const std::vector<SimplifiedLevel> levels = simplify_shape_levels(grid);
    ASSERT_EQ(levels.size(), 3u);
    size_t last = grid.indices.size();
    for (const SimplifiedLevel& level : levels) {
        const OrganicShape& s = level.shape;
        EXPECT_LE(s.indices.size() * 10, last * 9);
        last = s.indices.size();
        // The error is twice what the two surfaces measure apart, at least, and small on this
        // gentle wave.
        EXPECT_GE(level.error, 2.0f * shape_deviation(grid, s));
        EXPECT_LT(level.error, 0.1f);
        // No triangle crosses the shade seam and each keeps its half.
        for (size_t t = 0; t < s.indices.size(); t += 3) {
            const ShapeVertex& a = s.vertices[s.indices[t]];
            for (int k = 1; k < 3; ++k)
                EXPECT_EQ(s.vertices[s.indices[t + size_t(k)]].shade, a.shade) << t;
            for (int k = 0; k < 3; ++k) {
                const float x = s.vertices[s.indices[t + size_t(k)]].position[0];
                EXPECT_TRUE(a.shade[0] < 0.5f ? x <= 0.5f : x >= 0.5f) << t;
            }
        }
        // Every vertex is one of the full shape's, attributes and all.
        for (const ShapeVertex& v : s.vertices)
            EXPECT_TRUE(std::any_of(grid.vertices.begin(), grid.vertices.end(), [&](const ShapeVertex& w) {
                return w.position == v.position && w.shade == v.shade && w.uv == v.uv;
            }));
    }
    // A flat square can lose a triangle at no cost the simplifier sees, as it stays in its plane; the
    // measured error tells that its far corner is gone (0.707 from the diagonal).
    const std::vector<SimplifiedLevel> halved = simplify_shape_levels(flat_square());
    ASSERT_EQ(halved.size(), 1u);
    EXPECT_EQ(halved[0].shape.indices.size(), 3u);
    EXPECT_NEAR(halved[0].error, 2.0f * std::sqrt(0.5f), 1e-5f);
    EXPECT_TRUE(simplify_shape_levels(single_triangle()).empty());
    EXPECT_TRUE(simplify_shape_levels(OrganicShape{}).empty());
}

TEST(ShapeLevels, AppendedAfterTheAtlasAndFoundByTheirShape) {
    std::vector<OrganicShape> shapes{single_triangle(), two_shade_grid(12), OrganicShape{},
                                     two_shade_grid(8)};
    // Id 0, an id past the shapes, a shape without triangles, one with nothing to spare and a
    // repeated id take nothing more.
    const std::vector<uint16_t> ids{0, 9, 3, 1, 4, 2, 4};
    const ShapeLevelTable table = append_shape_levels(shapes, ids);
    const std::vector<SimplifiedLevel> of4 = simplify_shape_levels(two_shade_grid(8));
    const std::vector<SimplifiedLevel> of2 = simplify_shape_levels(two_shade_grid(12));
    ASSERT_EQ(shapes.size(), 4 + of4.size() + of2.size());
    for (uint16_t id : {0, 1, 3, 9})
        EXPECT_EQ(table.find(id), nullptr) << id;
    struct Case {
        uint16_t id;
        const std::vector<SimplifiedLevel>* levels;
        uint16_t first;
    };
    for (const Case& c : {Case{4, &of4, 5}, Case{2, &of2, uint16_t(5 + of4.size())}}) {
        const ShapeLevelSet* set = table.find(c.id);
        ASSERT_NE(set, nullptr) << c.id;
        ASSERT_EQ(set->count, c.levels->size());
        for (uint8_t i = 0; i < set->count; ++i) {
            EXPECT_EQ(set->shapes[i], c.first + i);
            EXPECT_EQ(set->errors[i], (*c.levels)[i].error);
            EXPECT_EQ(shapes[set->shapes[i] - 1u].indices, (*c.levels)[i].shape.indices);
            EXPECT_EQ(shape_level_id(*set, c.id, uint8_t(i + 1)), set->shapes[i]);
        }
        EXPECT_EQ(shape_level_id(*set, c.id, 0), c.id);
    }
}

// The coarsest level whose error at the part's scale stays below the allowed size, strictly.
TEST(ShapeLevels, StepTakesTheCoarsestLevelBelowTheAllowedError) {
    ShapeLevelSet three;
    three.count = 3;
    three.errors = {0.1f, 0.2f, 0.4f};
    ShapeLevelSet two;
    two.count = 2;
    two.errors = {0.1f, 0.2f, 0.0f};
    struct Case {
        const ShapeLevelSet* set;
        float allowed, scale;
        uint8_t level;
    };
    const Case cases[] = {
        {&three, 0.05f, 1.0f, 0},   {&three, 0.1f, 1.0f, 0},
        {&three, 0.1001f, 1.0f, 1}, {&three, 0.3f, 1.0f, 2},
        {&three, 0.41f, 1.0f, 3},   {&three, 0.41f, 2.0f, 2},
        {&three, 0.41f, 0.5f, 3},   {&three, 0.19f, 0.5f, 2},
        {&two, 5.0f, 1.0f, 2},      {&three, std::numeric_limits<float>::quiet_NaN(), 1.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shape_level_step(*c.set, c.allowed, c.scale), c.level) << c.allowed << " " << c.scale;
}

// The creatures' bones and the ground props take levels; figures, tools and trees do not.
TEST(ShapeLevels, CreatureBonesAndGroundPropsAreLeveled) {
    FirstShapeIds first;
    first.first_ground_prop_shape = 3346;
    first.first_tree_shape = 3429;
    const std::vector<uint16_t> ids = leveled_shape_ids(animated_models(), first);
    const std::set<uint16_t> set(ids.begin(), ids.end());
    for (std::string_view name : {"sheep", "thornhound", "seagull", "fox", "sea-crab", "stone-cairn-pile"}) {
        const Model& m = animated_model(name);
        for (size_t b = 0; b < m.bones.size(); ++b)
            if (const auto id = bone_shape_id(m, b)) EXPECT_TRUE(set.contains(*id)) << name;
    }
    for (std::string_view name : {"ranger", "sword", "workbench"}) {
        const Model& m = animated_model(name);
        for (size_t b = 0; b < m.bones.size(); ++b)
            if (const auto id = bone_shape_id(m, b)) EXPECT_FALSE(set.contains(*id)) << name;
    }
    for (uint16_t id : {3346, 3400, 3428})
        EXPECT_TRUE(set.contains(id)) << id;
    for (uint16_t id : {3345, 3429})
        EXPECT_FALSE(set.contains(id)) << id;
}

// In the embedded atlas each level of a sheep's bone is a lighter shape whose recorded error is no
// less than it measures from the full shape: the number the level choice reads.
TEST(ShapeLevels, EmbeddedSheepLevelsCarryTheirMeasuredErrors) {
    const ShapeAtlas& atlas = shape_atlas();
    const Model& sheep = animated_model("sheep");
    size_t full = 0, coarsest = 0;
    for (size_t b = 0; b < sheep.bones.size(); ++b) {
        const auto id = bone_shape_id(sheep, b);
        if (!id) continue;
        const OrganicShape& shape = atlas.shapes[*id - 1u];
        full += shape.indices.size() / 3;
        const ShapeLevelSet* set = atlas.levels.find(*id);
        const bool leg = sheep.bones[b].name.ends_with("leg") || sheep.bones[b].name.ends_with("shin");
        // The body and the legs have levels; a part may have none (an ear that would flatten).
        if (b == 0 || leg) ASSERT_NE(set, nullptr) << b;
        size_t last = shape.indices.size();
        for (uint8_t i = 0; set && i < set->count; ++i) {
            ASSERT_GE(set->shapes[i], atlas.first.first_level_shape);
            const OrganicShape& level = atlas.shapes[set->shapes[i] - 1u];
            EXPECT_LE(level.indices.size() * 10, last * 9);
            last = level.indices.size();
            EXPECT_GE(set->errors[i], 2.0f * shape_deviation(shape, level)) << b << " " << int(i);
            EXPECT_TRUE(std::isfinite(set->errors[i]));
            // A leg is closed: squashed flat it would move no point further than its radius but
            // vanish seen edge on, so no level of it loses half its volume.
            if (leg)
                EXPECT_GE(std::abs(volume_of(level)), 0.5 * std::abs(volume_of(shape))) << b << " " << int(i);
        }
        coarsest += last / 3;
    }
    // A whole sheep at its coarsest levels is under half its triangles.
    EXPECT_LT(coarsest * 2, full);
}

// The nearest point by a second way, for any point near a small triangle: the foot on the plane
// when it falls inside, else the nearest point of the three edges. The regions' borders lie at
// the scale of the triangle, so a border moved by a fixed amount shows on a small one.
float reference_distance(const std::array<float, 3>& pf, const std::array<std::array<float, 3>, 3>& t) {
    using V = std::array<double, 3>;
    auto sub = [](const V& x, const V& y) { return V{x[0] - y[0], x[1] - y[1], x[2] - y[2]}; };
    auto dot = [](const V& x, const V& y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
    auto cross = [](const V& x, const V& y) {
        return V{x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
    };
    const V p{pf[0], pf[1], pf[2]};
    const V a{t[0][0], t[0][1], t[0][2]}, b{t[1][0], t[1][1], t[1][2]}, c{t[2][0], t[2][1], t[2][2]};
    const V n = cross(sub(b, a), sub(c, a));
    const double h = dot(sub(p, a), n) / dot(n, n);
    const V foot{p[0] - h * n[0], p[1] - h * n[1], p[2] - h * n[2]};
    const bool inside = dot(cross(sub(b, a), sub(foot, a)), n) >= 0 &&
                        dot(cross(sub(c, b), sub(foot, b)), n) >= 0 &&
                        dot(cross(sub(a, c), sub(foot, c)), n) >= 0;
    if (inside) return float(std::abs(h) * std::sqrt(dot(n, n)));
    double best = 1e30;
    for (const auto& [u, v] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
        const V e = sub(v, u);
        const double s = std::clamp(dot(sub(p, u), e) / dot(e, e), 0.0, 1.0);
        const V q{u[0] + s * e[0], u[1] + s * e[1], u[2] + s * e[2]};
        best = std::min(best, dot(sub(p, q), sub(p, q)));
    }
    return float(std::sqrt(best));
}

// Points all round a triangle a few centimetres across, in its plane and off it: each region's
// border (corner to edge, edge to face) is where the nearest point is, not a fixed step past it.
TEST(ShapeLevels, DistanceToASmallTriangleMatchesItsNearestPointEverywhere) {
    using Corners = std::array<std::array<float, 3>, 3>;
    // Acute, then with its obtuse corner at a, at b and at c: past an obtuse corner the regions of
    // its two edges meet without the corner's between them.
    const Corners triangles[] = {
        {{{0.0f, 0.0f, 0.0f}, {0.06f, 0.01f, 0.0f}, {0.01f, 0.02f, 0.05f}}},
        {{{0.0f, 0.0f, 0.0f}, {0.06f, 0.01f, 0.0f}, {-0.03f, 0.0f, 0.03f}}},
        {{{0.0f, 0.0f, 0.0f}, {0.06f, 0.0f, 0.01f}, {0.09f, 0.02f, 0.04f}}},
        {{{0.0f, 0.01f, 0.0f}, {0.08f, 0.0f, 0.0f}, {0.04f, 0.01f, 0.015f}}},
    };
    for (const Corners& corners : triangles) {
        SCOPED_TRACE(corners[2][0]);
        OrganicShape t;
        for (const auto& q : corners)
            t.vertices.push_back(vertex(q[0], q[1], q[2]));
        t.indices = {0, 1, 2};
        int worse = 0;
        for (int i = -5; i <= 11; ++i)
            for (int j = -4; j <= 6; ++j)
                for (int k = -4; k <= 9; ++k) {
                    const std::array<float, 3> p{0.01f * float(i), 0.01f * float(j), 0.01f * float(k)};
                    const float want = reference_distance(p, corners);
                    const float got = distance_to_shape(p, t);
                    if (std::abs(got - want) > 1e-5f && ++worse <= 5)
                        ADD_FAILURE() << p[0] << " " << p[1] << " " << p[2] << ": " << got << " not " << want;
                }
        EXPECT_EQ(worse, 0);
    }
}

// The second surface is measured at each of its triangles, the last one too: a roof lifted over
// the square as the third triangle of b is seen only by its centre, as the square's corners all lie
// on b's first two.
TEST(ShapeLevels, DeviationReachesEveryTriangleOfTheSecondSurface) {
    OrganicShape roofed = flat_square();
    for (float x : {0.2f, 0.8f, 0.5f})
        roofed.vertices.push_back(vertex(x, 0.3f, x == 0.5f ? 0.8f : 0.2f));
    roofed.indices.insert(roofed.indices.end(), {4, 6, 5});
    EXPECT_NEAR(shape_deviation(flat_square(), roofed), 0.3f, 1e-5f);
    // Turned round, the roof's corners stand 0.3 over the square.
    EXPECT_NEAR(shape_deviation(roofed, flat_square()), 0.3f, 1e-5f);
}

// Without ground props (their first id 0) no id below the trees joins the bones' ids.
TEST(ShapeLevels, NoGroundPropsLeaveTheBonesAlone) {
    FirstShapeIds none;
    none.first_ground_prop_shape = 0;
    none.first_tree_shape = 3429;
    FirstShapeIds empty;
    empty.first_ground_prop_shape = 3429;
    empty.first_tree_shape = 3429;
    const std::vector<uint16_t> bones = leveled_shape_ids(animated_models(), empty);
    ASSERT_FALSE(bones.empty());
    EXPECT_EQ(leveled_shape_ids(animated_models(), none), bones);
}

// A flat 10 × 6 sheet (120 triangles, which the simplifier folds away) beside a flat 8 × 6 grid
// of 96 triangles that share no vertex (every corner is a seam of several wedges, which it cannot
// fold): the half level keeps 108 triangles; the quarter stops at the 96, 8/9 of that, and is kept;
// the eighth stops there too and, no lighter than the level before it, is dropped.
TEST(ShapeLevels, ALevelIsKeptOnlyWhenItHasAtMostNineTenthsOfTheLastOnesTriangles) {
    OrganicShape s;
    for (int j = 0; j <= 6; ++j)
        for (int i = 0; i <= 10; ++i)
            s.vertices.push_back(vertex(float(i), 0.0f, float(j)));
    for (uint32_t j = 0; j < 6; ++j)
        for (uint32_t i = 0; i < 10; ++i) {
            const uint32_t a = j * 11 + i, b = a + 1, c = a + 12, d = a + 11;
            s.indices.insert(s.indices.end(), {a, c, b, a, d, c});
        }
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 8; ++i) {
            const float x = float(i), z = 10.0f + float(j);
            for (const std::array<float, 6>& t :
                 {std::array<float, 6>{0, 0, 1, 1, 1, 0}, std::array<float, 6>{0, 0, 0, 1, 1, 1}}) {
                const auto base = uint32_t(s.vertices.size());
                for (int k = 0; k < 3; ++k)
                    s.vertices.push_back(vertex(x + t[size_t(2 * k)], 0.0f, z + t[size_t(2 * k + 1)]));
                s.indices.insert(s.indices.end(), {base, base + 1, base + 2});
            }
        }
    const std::vector<SimplifiedLevel> levels = simplify_shape_levels(s);
    std::vector<size_t> triangles;
    for (const SimplifiedLevel& level : levels)
        triangles.push_back(level.shape.indices.size() / 3);
    EXPECT_EQ(triangles, (std::vector<size_t>{108, 96}));
}

}  // namespace
}  // namespace mf::models
