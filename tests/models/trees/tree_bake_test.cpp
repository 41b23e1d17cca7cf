#include "models/trees/tree_bake.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <thread>

#include "base/panic.h"
#include "models/animated.h"
#include "models/shapes.h"
#include "world/core/switches.h"

namespace mf::models {
namespace {

// A quad of four own vertices from p0 with edges u and v.
OrganicShape quad(glm::vec3 p0, glm::vec3 u, glm::vec3 v, glm::vec3 normal,
                  std::array<float, 3> colour = {1, 1, 1}) {
    OrganicShape s;
    for (glm::vec3 p : {p0, p0 + u, p0 + u + v, p0 + v}) {
        ShapeVertex x;
        x.position = {p.x, p.y, p.z};
        x.normal = {normal.x, normal.y, normal.z};
        x.shade = colour;
        s.vertices.push_back(x);
    }
    s.indices = {0, 1, 2, 0, 2, 3};
    return s;
}

// A closed box of six quads.
OrganicShape box(glm::vec3 lo, glm::vec3 hi) {
    OrganicShape s;
    auto add = [&](const OrganicShape& q) {
        const uint32_t b = uint32_t(s.vertices.size());
        s.vertices.insert(s.vertices.end(), q.vertices.begin(), q.vertices.end());
        for (uint32_t i : q.indices)
            s.indices.push_back(i + b);
    };
    const glm::vec3 d = hi - lo;
    add(quad(lo, {0, d.y, 0}, {d.x, 0, 0}, {0, 0, -1}));
    add(quad({lo.x, lo.y, hi.z}, {d.x, 0, 0}, {0, d.y, 0}, {0, 0, 1}));
    add(quad(lo, {0, 0, d.z}, {0, d.y, 0}, {-1, 0, 0}));
    add(quad({hi.x, lo.y, lo.z}, {0, d.y, 0}, {0, 0, d.z}, {1, 0, 0}));
    add(quad(lo, {d.x, 0, 0}, {0, 0, d.z}, {0, -1, 0}));
    add(quad({lo.x, hi.y, lo.z}, {0, 0, d.z}, {d.x, 0, 0}, {0, 1, 0}));
    return s;
}

TEST(TreeMeshPieces, TessellationCountsAndCaps) {
    struct Case {
        glm::vec3 u, v;
        float step;
        size_t quads;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, 0.16f, 49},   // ceil(6.25) = 7 per side
        {{1, 0, 0}, {0, 1, 0}, 0.08f, 169},  // 13 per side
        {{0, 0, 0}, {0, 0, 0}, 0.16f, 1},    // degenerate: counts of 0 become 1
        {{20, 0, 0}, {0, 0.1f, 0}, 0.16f, 64},
    };
    for (const Case& c : cases) {
        const OrganicShape t = tessellate_shape(quad({0, 0, 0}, c.u, c.v, {0, 0, 1}), c.step);
        EXPECT_EQ(t.indices.size(), c.quads * 6) << c.step;
        EXPECT_EQ(t.vertices.size(), c.quads * 4);
    }
    // Non-local groups are copied unchanged.
    OrganicShape shared = quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    shared.indices = {0, 1, 2, 0, 2, 4};
    shared.vertices.push_back(shared.vertices[3]);
    EXPECT_EQ(tessellate_shape(shared, 0.16f).indices.size(), 6u);
}

TEST(TreeMeshPieces, GroundUndersideIsStripped) {
    struct Case {
        glm::vec3 p0, u, v, n;
        bool kept;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, -1, 0}, false},      // low, facing down
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, true},        // low, facing up
        {{0, 0, 0}, {0, 0.05f, 0}, {1, 0, 0}, {0, 0, -1}, true},   // a side reaching 0.05
        {{0, 0, 0}, {0, 0.04f, 0}, {1, 0, 0}, {0, 0, -1}, false},  // a low side
    };
    for (const Case& c : cases) {
        OrganicShape s = quad(c.p0, c.u, c.v, c.n);
        const OrganicShape above = quad({0, 2, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});
        s.vertices.insert(s.vertices.end(), above.vertices.begin(), above.vertices.end());
        for (uint32_t i : above.indices)
            s.indices.push_back(i + 4);
        strip_ground_underside(s);
        EXPECT_EQ(s.indices.size(), c.kept ? 12u : 6u) << c.n.y << " " << c.u.y;
    }
    // A shape whose every quad is dropped stays whole.
    OrganicShape only = quad({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, -1, 0});
    strip_ground_underside(only);
    EXPECT_EQ(only.indices.size(), 6u);
}

TEST(TreeMeshPieces, OcclusionShadesCodedAndWhiteColours) {
    struct Case {
        std::array<float, 3> colour;
        float shade;
        float r;
    } cases[] = {
        {{-3, 0, 0}, 1.0f, -3.0f},  {{-3, 0, 0}, 0.34f, -3.4455f}, {{1, 1, 1}, 0.5f, 1.5f},
        {{1, 1, 0.5f}, 0.3f, 1.0f}, {{1, 1, 1}, 0.3f, 1.66f},      {{-12, 0, 0}, 0.34f, -12.4455f},
    };
    for (const Case& c : cases) {
        auto colour = c.colour;
        shade_vertex_colour(colour, c.shade);
        EXPECT_NEAR(colour[0], c.r, 1e-4f) << c.colour[0] << " " << c.shade;
    }
}

TEST(TreeMeshPieces, BandSplitCutsLowTrunkQuadsAtTheHeights) {
    // A trunk side within the radius from 0 to 0.5: cut at the seven fixed heights and c = 0.3.
    const OrganicShape side = quad({0.2f, 0, -0.1f}, {0, 0.5f, 0}, {0, 0, 0.2f}, {1, 0, 0});
    const OrganicShape cut = split_shape_quads(side.vertices, side.indices, 0.3f, 0.5f);
    EXPECT_EQ(cut.indices.size(), 9u * 2 * 3);  // nine bands, each a quad fan of two triangles
    // A polygon touching a split height within 0.0001 is not cut there.
    const OrganicShape low = quad({0.2f, 0, -0.1f}, {0, 0.05505f, 0}, {0, 0, 0.2f}, {1, 0, 0});
    EXPECT_EQ(split_shape_quads(low.vertices, low.indices, 0.3f, 0.5f).indices.size(), 6u);
}

// A polygon through the given (x, y) corners at z = 0, each with its own normal (0, 0, k + 1) and
// shade k, so a new vertex shows which edge start it copies and what it interpolates.
std::vector<ShapeVertex> slice_polygon(std::initializer_list<std::array<float, 2>> corners) {
    std::vector<ShapeVertex> poly;
    float k = 0.0f;
    for (const auto& [x, y] : corners) {
        ShapeVertex v;
        v.position = {x, y, 0.0f};
        v.normal = {0.0f, 0.0f, k + 1.0f};
        v.uv = {x, y};
        v.shade = {k, k, k};
        poly.push_back(v);
        k += 1.0f;
    }
    return poly;
}

std::vector<std::vector<ShapeVertex>> all_slices(const std::vector<std::vector<ShapeVertex>>& in, float h) {
    std::vector<std::vector<ShapeVertex>> out;
    PolygonSlices slices = slice_polygons_at_height(in, h);
    while (auto p = slices.next())
        out.push_back(std::move(*p));
    return out;
}

