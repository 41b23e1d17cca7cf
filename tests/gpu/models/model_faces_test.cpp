#include "gpu/models/model_faces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "gpu/models/model_geometry.h"
#include "world/core/switches.h"

namespace mf::gpu {
namespace {

constexpr uint16_t bit(size_t range) {
    return uint16_t(1u << range);
}
// The axis ranges of faces standing clear of the foot: +x, −x, +y, −y, +z, −z.
constexpr uint16_t kPX = bit(0), kNX = bit(1), kPY = bit(2), kNY = bit(3), kPZ = bit(4), kNZ = bit(5);

// A shape vertex on tree page 1 (the foliage form), which the packing marks as a tree-page vertex.
models::ShapeVertex tree_vertex(std::array<float, 3> p, std::array<float, 3> n, float u = 0.5f) {
    models::ShapeVertex v;
    v.position = p;
    v.normal = n;
    v.uv = {u, 0.5f};
    v.shade = {-1.0f, 0.0f, 0.0f};
    return v;
}

// A closed box from `low` to `high`: four corners a face, faces turned outward.
models::OrganicShape box_shape(std::array<float, 3> low, std::array<float, 3> high) {
    models::OrganicShape s;
    const models::OrganicShape cube = unit_cube_shape();
    for (const models::ShapeVertex& c : cube.vertices) {
        std::array<float, 3> p{};
        for (int i = 0; i < 3; ++i)
            p[i] = c.position[i] < 0.0f ? low[i] : high[i];
        s.vertices.push_back(tree_vertex(p, c.normal, c.uv[0]));
    }
    s.indices = cube.indices;
    return s;
}

struct Packed {
    std::vector<ModelVertex> vertices;
    std::vector<uint32_t> indices;
    ShapeFaces faces;
};

// A shape's vertices packed and welded as the geometry keeps them, then sorted.
Packed sorted(const models::OrganicShape& s) {
    Packed p;
    for (const models::ShapeVertex& v : s.vertices)
        p.vertices.push_back(pack_shape_vertex(v.position, v.normal, v.uv, v.shade, true));
    p.indices = s.indices;
    p.faces = sort_faces(p.vertices, p.indices);
    return p;
}

// The box of edge 2 centred 3 above the origin: its faces lie at x, z = ±1 and y = 2, 4.
const Packed& test_box() {
    static const Packed box = sorted(box_shape({-1.0f, 2.0f, -1.0f}, {1.0f, 4.0f, 1.0f}));
    return box;
}

TEST(ModelFaces, ABoxSortsIntoItsSixFaceDirections) {
    const Packed& box = test_box();
    ASSERT_TRUE(box.faces.sorted);
    // Each face of the box is two triangles, in its direction's range, bounded by that face.
    const std::array<std::array<float, 3>, 6> mins = {
        {{1, 2, -1}, {-1, 2, -1}, {-1, 4, -1}, {-1, 2, -1}, {-1, 2, 1}, {-1, 2, -1}}};
    const std::array<std::array<float, 3>, 6> maxs = {
        {{1, 4, 1}, {-1, 4, 1}, {1, 4, 1}, {1, 2, 1}, {1, 4, 1}, {1, 4, -1}}};
    for (size_t r = 0; r < 6; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(box.faces.ranges[r].index_count, 6u);
        EXPECT_EQ(box.faces.ranges[r].min, mins[r]);
        EXPECT_EQ(box.faces.ranges[r].max, maxs[r]);
        EXPECT_EQ(box.faces.ranges[r].tilt, 0.0f);
    }
    for (size_t r = 6; r < kFaceRanges; ++r)
        EXPECT_EQ(box.faces.ranges[r].index_count, 0u) << r;
    // A box standing on the origin reaches below the foot's clearance: its faces go to the lower
    // six; a slanted triangle goes to the rest.
    models::OrganicShape low = box_shape({-1.0f, 0.0f, -1.0f}, {1.0f, 2.0f, 1.0f});
    const uint32_t k = uint32_t(low.vertices.size());
    low.vertices.push_back(tree_vertex({0, 5, 0}, {1, 1, 0}));
    low.vertices.push_back(tree_vertex({1, 6, 0}, {1, 1, 0}));
    low.vertices.push_back(tree_vertex({1, 6, 1}, {1, 1, 0}));
    low.indices.insert(low.indices.end(), {k, k + 2, k + 1});
    const Packed p = sorted(low);
    // Only the top face, at 2, stands clear.
    for (size_t r = 0; r < 6; ++r) {
        EXPECT_EQ(p.faces.ranges[r].index_count, r == 2 ? 6u : 0u) << r;
        EXPECT_EQ(p.faces.ranges[6 + r].index_count, r == 2 ? 0u : 6u) << r;
    }
    EXPECT_EQ(p.faces.ranges[kRestRange].index_count, 3u);
}

// Eye positions around the test box and what they leave out of it, the box drawn by `model` with
// `motion` on a world of curvature `k`: the ranges in `judged` are compared (a face seen at a
// grazing angle may go either way within the margin).
TEST(ModelFaces, RangesTurnAwayOnlyWhenEveryFaceDoesWithTheMarginForMotion) {
    const Packed& box = test_box();
    FaceMotion still;
    FaceMotion leafy;
    leafy.leaf_push = 0.04f;
    const glm::mat4 identity(1.0f);
    const glm::mat4 mirrored = glm::scale(identity, {-1.0f, 1.0f, 1.0f});
    // Turned a quarter about y (its +x faces then face −z) and moved 50 along x.
    const glm::mat4 turned = glm::rotate(glm::translate(identity, {50.0f, 0.0f, 0.0f}), glm::radians(90.0f),
                                         glm::vec3(0.0f, 1.0f, 0.0f));
    constexpr uint16_t kAll = 0x3F;
    struct Case {
        const char* what;
        glm::vec3 eye;
        glm::mat4 model;
        FaceMotion motion;
        float k;
        uint16_t turned;
        uint16_t judged = kAll;
    };
    const Case cases[] = {
        {"in front of +x: only +x faces the eye",
         {10, 3, 0},
         identity,
         still,
         0.0f,
         kNX | kPY | kNY | kPZ | kNZ},
        {"behind, past -x", {-10, 3, 0}, identity, still, 0.0f, kPX | kPY | kNY | kPZ | kNZ},
        {"above, beside a corner", {10, 10, 10}, identity, still, 0.0f, kNX | kNY | kNZ},
        {"level with the top: it shows edge on, not turned away",
         {10, 4, 0},
         identity,
         still,
         0.0f,
         kNX | kNY | kPZ | kNZ},
        {"just below the top plane, nothing moving",
         {0.5f, 3.99f, 5},
         identity,
         still,
         0.0f,
         kPX | kNX | kPY | kNY | kNZ},
        {"just below the top plane, within the leaf push",
         {0.5f, 3.99f, 5},
         identity,
         leafy,
         0.0f,
         kNX | kNY | kNZ,
         kNX | kPY | kNY | kPZ | kNZ},
        {"inside the box every face turns away", {0, 3, 0}, identity, still, 0.0f, kAll},
        {"a mirrored matrix leaves nothing out", {10, 3, 0}, mirrored, still, 0.0f, 0},
        {"turned and moved: its +x faces look to -z",
         {50, 3, -10},
         turned,
         still,
         0.0f,
         kNX | kPY | kNY | kPZ | kNZ},
        {"far off on a flat world", {0, 3.5f, -200}, identity, still, 0.0f, kPX | kNX | kPY | kNY | kPZ},
        // The bend lowers the box 40 and tilts it toward the eye: its bottom's plane passes
        // above the eye, its top's further above.
        {"far off on a round world the bottom faces the eye",
         {0, 3.5f, -200},
         identity,
         still,
         1e-3f,
         kPY | kPZ,
         kPY | kNY | kPZ | kNZ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ranges_turned_away(box.faces, c.model, c.motion, c.eye, c.k) & c.judged, c.turned);
    }
}

// A tree's footing lowers the vertices near its foot over lower ground: a range reaching there is
// drawn, one standing 1.27 above the foot or over ground no lower than the foot is not held back.
TEST(ModelFaces, TheFootingHoldsBackOnlyRangesItCanMove) {
    const Packed& box = test_box();  // from 2 to 4 above the origin, within x, z of ±1
    const glm::vec3 eye{10.0f, 3.0f, 0.0f};
    const uint16_t all = kNX | kPY | kNY | kPZ | kNZ;
    FaceMotion level;
    level.footing = true;
    level.ground.fill(8);
    level.ground_origin = {-6.0f, -6.0f};  // the box stands over columns 5 and 6 of the field
    struct Case {
        const char* what;
        float base;
        int low_column;  // a column below the foot's level, or -1
        uint16_t turned;
    };
    const Case cases[] = {
        {"level ground", 1.5f, -1, all},
        // Column (6, 6) lies under the box's middle: under its bottom and its top, not under
        // its sides (x, z = ±1 stand over columns 5 and 7); the top stands 2.5 above the foot.
        {"lower ground under the box, the box low", 1.5f, 6 * 13 + 6, kNX | kPY | kPZ | kNZ},
        {"lower ground under the box, the box 1.27 above the foot", 0.73f, 6 * 13 + 6, all},
        {"lower ground under the box, the box just under 1.27 above", 0.74f, 6 * 13 + 6,
         kNX | kPY | kPZ | kNZ},
        {"lower ground under its +z side and its bottom's edge", 1.5f, 7 * 13 + 6, kNX | kPY | kNZ},
        {"lower ground beside the box", 1.5f, 6 * 13 + 8, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaceMotion m = level;
        m.footing_base = c.base;
        if (c.low_column >= 0) m.ground[size_t(c.low_column)] = 5;
        EXPECT_EQ(ranges_turned_away(box.faces, glm::mat4(1.0f), m, eye, 0.0f), c.turned);
    }
}

TEST(ModelFaces, KeptRunsMergeNeighbouringRanges) {
    const Packed& box = test_box();
    struct Case {
        uint16_t turned;
        std::vector<std::pair<uint32_t, uint32_t>> runs;
    };
    const Case cases[] = {
        {0, {{0, 36}}},
        {kPX, {{6, 30}}},
        {kNX | kNY | kNZ, {{0, 6}, {12, 6}, {24, 6}}},
        {0x3F, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turned);
        std::array<IndexRun, kMostIndexRuns> runs{};
        const size_t n = kept_index_runs(box.faces, c.turned, runs);
        std::vector<std::pair<uint32_t, uint32_t>> got;
        for (size_t i = 0; i < n; ++i)
            got.emplace_back(runs[i].first, runs[i].count);
        EXPECT_EQ(got, c.runs);
    }
}

// The packed vertex bytes of each corner of each triangle, in its own order.
using Triangle = std::array<std::array<uint8_t, sizeof(ModelVertex)>, 3>;

std::vector<Triangle> triangles_of(std::span<const ModelVertex> vertices, std::span<const uint32_t> indices) {
    std::vector<Triangle> t(indices.size() / 3);
    for (size_t k = 0; k < indices.size(); ++k)
        std::memcpy(t[k / 3][k % 3].data(), &vertices[indices[k]], sizeof(ModelVertex));
    std::sort(t.begin(), t.end());
    return t;
}

// The packed geometry of a tree shape (sorted by face direction, its vertices renumbered) and of a
// figure shape (welded only) draws the triangles the shapes list, each once, each from the same
// corner with the same turn.
TEST(ModelFaces, PackedShapesDrawTheSameTrianglesEachOnceWithTheSameWinding) {
    if (!world::tree_detail_enabled()) GTEST_SKIP() << "tree pages are not marked with the detail off";
    // A box, a grid of quads beside it and a cone of slanted triangles, corners shared.
    models::OrganicShape tree = box_shape({-2.0f, 0.0f, -1.0f}, {2.0f, 6.0f, 1.0f});
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 6; ++col) {
            const auto k = uint32_t(tree.vertices.size());
            const float x = float(col), y = 2.0f + float(row);
            for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}})
                tree.vertices.push_back(
                    tree_vertex({x + dx, y + dy, 1.5f}, {0, 0, 1}, 0.1f * float(dx + dy)));
            tree.indices.insert(tree.indices.end(), {k, k + 1, k + 2, k, k + 2, k + 3});
        }
    const auto hub = uint32_t(tree.vertices.size());
    tree.vertices.push_back(tree_vertex({0, 8, 0}, {0, 1, 0}));
    for (int k = 0; k < 8; ++k) {
        const float a = 0.785f * float(k);
        tree.vertices.push_back(tree_vertex({std::cos(a), 7.0f, std::sin(a)}, {0, 1, 0}));
    }
    for (uint32_t k = 0; k < 8; ++k)
        tree.indices.insert(tree.indices.end(), {hub, hub + 1 + (k + 1) % 8, hub + 1 + k});
    models::OrganicShape figure = tree;
    for (models::ShapeVertex& v : figure.vertices)
        v.shade = {0.5f, 0.5f, 0.5f};
    const std::vector<models::OrganicShape> shapes{tree, figure};
    auto image = pack_model_geometry(shapes);
    ASSERT_TRUE(image.has_value()) << image.error().chain();
    std::vector<ModelVertex> vertices(image->index_offset / sizeof(ModelVertex));
    std::memcpy(vertices.data(), image->bytes.data(), image->index_offset);
    for (size_t n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const ShapeRange& r = image->ranges[n];
        std::vector<uint32_t> indices(r.index_count);
        for (size_t k = 0; k < indices.size(); ++k) {
            uint16_t narrow = 0;
            std::memcpy(&narrow, image->bytes.data() + image->index_offset + (r.first_index + k) * 2, 2);
            indices[k] = narrow + uint32_t(r.vertex_offset);
        }
        std::vector<ModelVertex> listed;
        for (const models::ShapeVertex& v : shapes[n - 1].vertices)
            listed.push_back(pack_shape_vertex(v.position, v.normal, v.uv, v.shade));
        EXPECT_EQ(triangles_of(vertices, indices), triangles_of(listed, shapes[n - 1].indices));
    }
    // The tree shape is sorted (its ranges cover its indices in order), the figure shape not.
    const ShapeFaces* faces = faces_of(*image, 1);
    ASSERT_NE(faces, nullptr);
    EXPECT_TRUE(faces->sorted);
    EXPECT_EQ(faces_of(*image, 2), nullptr);
    uint32_t at = 0;
    for (const FaceRange& f : faces->ranges) {
        EXPECT_EQ(f.first_index, at);
        at += f.index_count;
    }
    EXPECT_EQ(at, image->ranges[1].index_count);
    EXPECT_EQ(faces->ranges[kRestRange].index_count, 8u * 3u);
}

}  // namespace
}  // namespace mf::gpu