TEST(PolygonSlicing, APolygonAcrossThePlaneGivesItsPartBelowThenAbove) {
    // The unit square at h = 0.5: two quadrilaterals, the lower one first.
    const auto square = slice_polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    const auto cut = all_slices({square}, 0.5f);
    ASSERT_EQ(cut.size(), 2u);
    ASSERT_EQ(cut[0].size(), 4u);
    ASSERT_EQ(cut[1].size(), 4u);
    for (const ShapeVertex& v : cut[0])
        EXPECT_LE(v.position[1], 0.5f);
    for (const ShapeVertex& v : cut[1])
        EXPECT_GE(v.position[1], 0.5f);
    // Below: (0,0), (1,0), then the edge (1,0)→(1,1) crosses and the walk back (0,1)→(0,0) crosses:
    // each new vertex lies on the plane with the normal of the vertex its edge starts from.
    EXPECT_EQ(cut[0][2].position, (std::array<float, 3>{1.0f, 0.5f, 0.0f}));
    EXPECT_EQ(cut[0][2].normal[2], 2.0f);  // edge from corner 1
    EXPECT_FLOAT_EQ(cut[0][2].shade[0], 1.5f);
    EXPECT_FLOAT_EQ(cut[0][2].uv[1], 0.5f);
    EXPECT_EQ(cut[0][3].position, (std::array<float, 3>{0.0f, 0.5f, 0.0f}));
    EXPECT_EQ(cut[0][3].normal[2], 4.0f);  // edge from corner 3
    EXPECT_FLOAT_EQ(cut[0][3].shade[0], 1.5f);
    // Above keeps the order: the crossing out of corner 1, corners 2 and 3, the crossing out of 3.
    EXPECT_EQ(cut[1][0].position, (std::array<float, 3>{1.0f, 0.5f, 0.0f}));
    EXPECT_EQ(cut[1][1].position, square[2].position);
    EXPECT_EQ(cut[1][2].position, square[3].position);
    EXPECT_EQ(cut[1][3].position, (std::array<float, 3>{0.0f, 0.5f, 0.0f}));
}

TEST(PolygonSlicing, PolygonsThatDoNotStraddleThePlanePassWhole) {
    struct Case {
        const char* what;
        std::vector<ShapeVertex> poly;
        size_t pieces;
    };
    const Case cases[] = {
        {"lowest y 0.00005 under the plane", slice_polygon({{0, 0.49995f}, {1, 0.49995f}, {1, 1}, {0, 1}}),
         1},
        {"wholly above", slice_polygon({{0, 0.6f}, {1, 0.6f}, {1, 1}}), 1},
        {"wholly below", slice_polygon({{0, 0}, {1, 0}, {1, 0.4f}, {0, 0.4f}}), 1},
        {"lowest y 0.0002 under the plane", slice_polygon({{0, 0.4998f}, {1, 0.4998f}, {1, 1}, {0, 1}}), 2},
    };
    for (const Case& c : cases) {
        const auto out = all_slices({c.poly}, 0.5f);
        ASSERT_EQ(out.size(), c.pieces) << c.what;
        if (c.pieces == 1) {
            ASSERT_EQ(out[0].size(), c.poly.size()) << c.what;
            for (size_t i = 0; i < c.poly.size(); ++i)
                EXPECT_EQ(out[0][i].position, c.poly[i].position) << c.what;
        }
    }
}

TEST(PolygonSlicing, ATriangleWithOneCornerBelowGivesATriangleAndAQuadrilateral) {
    const auto tri = slice_polygon({{0, 0}, {1, 1}, {-1, 1}});
    const auto cut = all_slices({tri}, 0.5f);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].size(), 3u);
    EXPECT_EQ(cut[1].size(), 4u);
    // Clipping on its own keeps the side asked for.
    EXPECT_EQ(clip_polygon_at_height(tri, 0.5f, PolygonSide::Below).size(), 3u);
    EXPECT_EQ(clip_polygon_at_height(tri, 0.5f, PolygonSide::Above).size(), 4u);
    EXPECT_TRUE(clip_polygon_at_height({}, 0.5f, PolygonSide::Above).empty());
}

TEST(PolygonSlicing, DegeneratePolygonsNeverComeOut) {
    // A point and a segment among whole polygons: only the square (cut in two) and the triangle
    // above the plane come out, in order.
    const auto square = slice_polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    const auto tri = slice_polygon({{0, 2}, {1, 2}, {1, 3}});
    const auto out =
        all_slices({slice_polygon({{0, 0}}), square, slice_polygon({{0, 0}, {0, 0.2f}}), tri}, 0.5f);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].size(), 4u);
    EXPECT_EQ(out[1].size(), 4u);
    EXPECT_EQ(out[2][0].position, tri[0].position);
}

OrganicShape joined(std::initializer_list<OrganicShape> parts) {
    OrganicShape s;
    for (const OrganicShape& p : parts) {
        const uint32_t b = uint32_t(s.vertices.size());
        s.vertices.insert(s.vertices.end(), p.vertices.begin(), p.vertices.end());
        for (uint32_t i : p.indices)
            s.indices.push_back(i + b);
    }
    return s;
}

TEST(HiddenQuads, ABoxInsideAnotherLosesItsQuads) {
    // The inner box comes first and a loose quad inside the outer box last: both go, in order.
    const OrganicShape inner = box({1, 1, 1}, {2, 2.5f, 2});
    const OrganicShape outer = box({0, 0, 0}, {4, 4, 4});
    const OrganicShape loose = quad({1, 3, 1}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});
    OrganicShape mesh = joined({inner, outer, loose});
    EXPECT_EQ(cull_hidden_quads(mesh), 7u);
    ASSERT_EQ(mesh.vertices.size(), 24u);
    ASSERT_EQ(mesh.indices.size(), 36u);
    for (size_t i = 0; i < 24; ++i)
        EXPECT_EQ(mesh.vertices[i].position, outer.vertices[i].position) << i;
    EXPECT_EQ(mesh.indices, outer.indices);

    // Inside means more than 0.01 blocks in from each face: an inner box whose far face lies
    // 0.005 short of the outer face keeps every quad that reaches it, only its near face goes;
    // 0.02 short, all six go; poking out, again only the near face.
    struct Depth {
        float far_face;
        size_t hidden;
    } depths[] = {{3.995f, 1}, {3.98f, 6}, {4.1f, 1}};
    for (int axis = 0; axis < 3; ++axis)
        for (const Depth& d : depths) {
            glm::vec3 hi(2.0f);
            hi[axis] = d.far_face;
            OrganicShape m = joined({box({0, 0, 0}, {4, 4, 4}), box({1, 1, 1}, hi)});
            EXPECT_EQ(cull_hidden_quads(m), d.hidden) << "axis " << axis << " at " << d.far_face;
        }
}

TEST(HiddenQuads, TouchingBoxesAndBadMeshesStayAsTheyAre) {
    struct Case {
        const char* what;
        OrganicShape mesh;
    };
    OrganicShape bad_index = joined({box({1, 1, 1}, {2, 2, 2}), box({0, 0, 0}, {4, 4, 4})});
    bad_index.indices[7] = 0;  // quad 1 points at quad 0's vertex
    OrganicShape triangles = joined({box({1, 1, 1}, {2, 2, 2}), box({0, 0, 0}, {4, 4, 4})});
    triangles.indices.resize(triangles.indices.size() - 3);
    Case cases[] = {
        {"two boxes that only touch", joined({box({0, 0, 0}, {1, 1, 1}), box({1, 0, 0}, {2, 1, 1})})},
        {"an index outside its quad", bad_index},
        {"not six indices a quad", triangles},
    };
    for (Case& c : cases) {
        const OrganicShape before = c.mesh;
        EXPECT_EQ(cull_hidden_quads(c.mesh), 0u) << c.what;
        EXPECT_EQ(c.mesh.indices, before.indices) << c.what;
        EXPECT_EQ(c.mesh.vertices.size(), before.vertices.size()) << c.what;
    }
}

TEST(HiddenQuads, AZeroAreaQuadMovesTheSearchOnByOne) {
    // A degenerate quad ahead of the inner box shifts the boxes off the six-quad grid: the search
    // steps past it and still finds both boxes.
    const OrganicShape flat = quad({1.5f, 1.5f, 1.5f}, {0, 0, 0}, {0, 0, 0}, {0, 1, 0});
    OrganicShape mesh = joined({flat, box({1, 1, 1}, {2, 2, 2}), box({0, 0, 0}, {4, 4, 4})});
    // The flat quad's corners lie inside the inner box too: it goes with the inner box's six.
    EXPECT_EQ(cull_hidden_quads(mesh), 7u);
    EXPECT_EQ(mesh.indices.size(), 36u);
}

TEST(HiddenQuads, EachQuadOfTheRangeIsAskedOfTheBoxesInOrder) {
    // The unit cube with a quarter inset, and a slanted copy of it twice as long in x further on.
    MeshBox cube;
    cube.first_quad = 50;
    cube.inset = glm::vec3(0.25f);
    cube.max = glm::vec3(1.0f);
    MeshBox slanted;
    slanted.first_quad = 100;
    slanted.corner = {4, 0, 0};
    slanted.frame = glm::mat3(glm::vec3(0.5f, 0, 0), glm::vec3(-0.5f, 1, 0), glm::vec3(0, 0, 1));
    slanted.inset = glm::vec3(0.1f);
    slanted.min = {4, 0, 0};
    slanted.max = {7, 1, 1};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        glm::vec3 at;
        float side;
        bool inside;
    } cases[] = {
        {"in the middle", {0.4f, 0.4f, 0.4f}, 0.2f, true},
        {"touching the inset", {0.25f, 0.4f, 0.4f}, 0.2f, false},
        {"just past the inset", {0.2501f, 0.4f, 0.4f}, 0.2f, true},
        {"reaching the far inset", {0.5f, 0.4f, 0.4f}, 0.25f, false},
        {"outside every box", {2, 2, 2}, 0.2f, false},
        // Inside the slanted box's bounds but left of its slanted face, then right of it.
        {"bounds only", {4.2f, 0.7f, 0.4f}, 0.1f, false},
        {"the slanted box", {5.2f, 0.7f, 0.4f}, 0.1f, true},
        {"a NaN corner", {nan, 0.4f, 0.4f}, 0.2f, false},
    };
    OrganicShape mesh;
    for (const Case& c : cases)
        mesh = joined({mesh, quad(c.at, {c.side, 0, 0}, {0, c.side, 0}, {0, 0, 1})});
    std::vector<bool> inside = {true};
    const MeshBox boxes[] = {cube, slanted};
    faces_inside_boxes(mesh.vertices, 0, std::size(cases), boxes, inside);
    ASSERT_EQ(inside.size(), std::size(cases) + 1);
    EXPECT_TRUE(inside[0]) << "what was in the list stays";
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(inside[i + 1], cases[i].inside) << cases[i].what;

    // Quad 0 lies inside the cube and quad 6 inside the slanted box: neither counts when it is
    // one of that box's own six quads by its index (first to first + 5).
    struct Own {
        const MeshBox* box;
        uint64_t first;
        size_t quad;
        bool buried;
    } owns[] = {{&cube, 0, 0, false}, {&cube, 1, 0, true}, {&slanted, 1, 6, false}, {&slanted, 0, 6, true}};
    for (const Own& o : owns) {
        MeshBox own = *o.box;
        own.first_quad = o.first;
        std::vector<bool> one;
        faces_inside_boxes(mesh.vertices, o.quad, o.quad + 1, std::span(&own, 1), one);
        EXPECT_EQ(one, std::vector<bool>{o.buried}) << "quad " << o.quad << ", the box from quad " << o.first;
    }

    // A part of the range; an empty range adds nothing; a quad past the vertices is a fault.
    std::vector<bool> part;
    faces_inside_boxes(mesh.vertices, 2, 4, boxes, part);
    EXPECT_EQ(part, (std::vector<bool>{true, false}));
    faces_inside_boxes(mesh.vertices, 4, 4, boxes, part);
    EXPECT_EQ(part.size(), 2u);
    EXPECT_THROW(faces_inside_boxes(mesh.vertices, 0, std::size(cases) + 1, boxes, part), Panic);
}

TEST(TreeMeshPieces, QuadSamplesOfTrunkAndLowRootQuads) {
    // Two quads laid end to end in one shape; their positions are replaced by the posed ones.
    OrganicShape shape = quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    const OrganicShape second = quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    for (const ShapeVertex& v : second.vertices)
        shape.vertices.push_back(v);
    for (uint32_t i : second.indices)
        shape.indices.push_back(i + 4);
    struct Case {
        const char* what;
        glm::vec3 p0, u, v;
        float c;
        bool trunk, low;
    };
    const Case cases[] = {
        {"on the trunk", {0.1f, 0.0f, 0.1f}, {0.2f, 0.0f, 0.0f}, {0.0f, 0.2f, 0.0f}, 0.7f, true, false},
        {"low and outside", {1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.7f, false, true},
        {"a short stump", {1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.6f, false, false},
        {"starting above the stump",
         {1.0f, 0.85f, 1.0f},
         {1.0f, 0.0f, 0.0f},
         {0.0f, 0.15f, 0.0f},
         0.7f,
         false,
         false},
        {"below 0.76", {1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.7f, 0.0f}, 0.7f, false, false},
        {"just past 0.76", {1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.78f, 0.0f}, 0.7f, false, true},
        {"up to 0.76 exactly",
         {1.0f, 0.0f, 1.0f},
         {1.0f, 0.0f, 0.0f},
         {0.0f, 0.76f, 0.0f},
         0.7f,
         false,
         false},
        {"starting at the stump's top plus 0.1",
         {1.0f, 0.8f, 1.0f},
         {1.0f, 0.0f, 0.0f},
         {0.0f, 0.15f, 0.0f},
         0.7f,
         false,
         false},
    };
    for (const Case& c : cases) {
        const OrganicShape posed = quad(c.p0, c.u, c.v, {0, 0, 1});
        std::vector<glm::vec3> positions(8, glm::vec3(9.0f));
        for (size_t k = 0; k < 4; ++k)
            positions[4 + k] = {posed.vertices[k].position[0], posed.vertices[k].position[1],
                                posed.vertices[k].position[2]};
        const auto samples = quad_samples(positions, shape.vertices, shape.indices, 2, 0.5f, c.c);
        ASSERT_EQ(samples.size(), 2u) << c.what;
        const QuadSample& q = samples[1];
        EXPECT_EQ(q.trunk, c.trunk) << c.what;
        EXPECT_EQ(q.low, c.low) << c.what;
        const glm::vec3 centre = c.p0 + 0.5f * (c.u + c.v);
        EXPECT_NEAR(q.angle, std::atan2(centre.z, centre.x), 1e-5f) << c.what;
        // The points lie on the posed quad.
        for (const glm::vec3& p : q.points) {
            EXPECT_GE(p.x, c.p0.x - 1e-5f);
            EXPECT_LE(p.y, c.p0.y + c.u.y + c.v.y + 1e-5f);
        }
    }
    // A unit quad: 7 × 7 sub-quads at 0.16, points of 13 × 13 at 0.08.
    std::vector<glm::vec3> unit(8);
    for (size_t k = 0; k < 8; ++k)
        unit[k] = {shape.vertices[k].position[0], shape.vertices[k].position[1],
                   shape.vertices[k].position[2]};
    const auto samples = quad_samples(unit, shape.vertices, shape.indices, 1, 0.5f, 0.7f);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].quads, 49u);
    EXPECT_EQ(samples[0].points.size(), 13u * 13u * 4u);
}

TEST(TreeLevels, EmptyMeshAndSingleBox) {
    const TreeLod empty = build_tree_lod({}, 0, 10.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(empty.levels[size_t(i)].indices.empty());
        EXPECT_TRUE(std::isinf(empty.errors[size_t(i)]));
    }
    // A closed box of 1 m in a 16 m model: filled, so no inner faces; the coarsest level covers
    // the box with few quads and every level's error lies within 0.5·V..2·V.
    const TreeLod lod = build_tree_lod(box({0, 0, 0}, {1, 1, 1}), 0, 16.0f);
    for (size_t i = 0; i < 3; ++i) {
        const float V = 16.0f / 256.0f * float(4 << i);
        EXPECT_GE(lod.errors[i], 0.5f * V) << i;
        EXPECT_LE(lod.errors[i], 2.0f * V) << i;
        EXPECT_FALSE(lod.levels[i].indices.empty());
    }
    EXPECT_LT(lod.levels[2].indices.size(), lod.levels[0].indices.size());
    // Level quads are whole cells of 4, 8 and 16 fine voxels: every edge a multiple of V.
    for (size_t i = 0; i < 3; ++i) {
        const float V = 16.0f / 256.0f * float(4 << i);
        float shortest = 1e9f;
        const auto& level = lod.levels[i];
        for (size_t q = 0; q + 3 < level.vertices.size(); q += 4) {
            for (int k = 0; k < 4; ++k) {
                const auto& a = level.vertices[q + size_t(k)].position;
                const auto& b = level.vertices[q + size_t((k + 1) % 4)].position;
                const float e = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
                shortest = std::min(shortest, e);
            }
        }
        EXPECT_NEAR(shortest, V, 1e-4f) << "level " << i + 1;
    }
}

// The fine grid spans the mesh's box with a margin of height/16 in cells of height/256, one cell
// more than the extent needs on each axis; a coarse cell is solid when the surface inside it covers
// at least 60 % of it seen along some axis; pockets the outside cannot reach are filled, so a
// closed box becomes a solid block with no inner faces, and a thin sliver leaves nothing.
TEST(TreeLevels, VoxelGridsCoverTheSurfaceAndFillClosedPockets) {
    const OrganicShape cube = box({0, 0, 0}, {1, 1, 1});
    const OccupancyGrid fine = voxelize_surface(cube, 16.0f);
    EXPECT_EQ(fine.nx, 49u);  // (1 + 2 × 1) / 0.0625 + 1
    EXPECT_EQ(fine.ny, 49u);
    EXPECT_FLOAT_EQ(fine.cell, 0.0625f);
    EXPECT_FLOAT_EQ(fine.origin.x, -1.0f);
    // Level 1 (cells of 4): the faces at 0 and 1 fall in coarse cells 4 and 8. A cell of layer 8
    // holds one fine layer of its face, all it needs; where two far faces meet, a cell holds only
    // their edge line and stays empty. The inside, which no sample reaches, is filled.
    const OccupancyGrid coarse = coarsen_occupancy(fine, 4, 0.6f);
    EXPECT_EQ(coarse.nx, 13u);
    EXPECT_FLOAT_EQ(coarse.cell, 0.25f);
    for (uint64_t z = 0; z < coarse.nz; ++z)
        for (uint64_t y = 0; y < coarse.ny; ++y)
            for (uint64_t x = 0; x < coarse.nx; ++x) {
                const bool cube = x >= 4 && x <= 8 && y >= 4 && y <= 8 && z >= 4 && z <= 8;
                const int far = int(x == 8) + int(y == 8) + int(z == 8);
                EXPECT_EQ(coarse.solid[coarse.index(x, y, z)], cube && far < 2 ? 1 : 0)
                    << x << " " << y << " " << z;
            }
    // Its mesh has no face inside the block: every quad lies on its outer planes.
    const OrganicShape level = build_lod_level_mesh(coarse, {}, {}, 2.0f, true);
    EXPECT_FALSE(level.indices.empty());
    for (const ShapeVertex& v : level.vertices) {
        const int a = v.normal[0] != 0.0f ? 0 : v.normal[1] != 0.0f ? 1 : 2;
        const float plane = (v.position[size_t(a)] + 1.0f) / 0.25f;
        EXPECT_TRUE(plane == 4.0f || plane == 8.0f || plane == 9.0f) << plane;
    }
    // A sliver far thinner than a cell sets fine voxels but no coarse cell.
    OrganicShape sliver = quad({0, 0, 0}, {1, 0, 0}, {0, 0.01f, 0}, {0, 0, 1});
    const OccupancyGrid thin = coarsen_occupancy(voxelize_surface(sliver, 16.0f), 4, 0.6f);
    EXPECT_EQ(std::count(thin.solid.begin(), thin.solid.end(), 1), 0);
}

// The 60 % rule on one coarse cell of 4 × 4 × 4 fine voxels: a flat patch of 10 of its 16
// columns makes it solid, 9 do not; the patch counts along whichever axis it faces.
TEST(TreeLevels, ACoarseCellIsSolidFromSixtyPercentCover) {
    struct Case {
        int axis;  // the axis the patch faces
        int covered;
        bool solid;
    };
    const Case cases[] = {{0, 10, true}, {0, 9, false}, {1, 10, true},
                          {1, 9, false}, {2, 16, true}, {2, 0, false}};
    for (const Case& c : cases) {
        OccupancyGrid fine;
        fine.nx = fine.ny = fine.nz = 4;
        fine.cell = 0.1f;
        fine.bits.assign(1, 0);
        for (int i = 0; i < c.covered; ++i) {
            uint64_t p[3];
            p[c.axis] = 2;
            p[(c.axis + 1) % 3] = uint64_t(i % 4);
            p[(c.axis + 2) % 3] = uint64_t(i / 4);
            const uint64_t at = fine.index(p[0], p[1], p[2]);
            fine.bits[at / 64] |= uint64_t(1) << (at % 64);
        }
        const OccupancyGrid coarse = coarsen_occupancy(fine, 4, 0.6f);
        ASSERT_EQ(coarse.solid.size(), 1u);
        EXPECT_EQ(coarse.solid[0], c.solid ? 1 : 0) << c.axis << " " << c.covered;
    }
}

// A coarse grid of unit cells at the origin with the listed cells solid.
OccupancyGrid solid_cells(uint64_t nx, uint64_t ny, uint64_t nz,
                          std::initializer_list<std::array<uint64_t, 3>> cells) {
    OccupancyGrid g;
    g.nx = nx, g.ny = ny, g.nz = nz;
    g.solid.assign(nx * ny * nz, 0);
    for (const auto& c : cells)
        g.solid[g.index(c[0], c[1], c[2])] = 1;
    return g;
}

// Every slot of a cell's colours holds `a` with weight 1.
CellColours same_in_every_slot(const LodAttributes& a) {
    CellColours c{};
    for (auto& slot : c)
        slot = {a.r, a.g, a.b, a.a, a.s, a.d, 1.0f};
    return c;
}

// Visible faces become quads merged along y alone (with the vertical-only flag) while within the
// colour tolerances: a lone cell gives its six faces, a column its four tall sides and two ends,
// a row along x one quad per cell on its long sides.
TEST(TreeLevels, BlockMeshesMergeVisibleFacesAlongYOnly) {
    const LodAttributes mean{0.3f, 0.4f, 0.2f, 1.0f, 0.85f, 1.0f};
    struct Case {
        const char* what;
        OccupancyGrid grid;
        bool vertical_only;
        size_t quads;
    };
    const Case cases[] = {
        {"one cell", solid_cells(1, 1, 1, {{0, 0, 0}}), true, 6},
        {"column of five", solid_cells(1, 5, 1, {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}}),
         true, 6},
        {"row of three along x", solid_cells(3, 1, 1, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), true, 14},
        {"row of three along z", solid_cells(1, 1, 3, {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}), true, 14},
        {"row of three merged both ways", solid_cells(3, 1, 1, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), false, 6},
        {"a slab of 2 × 2 × 2",
         solid_cells(
             2, 2, 2,
             {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}),
         true, 16},
        {"cells on the grid's edge and an inner one", solid_cells(3, 3, 3, {{1, 1, 1}}), true, 6},
    };
    for (const Case& c : cases) {
        const OrganicShape m = build_lod_level_mesh(c.grid, {}, mean, 2.0f, c.vertical_only);
        ASSERT_EQ(m.vertices.size(), 4 * c.quads) << c.what;
        ASSERT_EQ(m.indices.size(), 6 * c.quads) << c.what;
        for (size_t q = 0; q < c.quads; ++q) {
            const uint32_t b = uint32_t(4 * q);
            const std::vector<uint32_t> want{b, b + 1, b + 2, b, b + 2, b + 3};
            EXPECT_TRUE(std::equal(want.begin(), want.end(), m.indices.begin() + ptrdiff_t(6 * q))) << c.what;
            // The corners wind round the face's outward normal.
            const auto p = [&](size_t k) {
                const auto& v = m.vertices[4 * q + k].position;
                return glm::vec3(v[0], v[1], v[2]);
            };
            const auto& n = m.vertices[4 * q].normal;
            EXPECT_GT(glm::dot(glm::cross(p(1) - p(0), p(2) - p(0)), glm::vec3(n[0], n[1], n[2])), 0.0f)
                << c.what;
            EXPECT_EQ(glm::length(glm::vec3(n[0], n[1], n[2])), 1.0f) << c.what;
        }
    }
    // The column's sides stand five cells tall on the plane past the cell; its ends are one cell.
    const OrganicShape column = build_lod_level_mesh(cases[1].grid, {}, mean, 2.0f, true);
    const auto& first = column.vertices;  // +X comes first
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(first[k].position[0], 1.0f);
    float lo = 1e9f, hi = -1e9f;
    for (size_t k = 0; k < 4; ++k)
        lo = std::min(lo, first[k].position[1]), hi = std::max(hi, first[k].position[1]);
    EXPECT_EQ(hi - lo, 5.0f);
}

// Two stacked cells whose faces differ in one attribute merge only while the difference stays
// strictly below the tolerance × 2: colour 0.03 on square roots, alpha 0.08, surface value 0.1,
// shade 0.05. Merged the column is 6 quads, apart 10 (its four sides split).
TEST(TreeLevels, BlockMeshesMergeOnlyFacesWithinTheColourTolerances) {
    const OccupancyGrid column = solid_cells(1, 2, 1, {{0, 0, 0}, {0, 1, 0}});
    const LodAttributes base{0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f};
    struct Case {
        const char* what;
        LodAttributes upper;
        bool merged;
    };
    auto with = [&](int field, float value) {
        LodAttributes a = base;
        float* f[] = {&a.r, &a.g, &a.b, &a.a, &a.s, &a.d};
        *f[field] = value;
        return a;
    };
    const Case cases[] = {
        {"red 0.25 and 0.5", with(0, 0.5f), false},   // square roots 0.5 and 0.707
        {"red 0.25 and 0.28", with(0, 0.28f), true},  // 0.5 and 0.529
        {"blue 0.25 and 0.3", with(2, 0.3f), true},   // 0.5 and 0.548
        {"blue 0.25 and 0.32", with(2, 0.32f), false}, {"alpha 0.15 apart", with(3, 0.65f), true},
        {"alpha 0.17 apart", with(3, 0.67f), false},   {"surface 0.19 apart", with(4, 0.69f), true},
        {"surface 0.21 apart", with(4, 0.71f), false}, {"shade 0.09 apart", with(5, 0.59f), true},
        {"shade 0.11 apart", with(5, 0.61f), false},
    };
    for (const Case& c : cases) {
        LodColourMap colours;
        colours[column.index(0, 0, 0)] = same_in_every_slot(base);
        colours[column.index(0, 1, 0)] = same_in_every_slot(c.upper);
        const OrganicShape m = build_lod_level_mesh(column, colours, base, 2.0f, true);
        EXPECT_EQ(m.indices.size() / 6, c.merged ? 6u : 10u) << c.what;
    }
}

// A face takes its cell's own slot, else every weighted slot of its cell, else the mean; the level
// vertex carries −2 − alpha (−3 past 1) and the surface byte plus the shade in its texture
// coordinates, its colour clamped to 0..1.
TEST(TreeLevels, BlockVerticesCarryTheirFacesAttributes) {
    const OccupancyGrid two = solid_cells(3, 1, 1, {{0, 0, 0}, {2, 0, 0}});
    const LodAttributes mean{0.1f, 0.2f, 0.3f, 1.0f, 0.85f, 1.0f};
    LodColourMap colours;
    CellColours c{};
    c[0] = {1.5f, 0.5f, 0.25f, 0.6f, 0.4f, 0.7f, 2.0f};  // +X, weight 2: the means are half
    c[2] = {0.2f, 0.2f, 0.2f, 2.4f, 2.4f, 0.4f, 1.0f};   // +Y
    colours[two.index(0, 0, 0)] = c;
    const OrganicShape m = build_lod_level_mesh(two, colours, mean, 2.0f, true);
    ASSERT_EQ(m.indices.size() / 6, 12u);
    auto face = [&](size_t cell_x, int axis, float sign) -> const ShapeVertex& {
        for (size_t q = 0; q < m.vertices.size() / 4; ++q) {
            const ShapeVertex& v = m.vertices[4 * q];
            if (v.normal[size_t(axis)] == sign &&
                std::floor(v.position[0] - (axis == 0 && sign > 0 ? 0.5f : 0.0f)) == float(cell_x))
                return v;
        }
        ADD_FAILURE() << "no face " << cell_x << " " << axis << " " << sign;
        return m.vertices[0];
    };
    // Its own slot: r 0.75, g 0.25, b 0.125, alpha 0.3, surface 0.2 → 51, shade 0.35.
    const ShapeVertex& px = face(0, 0, 1.0f);
    EXPECT_FLOAT_EQ(px.uv[0], -2.3f);
    EXPECT_FLOAT_EQ(px.uv[1], 51.0f + 0.35f);
    EXPECT_FLOAT_EQ(px.shade[0], 0.75f);
    EXPECT_FLOAT_EQ(px.shade[2], 0.125f);
    // +Y: alpha 2.4 → −3, surface 2.4 → 255, shade 0.4.
    const ShapeVertex& py = face(0, 1, 1.0f);
    EXPECT_FLOAT_EQ(py.uv[0], -3.0f);
    EXPECT_FLOAT_EQ(py.uv[1], 255.4f);
    // −Z has no slot of its own: both slots summed, (1.7, 0.7, 0.45, 3.0, 2.8, 1.1) / 3, red clamped.
    const ShapeVertex& nz = face(0, 2, -1.0f);
    EXPECT_FLOAT_EQ(nz.shade[0], std::min(1.0f, 1.7f / 3.0f));
    EXPECT_FLOAT_EQ(nz.uv[0], -3.0f);
    EXPECT_FLOAT_EQ(nz.uv[1], std::round(2.8f / 3.0f * 255.0f) + 1.1f / 3.0f);
    // The cell without an entry takes the mean; a surface below 0.15 counts as 0.15 and a shade of
    // 1 or more as 0.999.
    const ShapeVertex& other = face(2, 1, 1.0f);
    EXPECT_FLOAT_EQ(other.shade[1], 0.2f);
    EXPECT_FLOAT_EQ(other.uv[0], -3.0f);
    EXPECT_FLOAT_EQ(other.uv[1], 217.0f + 0.999f);
    const OrganicShape dim = build_lod_level_mesh(two, {}, {0.1f, 0.2f, 0.3f, 0.5f, 0.05f, 0.2f}, 2.0f, true);
    EXPECT_FLOAT_EQ(dim.vertices[0].uv[0], -2.5f);
    EXPECT_FLOAT_EQ(dim.vertices[0].uv[1], 38.0f + 0.2f);
    // A surface just over 1 is 255 already.
    const OrganicShape bright =
        build_lod_level_mesh(two, {}, {0.1f, 0.2f, 0.3f, 0.5f, 1.05f, 0.2f}, 2.0f, true);
    EXPECT_FLOAT_EQ(bright.vertices[0].uv[1], 255.0f + 0.2f);
}

TEST(TreeLevels, ErrorOfAnExactCoverAndOfAFarLevel) {
    // Samples on the level surface: exactly 0.5·V; samples far away: the 2·V cap.
    const OrganicShape level = quad({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});
    std::vector<glm::vec3> on;
    for (int x = 0; x <= 20; ++x)
        for (int z = 0; z <= 20; ++z)
            on.push_back({float(x) * 0.05f, 0.0f, float(z) * 0.05f});
    EXPECT_FLOAT_EQ(measure_lod_error(level, on, 0.25f), 0.125f);
    std::vector<glm::vec3> far = {{0.5f, 5, 0.5f}};
    EXPECT_FLOAT_EQ(measure_lod_error(level, far, 0.25f), 0.5f);
    EXPECT_TRUE(std::isinf(measure_lod_error({}, on, 0.25f)));
    EXPECT_TRUE(std::isinf(measure_lod_error(level, {}, 0.25f)));
}

TEST(TreeLevels, TheErrorIsTheNinetyNinthPercentileOfBothWays) {
    // One sample 3 m above a 1 m quad (V = 4: one lattice triangle per half): the distances are 3
    // (sample to quad) and twice the distance from each half's centroid to the sample; the
    // element at floor(2 × 0.99) = 1 is a centroid's.
    const OrganicShape level = quad({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});
    const float centroid = std::sqrt(2.0f / 36.0f + 9.0f);
    EXPECT_NEAR(measure_lod_error(level, {{0.5f, 3.0f, 0.5f}}, 4.0f), centroid, 1e-5f);
    // Below half a cell the error is half a cell.
    EXPECT_FLOAT_EQ(measure_lod_error(level, {{0.5f, 1.0f, 0.5f}}, 4.0f), 2.0f);
}

TEST(TreeLevels, NearestBoxDistanceOverOneCell) {
    const std::vector<LodBox> boxes = {{{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}},
                                       {{3.0f, 0.0f, 0.0f}, {4.0f, 2.0f, 1.0f}}};
    LodBoxCells cells;
    cells[{0, 0, 0}] = {0, 1};
    cells[{1, 0, 0}] = {1};
    cells[{9, 9, 9}] = {2};  // names a box that is not there
    struct Case {
        glm::vec3 p;
        LodCell cell;
        float m;
        float expected;
        const char* what;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f}, {0, 0, 0}, 10.0f, 0.0f, "inside a box"},
        {{2.0f, 0.5f, 0.5f}, {0, 0, 0}, 10.0f, 1.0f, "between two boxes"},
        {{2.0f, 0.5f, 3.5f}, {1, 0, 0}, 10.0f, std::hypot(1.0f, 2.5f), "off a corner edge"},
        {{2.0f, 0.5f, 0.5f}, {0, 0, 0}, 0.25f, 0.25f, "a smaller minimum stays"},
        {{2.0f, 0.5f, 0.5f}, {5, 0, 0}, 7.0f, 7.0f, "a cell without boxes"},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(nearest_box_distance(cells, boxes, c.p, c.cell, c.m), c.expected, 1e-6f) << c.what;
    EXPECT_THROW(nearest_box_distance(cells, boxes, {0.0f, 0.0f, 0.0f}, {9, 9, 9}, 1.0f), Panic);
}

TEST(TreeLevels, NearestPointStepOverOneCell) {
    LodPointCells cells;
    cells[{0, 0, 0}] = {{3.0f, 0.0f, 0.0f}};
    cells[{1, 0, 0}] = {{7.0f, 0.0f, 0.0f}, {0.0f, 4.0f, 0.0f}, {std::nanf(""), 0.0f, 0.0f}};
    cells[{2, 0, 0}] = {};
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        LodCell cell;
        float m;
        float expected;
        const char* what;
    };
    const Case cases[] = {
        {{0, 0, 0}, 5.0f, 3.0f, "a nearer point lowers the minimum"},
        {{0, 0, 0}, 2.0f, 2.0f, "a farther point leaves it"},
        {{1, 0, 0}, inf, 4.0f, "the nearest of the cell's points, a NaN distance skipped"},
        {{1, 0, 0}, nan, 4.0f, "a number replaces a NaN minimum"},
        {{9, 9, 9}, inf, inf, "a key not in the map"},
        {{2, 0, 0}, 5.0f, 5.0f, "an empty list"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nearest_point_distance(cells, {0.0f, 0.0f, 0.0f}, c.m, c.cell), c.expected) << c.what;
    EXPECT_EQ(nearest_point_distance(LodPointCells{}, {0.0f, 0.0f, 0.0f}, inf, {0, 0, 0}), inf);
}

TEST(TreeShading, OpenAndBuriedPoints) {
    // A solid 2 m box: a point on its top facing up sees the sky; one deep inside sees none.
    const TreeShadingGrid g = build_tree_shading_grid(box({0, 0, 0}, {2, 2, 2}), 16.0f);
    // Above the grid's margin the first probe lies outside: fully open.
    EXPECT_FLOAT_EQ(tree_occlusion_at(g, {1, 3.2f, 1}, {0, 1, 0}), 1.0f);
    EXPECT_GT(tree_occlusion_at(g, {1, 2.01f, 1}, {0, 1, 0}), 0.99f);
    const float buried = tree_occlusion_at(g, {1, 1, 1}, {0, 0, 0});
    EXPECT_NEAR(buried, 1.0f - 0.55f * 0.65f / 0.72f, 1e-4f);
    // The probes walk out to 2.55 cells (cells of 0.5 m, the solid cells reaching 2.5 m): from
    // 1.3 m up only the fifth probe leaves the solid and sees the sky; from 1.2 m none does.
    EXPECT_GT(tree_occlusion_at(g, {1, 1.3f, 1}, {0, 1, 0}), 0.9f);
    EXPECT_NEAR(tree_occlusion_at(g, {1, 1.2f, 1}, {0, 1, 0}), 0.5035f, 1e-3f);
    // The underside is shaded below the top.
    EXPECT_LT(tree_occlusion_at(g, {1, -0.01f, 1}, {0, -1, 0}), 1.0f);
}

// A probe in the grid's first cells along an axis is inside the grid: it takes that cell's sky
// (the box still hides part of it), not the open sky beyond the grid.
TEST(TreeShading, TheFirstCellsOfTheGridAreInsideIt) {
    const TreeShadingGrid g = build_tree_shading_grid(box({0, 0, 0}, {2, 2, 2}), 16.0f);
    ASSERT_EQ(g.grid.origin, glm::vec3(-1.0f));
    ASSERT_EQ(g.grid.cell, 0.5f);
    const float S = world::tree_ao_strength();
    const struct {
        glm::vec3 p, n;
        int64_t x, y, z;  // the cell of the first probe, 0.55 cells out
    } cases[] = {
        {{-0.6f, 1, 1}, {-1, 0, 0}, 0, 4, 4},
        {{1, -0.6f, 1}, {0, -1, 0}, 4, 0, 4},
        {{1, 1, -0.6f}, {0, 0, -1}, 4, 4, 0},
    };
    for (const auto& c : cases) {
        const float V = sky_visibility(g.grid, c.x, c.y, c.z);
        ASSERT_LT(V, 0.99f);
        EXPECT_FLOAT_EQ(tree_occlusion_at(g, c.p, c.n),
                        std::min(1.0f, std::max(0.34f, 1.0f - S * (1.0f - V) / 0.72f)))
            << c.x << " " << c.y << " " << c.z;
    }
}

// Leaf cards span their whole tile: the tile coordinates of a tree's leaf shapes run from 0 to 64
// across each card.
TEST(TreeShapes, LeafCardsSpanTheirTile) {
    const Model& oak = animated_model("tree-oak-old");
    size_t leaf_bones = 0;
    for (size_t b = 0; b < oak.bones.size(); ++b) {
        if (oak.bones[b].name.find("leaf") == std::string::npos) continue;
        const auto id = bone_shape_id(oak, b);
        ASSERT_TRUE(id) << oak.bones[b].name;
        ++leaf_bones;
        float lo_u = 1e9f, hi_u = -1e9f, lo_v = 1e9f, hi_v = -1e9f;
        for (const ShapeVertex& v : shape_atlas().shapes[*id - 1].vertices) {
            if (v.shade[0] >= -0.5f) continue;
            lo_u = std::min(lo_u, v.shade[1]), hi_u = std::max(hi_u, v.shade[1]);
            lo_v = std::min(lo_v, v.shade[2]), hi_v = std::max(hi_v, v.shade[2]);
        }
        EXPECT_EQ(lo_u, 0.0f) << oak.bones[b].name;
        EXPECT_EQ(hi_u, 64.0f) << oak.bones[b].name;
        EXPECT_EQ(lo_v, 0.0f) << oak.bones[b].name;
        EXPECT_EQ(hi_v, 64.0f) << oak.bones[b].name;
    }
    EXPECT_EQ(leaf_bones, 2u);
}

TEST(TreeVariants, TheTableTurnsScalesAndHides) {
    const Model& oak = animated_model("tree-oak-old");
    const TreeVariant v0 = tree_variant(oak, 0);
    for (size_t i = 0; i < oak.bones.size(); ++i) {
        EXPECT_EQ(v0.present[i], 1);
        EXPECT_EQ(v0.scales[i], glm::vec3(1.0f));
    }
    const TreeVariant v2 = tree_variant(oak, 2);
    for (size_t i = 0; i < oak.bones.size(); ++i) {
        EXPECT_EQ(v2.present[i], oak.bones[i].name == "left_vine" ? 0 : 1) << oak.bones[i].name;
        if (oak.bones[i].name == "head") {
            EXPECT_FLOAT_EQ(v2.scales[i].x, 1.12f);
            EXPECT_FLOAT_EQ(v2.rotations[i].y, 0.1986693f);
        }
    }
    const TreeVariant v1 = tree_variant(oak, 1);
    for (size_t i = 0; i < oak.bones.size(); ++i)
        if (oak.bones[i].name == "left_leaf") EXPECT_FLOAT_EQ(v1.scales[i].y, 1.12f);
}

// A tree-like model of bones "root", "body" and "head" over a small atlas: the body a quad of
// area exactly 0.25, the head one of 0.15; the root is shaped only when `shaped_root`.
struct SmallTree {
    Model model;
    std::vector<OrganicShape> atlas;
};
SmallTree small_tree(std::string id, bool shaped_root) {
    SmallTree t;
    t.model.id = std::move(id);
    t.model.height = 4.0f;
    t.model.bones = {{"root", -1, {}, {}, std::nullopt},
                     {"body", 0, {}, {}, uint16_t(0)},
                     {"head", 1, {}, {}, uint16_t(1)}};
    if (shaped_root) t.model.bones[0].shape = uint16_t(2);
    t.atlas.resize(110);
    t.atlas[104] = quad({0, 1, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 1});
    t.atlas[105] = quad({0, 2, 0}, {0.3f, 0, 0}, {0, 0.5f, 0}, {0, 0, 1});
    t.atlas[106] = quad({-0.5f, 0, -0.5f}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});
    return t;
}

bool is_placeholder(const OrganicShape& s) {
    return s.vertices.size() == 3 && s.indices == std::vector<uint32_t>{0, 1, 2} &&
           s.vertices[0].normal == std::array<float, 3>{0, 1, 0} &&
           s.vertices[0].shade == std::array<float, 3>{1, 1, 1};
}

TEST(TreeBake, AModelWithoutAShapedRootKeepsItsListLengthsWithPlaceholders) {
    const SmallTree t = small_tree("tree-test-rootless", false);
    for (uint8_t v = 0; v < 3; ++v) {
        const TreeVariantMeshes m = build_tree_variant_meshes(t.atlas, t.model, v);
        ASSERT_EQ(m.whole.indices.size(), 12u) << int(v);
        // Unturned and unscaled (variant 0) the quad of area exactly 0.25 stays in the coarse
        // mesh and the one of 0.15 does not.
        if (v == 0) {
            ASSERT_EQ(m.whole_coarse.vertices.size(), 4u);
            EXPECT_EQ(m.whole_coarse.vertices[0].position, m.whole.vertices[0].position);
        }
        ASSERT_EQ(m.lods.size(), 4u);
        for (const OrganicShape& l : m.lods) {
            EXPECT_EQ(l.indices, m.whole.indices);
            EXPECT_EQ(l.vertices.size(), m.whole.vertices.size());
        }
        ASSERT_EQ(m.parts.size(), 11u);
        EXPECT_EQ(m.parts[0].indices, m.whole.indices);
        for (size_t k = 1; k < 11; ++k)
            EXPECT_TRUE(is_placeholder(m.parts[k])) << k;
        EXPECT_EQ(tree_lod_errors_of(t.model.id, v), (std::array<float, 3>{0, 0, 0}));
        for (const auto& sector : tree_root_sectors_of(t.model.id, v))
            EXPECT_TRUE(sector.empty());
    }
    // With the split switch clear only the two whole meshes come back.
    const TreeVariantMeshes plain = build_tree_variant_meshes(t.atlas, t.model, 0, false);
    EXPECT_EQ(plain.whole.indices.size(), 12u);
    EXPECT_EQ(plain.whole_coarse.indices.size(), 6u);
    EXPECT_TRUE(plain.lods.empty());
    EXPECT_TRUE(plain.parts.empty());
    // A shaped root that was never kept before tessellation is a broken invariant.
    const SmallTree unkept = small_tree("tree-test-unkept", true);
    EXPECT_THROW(build_tree_variant_meshes(unkept.atlas, unkept.model, 0), Panic);
    EXPECT_NO_THROW(build_tree_variant_meshes(unkept.atlas, unkept.model, 0, false));
}

TEST(TreeBake, TheMeshWorkersFillEveryJobsOwnSlot) {
    const SmallTree a = small_tree("tree-test-a", false);
    SmallTree b = small_tree("tree-test-b", false);
    b.model.bones[2].shape.reset();  // no head: a smaller tree
    std::vector<TreeMeshJob> jobs;
    for (const Model* m : std::initializer_list<const Model*>{&a.model, &b.model})
        for (uint8_t v = 0; v < 3; ++v)
            jobs.push_back({m, v});
    TreeMeshResults results;
    results.slots.resize(jobs.size());
    std::atomic<size_t> counter{0};
    const TreeMeshShared shared{a.atlas, true};
    std::vector<std::thread> pool;
    for (int k = 0; k < 4; ++k)
        pool.emplace_back([&] { tree_mesh_worker(counter, jobs, shared, results); });
    for (auto& t : pool)
        t.join();
    for (size_t i = 0; i < jobs.size(); ++i) {
        ASSERT_TRUE(results.slots[i].has_value()) << i;
        EXPECT_EQ(results.slots[i]->whole.indices.size(), i < 3 ? 12u : 6u) << i;
        EXPECT_EQ(results.slots[i]->lods.size() + results.slots[i]->parts.size(), 15u) << i;
    }
    EXPECT_GE(counter.load(), jobs.size());
}

TEST(TreeMeshPieces, QuadsSplitByTheirCornerPositions) {
    const OrganicShape first = quad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    const OrganicShape second = quad({5, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    const OrganicShape two = concat_meshes(first, second);
    ASSERT_EQ(two.indices.size(), 12u);
    EXPECT_EQ(two.indices[6], 4u);
    // Three of the first quad's corners are not enough; all four of the second's are.
    const std::vector<std::array<float, 3>> set = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {5, 0, 0},
                                                   {6, 0, 0}, {6, 1, 0}, {5, 1, 0}};
    const auto [outside, inside] = split_quads_by_positions(two, set);
    ASSERT_EQ(inside.vertices.size(), 4u);
    EXPECT_EQ(inside.vertices[0].position, (std::array<float, 3>{5, 0, 0}));
    EXPECT_EQ(inside.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    ASSERT_EQ(outside.vertices.size(), 4u);
    EXPECT_EQ(outside.vertices[0].position, (std::array<float, 3>{0, 0, 0}));
    // -0.0 is not the bit pattern of 0.0.
    const std::vector<std::array<float, 3>> negative_zero = {{-0.0f, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    EXPECT_TRUE(split_quads_by_positions(first, negative_zero).second.vertices.empty());
    OrganicShape broken = second;
    broken.vertices.resize(3);
    EXPECT_THROW(split_quads_by_positions(broken, set), Panic);
    std::vector<OrganicShape> list;
    push_placeholder_pair(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(is_placeholder(list[0]) && is_placeholder(list[1]));
}

// The bake over an archive of two small tree models: 2 × 3 items × 17 meshes in plan order.
TEST(TreeBake, ShapesComeInPlanOrderWithMeasuredLevels) {
    static std::vector<Model> archive = {animated_model("tree-krummholz"),
                                         animated_model("tree-spruce-snow-young")};
    const auto start = std::chrono::steady_clock::now();
    const ShapeAtlas atlas = assemble_shape_atlas(embedded_atlas_sources(), tree_bakes(archive));
    std::printf("two tree models baked in %.0f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    const auto trees = tree_models_of_archive(archive);
    ASSERT_EQ(trees.size(), 2u);
    const uint32_t E = 2, first = 3429;
    EXPECT_EQ(atlas.first.first_cave_prop_shape, first + 51 * E);
    for (uint32_t id = first; id < first + 51 * E; ++id) {
        const OrganicShape& s = atlas.shapes[id - 1];
        ASSERT_TRUE(!s.indices.empty() && s.indices.size() % 3 == 0) << id;
        for (uint32_t i : s.indices)
            ASSERT_LT(i, s.vertices.size()) << id;
    }
    for (size_t m = 0; m < trees.size(); ++m) {
        for (uint8_t v = 0; v < 3; ++v) {
            const size_t item = m * 3 + v;
            const OrganicShape& whole = atlas.shapes[first - 1 + 2 * item];
            const OrganicShape& coarse = atlas.shapes[first - 1 + 2 * item + 1];
            const OrganicShape& level1 = atlas.shapes[first + 6 * E - 1 + 4 * item];
            const OrganicShape& level3 = atlas.shapes[first + 6 * E - 1 + 4 * item + 2];
            const OrganicShape& upper = atlas.shapes[first + 18 * E - 1 + 11 * item];
            EXPECT_LE(coarse.indices.size(), whole.indices.size());
            EXPECT_LT(level3.indices.size(), level1.indices.size()) << trees[m]->id << " " << int(v);
            EXPECT_LE(upper.indices.size(), whole.indices.size());
            // A level is the upper tree as it stands, then the root as a block mesh whose vertices
            // are told apart by their first texture coordinate.
            ASSERT_GT(level1.indices.size(), upper.indices.size());
            for (size_t i = 0; i < upper.indices.size(); ++i)
                ASSERT_EQ(level1.indices[i], upper.indices[i]) << trees[m]->id;
            EXPECT_GT(level1.vertices.front().uv[0], -2.0f);
            EXPECT_LE(level1.vertices.back().uv[0], -2.0f);
            const auto e = tree_lod_errors_of(trees[m]->id, v);
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(std::isfinite(e[size_t(k)])) << trees[m]->id;
            EXPECT_LT(e[0], e[1]) << trees[m]->id << " " << int(v);
            EXPECT_LT(e[1], e[2]) << trees[m]->id << " " << int(v);
            // Every tree has a trunk core sector; the others are the quarters by the direction
            // of each quad's centre, from -pi.
            const RootSectors sectors = tree_root_sectors_of(trees[m]->id, v);
            EXPECT_FALSE(sectors[0].empty()) << trees[m]->id;
            size_t outside = 0;
            for (size_t k = 1; k < 5; ++k)
                for (const RootFootprint& f : sectors[k]) {
                    const float mx = (f[0] + f[2] + f[4] + f[6]) / 4.0f,
                                mz = (f[1] + f[3] + f[5] + f[7]) / 4.0f;
                    const float t = (std::atan2(mz, mx) / 6.2831855f + 0.5f) * 4.0f;
                    EXPECT_EQ(size_t(std::max(0.0f, std::floor(t))) % 4 + 1, k) << trees[m]->id;
                    ++outside;
                }
            EXPECT_GE(outside, 8u) << trees[m]->id;
        }
    }
    // Variant 2 drops the left vine: its whole mesh differs from variant 0's.
    EXPECT_NE(atlas.shapes[first - 1 + 0].indices.size(), atlas.shapes[first - 1 + 4].indices.size());
    EXPECT_TRUE(std::isinf(tree_lod_errors_of("tree-none", 0)[0]));

    // The models' own shapes now carry the shade of their rest mesh: some coded vertices are
    // darkened, none beyond the 0.34 floor.
    for (const Model* m : trees) {
        size_t darkened = 0, coded = 0;
        for (size_t b = 0; b < m->bones.size(); ++b) {
            const auto id = bone_shape_id(*m, b);
            if (!id) continue;
            for (const ShapeVertex& x : atlas.shapes[*id - 1].vertices) {
                if (x.shade[0] >= -0.5f) continue;
                ++coded;
                const float frac = -x.shade[0] - std::round(-x.shade[0]);
                EXPECT_GE(frac, -1e-4f);
                EXPECT_LE(frac, 0.45f * 0.99f + 1e-4f);
                if (frac > 0.01f) ++darkened;
            }
        }
        EXPECT_GT(coded, 0u) << m->id;
        EXPECT_GT(darkened, 0u) << m->id;
    }

    // Written out and replayed, the bakes give the same atlas without baking again.
    const std::vector<std::byte> bytes = write_tree_bakes(embedded_atlas_sources(), archive);
    const ShapeAtlas replayed = assemble_shape_atlas(embedded_atlas_sources(), tree_bakes_from_bytes(bytes));
    ASSERT_EQ(replayed.shapes.size(), atlas.shapes.size());
    for (size_t k = 0; k < atlas.shapes.size(); ++k) {
        const OrganicShape& a = atlas.shapes[k];
        const OrganicShape& b = replayed.shapes[k];
        ASSERT_EQ(a.indices, b.indices) << "shape id " << k + 1;
        ASSERT_EQ(a.vertices.size(), b.vertices.size()) << "shape id " << k + 1;
        ASSERT_EQ(std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(ShapeVertex)),
                  0)
            << "shape id " << k + 1;
    }
    // The same bytes as one zstd frame, read a little at a time, replay to the same shapes.
    std::vector<std::byte> packed(ZSTD_compressBound(bytes.size()));
    packed.resize(ZSTD_compress(packed.data(), packed.size(), bytes.data(), bytes.size(), 1));
    const ShapeAtlas unpacked =
        assemble_shape_atlas(embedded_atlas_sources(), tree_bakes_from_packed(packed));
    ASSERT_EQ(unpacked.shapes.size(), atlas.shapes.size());
    for (size_t k = 0; k < atlas.shapes.size(); ++k)
        ASSERT_EQ(unpacked.shapes[k].indices, atlas.shapes[k].indices) << "shape id " << k + 1;
    // Damaged bytes are refused.
    std::vector<std::byte> cut(bytes.begin(), bytes.end() - 1);
    EXPECT_THROW(tree_bakes_from_bytes(cut), Panic);
}

// The shapes built closed: each bone shape of a tree model and the baked tree shapes, nothing of
// another model.
TEST(TreeBake, TheTreeBuiltShapesAreTheTreeModelsBonesAndTheBakedShapes) {
    const std::vector<Model> archive = {animated_model("tree-krummholz"), animated_model("bear")};
    auto bone_ids = [](const Model& m) {
        std::vector<uint16_t> ids;
        for (size_t b = 0; b < m.bones.size(); ++b)
            if (const auto id = bone_shape_id(m, b); id && *id != 0) ids.push_back(*id);
        return ids;
    };
    const std::vector<uint16_t> tree = bone_ids(archive[0]), bear = bone_ids(archive[1]);
    ASSERT_FALSE(tree.empty());
    ASSERT_FALSE(bear.empty());
    const size_t count = size_t(std::max(*std::max_element(tree.begin(), tree.end()),
                                         *std::max_element(bear.begin(), bear.end()))) +
                         1;
    const FirstShapeIds first{.first_tree_shape = 1, .first_cave_prop_shape = 3};
    std::vector<uint8_t> expected(count, 0);
    expected[1] = expected[2] = 1;
    for (const uint16_t id : tree)
        expected[id] = 1;
    EXPECT_EQ(tree_built_shapes(archive, first, count), expected);
}

}  // namespace
}  // namespace mf::models
