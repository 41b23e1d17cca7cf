#include "gpu/models/model_faces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <vector>

#include "gpu/frame/frame.h"
#include "gpu/models/model_geometry.h"
#include "models/shapes.h"
#include "world/core/switches.h"
#include "world/trees/tree_models.h"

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

// The index count of the ranges of `faces` facing `direction` near the foot (`low`) or clear of it
// (the rest: `direction` none, not low).
uint32_t corners_facing(const ShapeFaces& faces, uint8_t direction, bool low) {
    uint32_t n = 0;
    for (const FaceRange& f : faces.ranges)
        if (f.direction == direction && f.low == low) n += f.index_count;
    return n;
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
    ASSERT_EQ(box.faces.ranges.size(), 6u);
    for (size_t r = 0; r < 6; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(box.faces.ranges[r].direction, r);
        EXPECT_FALSE(box.faces.ranges[r].low);
        EXPECT_EQ(box.faces.ranges[r].index_count, 6u);
        EXPECT_EQ(box.faces.ranges[r].min, mins[r]);
        EXPECT_EQ(box.faces.ranges[r].max, maxs[r]);
        EXPECT_EQ(box.faces.ranges[r].tilt, 0.0f);
    }
    // A box standing on the origin reaches below the foot's clearance: its faces go to the lower
    // six. A slanted triangle clear of the foot goes to the slanted range of the direction nearest
    // its normal (here (-1, 1, 0) exactly), one reaching below the clearance to the rest.
    models::OrganicShape low = box_shape({-1.0f, 0.0f, -1.0f}, {1.0f, 2.0f, 1.0f});
    for (const float y : {5.0f, 1.5f}) {
        const uint32_t k = uint32_t(low.vertices.size());
        low.vertices.push_back(tree_vertex({0, y, 0}, {-1, 1, 0}));
        low.vertices.push_back(tree_vertex({1, y + 1, 0}, {-1, 1, 0}));
        low.vertices.push_back(tree_vertex({1, y + 1, 1}, {-1, 1, 0}));
        low.indices.insert(low.indices.end(), {k, k + 2, k + 1});
    }
    const Packed p = sorted(low);
    // Only the top face, at 2, stands clear.
    for (uint8_t d = 0; d < 6; ++d) {
        EXPECT_EQ(corners_facing(p.faces, d, false), d == 2 ? 6u : 0u) << int(d);
        EXPECT_EQ(corners_facing(p.faces, d, true), d == 2 ? 0u : 6u) << int(d);
    }
    ASSERT_GE(p.faces.ranges.size(), 2u);
    const FaceRange& slanted = p.faces.ranges[p.faces.ranges.size() - 2];
    EXPECT_EQ(slanted.direction, kSlanted);
    EXPECT_EQ(slanted.index_count, 3u);
    EXPECT_NEAR(slanted.normal[0], -std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(slanted.normal[1], std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(slanted.normal[2], 0.0f);
    // Every corner lies 5 / sqrt 2 along it; the face turns nowhere from it.
    EXPECT_NEAR(slanted.along, 5.0f * std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(slanted.tilt, 0.0f, 1e-3f);
    EXPECT_EQ(slanted.min, (std::array<float, 3>{0, 5, 0}));
    EXPECT_EQ(slanted.max, (std::array<float, 3>{1, 6, 1}));
    EXPECT_EQ(corners_facing(p.faces, kNoDirection, false), 3u);
    EXPECT_EQ(p.faces.ranges.back().direction, kNoDirection);
}

// A box turned off the axes in its own space (30 degrees about y, then 20 about x) clear of the
// foot: its faces go to six slanted ranges. From every eye around it, near and far, a range left
// out holds only faces turned from the eye, and from far behind a face its range is left out.
TEST(ModelFaces, SlantedRangesTurnAwayOnlyWhenEveryFaceDoes) {
    const glm::mat3 turn = glm::mat3(glm::rotate(glm::mat4(1.0f), 0.349f, glm::vec3(1.0f, 0.0f, 0.0f)) *
                                     glm::rotate(glm::mat4(1.0f), 0.524f, glm::vec3(0.0f, 1.0f, 0.0f)));
    const glm::vec3 centre(0.0f, 5.0f, 0.0f);
    models::OrganicShape s = box_shape({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f});
    for (models::ShapeVertex& v : s.vertices) {
        const glm::vec3 p = turn * glm::vec3(v.position[0], v.position[1], v.position[2]) + centre;
        const glm::vec3 n = turn * glm::vec3(v.normal[0], v.normal[1], v.normal[2]);
        v.position = {p.x, p.y, p.z};
        v.normal = {n.x, n.y, n.z};
    }
    const Packed box = sorted(s);
    ASSERT_EQ(box.faces.ranges.size(), 6u);
    for (const FaceRange& f : box.faces.ranges) {
        EXPECT_EQ(f.direction, kSlanted);
        EXPECT_EQ(f.index_count, 6u);
    }
    // The face normals of the cube's faces in the order box_shape lists them: +x, -x, +y, -y, +z, -z.
    const std::array<glm::vec3, 6> normals{turn * glm::vec3(1, 0, 0), turn * glm::vec3(-1, 0, 0),
                                           turn * glm::vec3(0, 1, 0), turn * glm::vec3(0, -1, 0),
                                           turn * glm::vec3(0, 0, 1), turn * glm::vec3(0, 0, -1)};
    auto range_of = [&](const glm::vec3& n) {
        for (size_t r = 0; r < box.faces.ranges.size(); ++r) {
            const FaceRange& f = box.faces.ranges[r];
            const std::array<float, 3> a = model_vertex_place(box.vertices[box.indices[f.first_index]]),
                                       b = model_vertex_place(box.vertices[box.indices[f.first_index + 1]]),
                                       c = model_vertex_place(box.vertices[box.indices[f.first_index + 2]]);
            const glm::vec3 pa(a[0], a[1], a[2]), pb(b[0], b[1], b[2]), pc(c[0], c[1], c[2]);
            if (glm::dot(glm::normalize(glm::cross(pb - pa, pc - pa)), n) > 0.99f) return r;
        }
        return size_t(99);
    };
    FaceMotion swaying;
    swaying.sway_slope = 0.06f * std::sqrt(2.0f);
    const glm::mat4 placed = glm::translate(glm::mat4(1.0f), glm::vec3(12.0f, 60.0f, -7.0f));
    for (const FaceMotion& motion : {FaceMotion{}, swaying})
        for (const float distance : {2.5f, 6.0f, 40.0f})
            for (int i = 0; i < 12; ++i)
                for (int j = -2; j <= 2; ++j) {
                    const float a = 0.5236f * float(i), b = 0.6f * float(j);
                    const glm::vec3 at = centre + distance * glm::vec3(std::cos(b) * std::cos(a), std::sin(b),
                                                                       std::cos(b) * std::sin(a));
                    const glm::vec3 eye = glm::vec3(placed * glm::vec4(at, 1.0f));
                    const uint64_t turned = ranges_turned_away(box.faces, placed, motion, eye, 0.0f);
                    for (size_t r = 0; r < box.faces.ranges.size(); ++r) {
                        if (!((turned >> r) & 1u)) continue;
                        const FaceRange& f = box.faces.ranges[r];
                        for (uint32_t t = 0; t < f.index_count; t += 3) {
                            glm::vec3 p[3];
                            for (uint32_t c = 0; c < 3; ++c) {
                                const std::array<float, 3> q =
                                    model_vertex_place(box.vertices[box.indices[f.first_index + t + c]]);
                                p[c] = glm::vec3(q[0], q[1], q[2]);
                            }
                            EXPECT_LT(glm::dot(glm::cross(p[1] - p[0], p[2] - p[0]), at - p[0]), 0.0f)
                                << "range " << r << " from " << at.x << " " << at.y << " " << at.z;
                        }
                    }
                }
    // A face without tilt, seen still from close by: 5 cm behind its plane it is left out, 5 cm in
    // front of it it is not.
    {
        models::OrganicShape one;
        for (const std::array<float, 3>& c : {std::array<float, 3>{0, 5, 0}, {1, 6, 1}, {1, 6, 0}})
            one.vertices.push_back(tree_vertex(c, {-1, 1, 0}));
        one.indices = {0, 1, 2};
        const Packed face = sorted(one);
        ASSERT_EQ(face.faces.ranges.size(), 1u);
        const glm::vec3 middle(2.0f / 3.0f, 17.0f / 3.0f, 1.0f / 3.0f),
            n(-std::sqrt(0.5f), std::sqrt(0.5f), 0.0f);
        const glm::mat4 identity(1.0f);
        EXPECT_EQ(ranges_turned_away(face.faces, identity, FaceMotion{}, middle - 0.05f * n, 0.0f), 1u);
        EXPECT_EQ(ranges_turned_away(face.faces, identity, FaceMotion{}, middle + 0.05f * n, 0.0f), 0u);
    }
    // Far behind each face, still or swaying, its range is left out and the opposite face's is not.
    for (const FaceMotion& motion : {FaceMotion{}, swaying})
        for (size_t d = 0; d < 6; ++d) {
            SCOPED_TRACE(d);
            const size_t r = range_of(normals[d]), opposite = range_of(normals[d ^ 1u]);
            ASSERT_LT(r, 6u);
            ASSERT_LT(opposite, 6u);
            const glm::vec3 eye = glm::vec3(placed * glm::vec4(centre - 40.0f * normals[d], 1.0f));
            const uint64_t turned = ranges_turned_away(box.faces, placed, motion, eye, 0.0f);
            EXPECT_TRUE((turned >> r) & 1u);
            EXPECT_FALSE((turned >> opposite) & 1u);
        }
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
        // its -x and -z sides (x, z = -1 stand on the border of columns 4 and 5); its +x and +z
        // sides stand on the border of columns 6 and 7, where a vertex may read either as the
        // vertex module rounds. The top stands 2.5 above the foot.
        {"lower ground under the box, the box low", 1.5f, 6 * 13 + 6, kNX | kPY | kNZ},
        {"lower ground under the box, the box 1.27 above the foot", 0.73f, 6 * 13 + 6, all},
        {"lower ground under the box, the box just under 1.27 above", 0.74f, 6 * 13 + 6, kNX | kPY | kNZ},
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

// Two root blocks standing on the foot's level, A within x of -4..-3 and B within 3..4, both
// within z of ±0.5 and 1 high: their faces near the foot split by where they stand, so each
// direction holds A's piece, then B's (bits 2d and 2d + 1 for direction d).
const Packed& root_blocks() {
    static const Packed blocks = [] {
        models::OrganicShape s = box_shape({-4.0f, 0.0f, -0.5f}, {-3.0f, 1.0f, 0.5f});
        const models::OrganicShape b = box_shape({3.0f, 0.0f, -0.5f}, {4.0f, 1.0f, 0.5f});
        const auto k = uint32_t(s.vertices.size());
        s.vertices.insert(s.vertices.end(), b.vertices.begin(), b.vertices.end());
        for (const uint32_t i : b.indices)
            s.indices.push_back(k + i);
        return sorted(s);
    }();
    return blocks;
}

TEST(ModelFaces, FacesNearTheFootSplitByWhereTheyStand) {
    const Packed& p = root_blocks();
    ASSERT_EQ(p.faces.ranges.size(), 12u);
    for (size_t r = 0; r < 12; ++r) {
        SCOPED_TRACE(r);
        const FaceRange& f = p.faces.ranges[r];
        EXPECT_EQ(f.direction, r / 2);
        EXPECT_TRUE(f.low);
        EXPECT_EQ(f.index_count, 6u);
        // A's faces first, each bounded by its own block.
        const bool a = r % 2 == 0;
        EXPECT_GE(f.min[0], a ? -4.0f : 3.0f);
        EXPECT_LE(f.max[0], a ? -3.0f : 4.0f);
    }
    // Two faces of one direction in one plane, overlapping where they meet across the pieces'
    // border: the order they are drawn in decides which shows, so they stay in one piece.
    models::OrganicShape s;
    auto quad = [&](float x0, float x1, float u) {
        const auto k = uint32_t(s.vertices.size());
        for (const auto& [x, z] : {std::pair{x0, -0.5f}, {x0, 0.5f}, {x1, 0.5f}, {x1, -0.5f}})
            s.vertices.push_back(tree_vertex({x, 0.5f, z}, {0, 1, 0}, u));
        s.indices.insert(s.indices.end(), {k, k + 1, k + 2, k, k + 2, k + 3});
    };
    quad(-4.0f, 0.5f, 0.1f);  // its centres stand in the first of three pieces across
    quad(-0.5f, 4.0f, 0.9f);  // in the last, but it overlaps the first on -0.5..0.5
    quad(5.0f, 8.0f, 0.5f);   // beside them
    const Packed tied = sorted(s);
    ASSERT_EQ(tied.faces.ranges.size(), 2u);
    EXPECT_EQ(tied.faces.ranges[0].index_count, 12u);
    EXPECT_EQ(tied.faces.ranges[1].index_count, 6u);
    // The overlapping ones keep their order.
    EXPECT_EQ(std::vector<uint32_t>(tied.indices.begin(), tied.indices.begin() + 12),
              (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
}

// The footing holds back only the pieces over lower ground: each piece is tested on the columns
// under its own box, as the box's turned shadow meets them.
TEST(ModelFaces, TheFootingHoldsBackOnlyThePiecesOverLowerGround) {
    const Packed& p = root_blocks();
    // From above and to the +x, +z side: the -x, -y and -z faces of both blocks turn away.
    const glm::vec3 eye{10.0f, 3.0f, 5.0f};
    constexpr uint16_t kA = 0b010001000100, kB = 0b100010001000;  // -x, -y, -z of A and of B
    FaceMotion level;
    level.footing = true;
    level.ground.fill(8);
    level.ground_origin = {-6.0f, -6.0f};  // A over columns 2-3, B over 9-10, both over rows 5-6
    level.footing_base = 0.0f;
    const glm::mat4 identity(1.0f);
    // Turned an eighth about y, the eye then lies at (10.6, 3, -3.5) in the blocks' own space: the
    // -x, -y and +z faces turn away. B's centre moves to (2.47, 0, 2.47), over column (8, 8); its
    // shadow, a square on its corner, stays 0.73 short of column (9, 9), which its bounds reach.
    const glm::mat4 eighth = glm::rotate(identity, glm::radians(-45.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    constexpr uint16_t kTurnedA = 0b000101000100, kTurnedB = 0b001010001000;  // -x, -y, +z
    struct Case {
        const char* what;
        glm::mat4 model;
        int low_column;  // i + 13 j
        uint16_t turned;
    };
    const Case cases[] = {
        {"level ground", identity, -1, kA | kB},
        {"lower ground under B: A's pieces still left out", identity, 5 * 13 + 9, kA},
        {"lower ground under A: B's pieces still left out", identity, 5 * 13 + 2, kB},
        // B's -x face stands on x = 3, over column 9 alone; its bottom and -z faces reach x = 4,
        // the near border of column 10.
        {"lower ground at B's edge: its -x face still left out", identity, 5 * 13 + 10, kA | 0b1000},
        {"lower ground just beyond B", identity, 5 * 13 + 11, kA | kB},
        // Column (3, 6) lies under A's bottom alone: A's -x face stands over column 2, its -z
        // face over row 5.
        {"lower ground under a corner of A: its bottom held back", identity, 6 * 13 + 3,
         uint16_t((kA & ~0b1000000) | kB)},
        {"turned, level ground", eighth, -1, kTurnedA | kTurnedB},
        {"turned, lower ground under B's shadow", eighth, 8 * 13 + 8, kTurnedA},
        {"turned, lower ground within B's bounds, beside its shadow", eighth, 9 * 13 + 9,
         kTurnedA | kTurnedB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaceMotion m = level;
        if (c.low_column >= 0) m.ground[size_t(c.low_column)] = 5;
        EXPECT_EQ(ranges_turned_away(p.faces, c.model, m, eye, 0.0f), c.turned);
    }
}

// A triangle facing +y or -y (`up`) at height `y`, its corners (x, z) turned to face that way.
void add_flat_triangle(models::OrganicShape& s, std::array<std::array<float, 2>, 3> c, float y, bool up) {
    const float turn = (c[1][1] - c[0][1]) * (c[2][0] - c[0][0]) - (c[1][0] - c[0][0]) * (c[2][1] - c[0][1]);
    if ((turn > 0.0f) != up) std::swap(c[1], c[2]);
    const auto k = uint32_t(s.vertices.size());
    for (const auto& [x, z] : c)
        s.vertices.push_back(tree_vertex({x, y, z}, {0, up ? 1.0f : -1.0f, 0}));
    s.indices.insert(s.indices.end(), {k, k + 1, k + 2});
}

// The triangles (by their place in the shape's list) of each range of a sorted shape whose
// triangles each have corners of their own.
std::vector<std::vector<uint32_t>> triangles_by_range(const Packed& p) {
    std::vector<std::vector<uint32_t>> out;
    for (const FaceRange& f : p.faces.ranges) {
        out.emplace_back();
        for (uint32_t i = f.first_index; i < f.first_index + f.index_count; i += 3)
            out.back().push_back(p.indices[i] / 3);
    }
    return out;
}

// The faces of one direction near the foot go to a grid over their centres, rows along z, each
// row along x: as many pieces across as 0.5 fits into the centres' spread, up to 3.
TEST(ModelFaces, FacesNearTheFootGoToAGridOverTheirCentres) {
    struct Case {
        const char* what;
        std::vector<std::array<float, 2>> centres;  // of downward faces near the foot, in list order
        std::vector<std::vector<uint32_t>> pieces;  // the faces of each range, in range order
    };
    const Case cases[] = {
        {"centres 0.5 apart: one piece", {{0, 0}, {0.5f, 0}}, {{0, 1}}},
        {"centres 1 apart: two pieces", {{1, 0}, {0, 0}, {0.25f, 0}}, {{1, 2}, {0}}},
        {"centres 3 apart: three pieces, never more",
         {{3, 0}, {0, 0}, {1, 0}, {2, 0}, {1.5f, 0}},
         {{1}, {2, 4}, {0, 3}}},
        {"across z as well: a row along x for each piece along z",
         {{3, 3}, {0, 3}, {3, 0}, {0, 0}, {0, 1.5f}},
         {{3}, {2}, {4}, {1}, {0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        models::OrganicShape s;
        // Each face on a plane of its own (apart by more than a tie), its corners around its centre.
        for (size_t k = 0; k < c.centres.size(); ++k) {
            const auto [x, z] = c.centres[k];
            add_flat_triangle(s, {{{x - 0.25f, z - 0.25f}, {x + 0.5f, z - 0.25f}, {x - 0.25f, z + 0.5f}}},
                              0.125f * float(k), false);
        }
        const Packed p = sorted(s);
        for (const FaceRange& f : p.faces.ranges) {
            EXPECT_EQ(f.direction, 3);
            EXPECT_TRUE(f.low);
        }
        EXPECT_EQ(triangles_by_range(p), c.pieces);
    }
    // A downward face clear of the foot and a slanted one near it, far off, leave the grid of the
    // two near the foot as it is: two pieces.
    models::OrganicShape s;
    add_flat_triangle(s, {{{-0.25f, -0.25f}, {0.5f, -0.25f}, {-0.25f, 0.5f}}}, 0.0f, false);
    add_flat_triangle(s, {{{0.75f, -0.25f}, {1.5f, -0.25f}, {0.75f, 0.5f}}}, 0.125f, false);
    add_flat_triangle(s, {{{9.75f, -0.25f}, {10.5f, -0.25f}, {9.75f, 0.5f}}}, 2.5f, false);
    s.vertices.push_back(tree_vertex({-10, 0, 0}, {1, -1, -1}));
    s.vertices.push_back(tree_vertex({-9, 1, 0}, {1, -1, -1}));
    s.vertices.push_back(tree_vertex({-9, 0, 1}, {1, -1, -1}));
    s.indices.insert(s.indices.end(), {9, 10, 11});
    const Packed p = sorted(s);
    EXPECT_EQ(triangles_by_range(p), (std::vector<std::vector<uint32_t>>{{2}, {0}, {1}, {3}}));
}

// A triangle facing the positive side of `axis` on the plane at `plane`, its corners (a, b) placed
// across it: along z and y for x, x and z for y, x and y for z (a always along a split of the pieces).
void add_facing_triangle(models::OrganicShape& s, size_t axis, std::array<std::array<float, 2>, 3> c,
                         float plane) {
    const size_t along_a = axis == 0 ? 2 : 0, along_b = axis == 1 ? 2 : 1;
    std::array<std::array<float, 3>, 3> p{};
    for (size_t k = 0; k < 3; ++k) {
        p[k][axis] = plane;
        p[k][along_a] = c[k][0];
        p[k][along_b] = c[k][1];
    }
    const glm::vec3 e1(p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]);
    const glm::vec3 e2(p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]);
    if (glm::cross(e1, e2)[int(axis)] < 0.0f) std::swap(p[1], p[2]);
    std::array<float, 3> n{};
    n[axis] = 1.0f;
    const auto k = uint32_t(s.vertices.size());
    for (const auto& q : p)
        s.vertices.push_back(tree_vertex(q, n));
    s.indices.insert(s.indices.end(), {k, k + 1, k + 2});
}

// Two faces of one direction near the foot whose centres stand in different pieces (B listed first
// where it says so) share one piece, in their order, only when they may meet at one depth: their
// planes within 0.01 and sharing area across. The same along each axis.
TEST(ModelFaces, FacesThatMayMeetAtOneDepthShareAPiece) {
    using Corners = std::array<std::array<float, 2>, 3>;
    using Pieces = std::vector<std::vector<uint32_t>>;
    const Corners b = {{{0, -1}, {4, -1}, {0, 1}}};  // its slanted edge on a + 2b = 2
    const Corners wide = {{{-4, -1}, {1, -1}, {-4, 1}}};
    struct Case {
        const char* what;
        Corners a;
        float a_above;  // A's plane beyond B's
        bool b_first;
        Pieces pieces;  // A, B and the face between them as they are listed
    };
    const Case cases[] = {
        {"overlapping by a sliver", {{{-4, -1}, {0.0625f, -1}, {-4, 1}}}, 0.0f, false, {{0, 1}}},
        {"meeting along an edge", {{{0, -1}, {0, 1}, {-4, -1}}}, 0.0f, false, {{0}, {1}}},
        // B's bounds overlap A's.
        {"apart across the slanted edge", {{{4, 1}, {0.5f, 1}, {4, -0.5f}}}, 0.0f, false, {{1}, {0}}},
        {"overlapping, planes 0.0095 apart", wide, 0.0095f, false, {{0, 1}}},
        {"overlapping, planes 0.0105 apart", wide, 0.0105f, false, {{0}, {1}}},
        {"overlapping, the later piece's face listed first", wide, 0.0f, true, {{0, 1}}},
    };
    for (size_t axis = 0; axis < 3; ++axis)
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.what << ", along axis " << axis);
            models::OrganicShape s;
            if (c.b_first) add_facing_triangle(s, axis, b, 0.5f);
            add_facing_triangle(s, axis, c.a, 0.5f + c.a_above);
            if (!c.b_first) add_facing_triangle(s, axis, b, 0.5f);
            EXPECT_EQ(triangles_by_range(sorted(s)), c.pieces);
        }
    // A third face on a plane beyond theirs, listed between them and standing between them: the
    // two still share a piece.
    for (size_t axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        models::OrganicShape s;
        add_facing_triangle(s, axis, wide, 0.5f);
        add_facing_triangle(s, axis, {{{-0.75f, -0.25f}, {-0.25f, -0.25f}, {-0.5f, 0.25f}}}, 1.0f);
        add_facing_triangle(s, axis, b, 0.5f);
        EXPECT_EQ(triangles_by_range(sorted(s)), (Pieces{{0, 2}, {1}}));
    }
    // Planes 0.016 apart stay apart even when a third face, far off across, chains their planes.
    for (size_t axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        models::OrganicShape s;
        add_facing_triangle(s, axis, wide, 0.5f);
        add_facing_triangle(s, axis, b, 0.516f);
        add_facing_triangle(s, axis, {{{6, -0.5f}, {7, -0.5f}, {6.5f, 0.5f}}}, 0.508f);
        EXPECT_EQ(triangles_by_range(sorted(s)), (Pieces{{0}, {1}, {2}}));
    }
}

// The columns on the footing field's border stand for all the ground beyond it: a drop there holds
// back a piece whose bounds reach it, where a drop in an inner column holds back only a piece whose
// shadow meets it. The root blocks turned an eighth, the drop always in the world's column
// x, z within 3..4 (or 3..4 and 1..2), beside B's shadow, the field moved so that the column is
// the one named.
TEST(ModelFaces, TheFootingFieldsBorderStandsForTheGroundBeyond) {
    const Packed& p = root_blocks();
    const glm::vec3 eye{10.0f, 3.0f, 5.0f};
    const glm::mat4 eighth = glm::rotate(glm::mat4(1.0f), glm::radians(-45.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    constexpr uint16_t kTurnedA = 0b000101000100, kTurnedB = 0b001010001000;  // -x, -y, +z
    constexpr uint16_t kBottomB = 0b10000000, kPlusZB = 0b1000000000;
    struct Case {
        const char* what;
        std::array<float, 2> origin;  // the field's origin in x and in z
        int i, j;                     // the drop's column and row
        uint16_t turned;
    };
    const Case cases[] = {
        {"inner, next to the low border", {2.0f, 2.0f}, 1, 1, kTurnedA | kTurnedB},
        {"inner, next to the high border", {-8.0f, -8.0f}, 11, 11, kTurnedA | kTurnedB},
        // Of B's pieces only its bottom reaches that column.
        {"on the high border", {-9.0f, -9.0f}, 12, 12, uint16_t(kTurnedA | (kTurnedB & ~kBottomB))},
        {"on the high border in x alone", {-9.0f, -2.0f}, 12, 5, uint16_t(kTurnedA | (kTurnedB & ~kBottomB))},
        {"on the high border in z alone", {-2.0f, -9.0f}, 5, 12, uint16_t(kTurnedA | (kTurnedB & ~kBottomB))},
        // B's bottom and its +z face reach below the first column.
        {"on the low border in x alone",
         {3.0f, -2.0f},
         0,
         5,
         uint16_t(kTurnedA | (kTurnedB & ~(kBottomB | kPlusZB)))},
        {"on the low border in z alone", {-2.0f, 1.0f}, 5, 0, uint16_t(kTurnedA | (kTurnedB & ~kBottomB))},
        // B and A both reach below the field's first column, which also holds the drop.
        {"on the low border", {3.0f, 3.0f}, 0, 0, 0},
        // All of B stands beyond the last column, which holds the drop.
        {"beyond the high border", {-12.0f, -12.0f}, 12, 12, kTurnedA},
        {"beyond the high border in x alone", {-12.0f, -2.0f}, 12, 4, kTurnedA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaceMotion m;
        m.footing = true;
        m.ground.fill(8);
        m.ground_origin = c.origin;
        m.ground[size_t(c.j * 13 + c.i)] = 5;
        EXPECT_EQ(ranges_turned_away(p.faces, eighth, m, eye, 0.0f), c.turned);
    }
}

// A drop in an inner column that the shadow of B's bottom just misses, across one of its turned
// edges, leaves it out; one the shadow just meets holds it back.
TEST(ModelFaces, TheFootingReadsTheTurnedShadowToTheCentimetre) {
    const Packed& p = root_blocks();
    const glm::vec3 eye{10.0f, 3.0f, 5.0f};
    constexpr uint64_t kBottomB = 0b10000000;
    struct Case {
        const char* what;
        float degrees;                // turned about y
        std::array<float, 2> origin;  // the drop lies in column (1, 1)
        bool held;
    };
    // An eighth: the shadow's edge runs on x + z = 5.657. A twelfth: its edge on 0.866 x + 0.5 z = 4.
    const Case cases[] = {
        {"an eighth, missed by 3 cm", -45.0f, {1.85f, 1.85f}, false},
        {"an eighth, met by 4 cm", -45.0f, {1.80f, 1.80f}, true},
        {"a twelfth, missed by 10 cm", -30.0f, {2.58f, 1.0f}, false},
        {"a twelfth, met by 10 cm", -30.0f, {2.464f, 1.0f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const glm::mat4 model =
            glm::rotate(glm::mat4(1.0f), glm::radians(c.degrees), glm::vec3(0.0f, 1.0f, 0.0f));
        FaceMotion m;
        m.footing = true;
        m.ground.fill(8);
        m.ground_origin = c.origin;
        const uint64_t level = ranges_turned_away(p.faces, model, m, eye, 0.0f);
        ASSERT_NE(level & kBottomB, 0u);
        m.ground[1 * 13 + 1] = 5;
        EXPECT_EQ(ranges_turned_away(p.faces, model, m, eye, 0.0f), c.held ? level & ~kBottomB : level);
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
    EXPECT_EQ(corners_facing(*faces, kSlanted, false), 8u * 3u);
}

// The tree levels (the upper tree on tree pages with its root as level faces) are packed sorted
// by face direction, and a range left out of a draw holds no triangle whose front the eye sees:
// each built level shape, placed and turned as a far tree, swaying in the wind on a flat world or
// bending on a round one, seen from around it near and far. Enough is left out to matter.
TEST(ModelFaces, TreeLevelsLeaveOutOnlyFacesTurnedFromTheEye) {
    if (!world::tree_detail_enabled()) GTEST_SKIP() << "tree pages are not marked with the detail off";
    const std::vector<models::OrganicShape>& shapes = models::shape_atlas().shapes;
    auto image = pack_model_geometry(shapes);
    ASSERT_TRUE(image.has_value()) << image.error().chain();
    std::vector<ModelVertex> vertices(image->index_offset / sizeof(ModelVertex));
    std::memcpy(vertices.data(), image->bytes.data(), image->index_offset);
    auto index_at = [&](uint64_t k) {
        uint32_t i = 0;
        std::memcpy(&i, image->bytes.data() + image->index_offset + k * image->index_bytes,
                    image->index_bytes);
        return i;
    };
    const glm::vec3 base(40.0f, 64.0f, -30.0f);
    const glm::mat4 placed = glm::translate(glm::mat4(1.0f), base);
    const std::array<glm::mat4, 2> models{
        placed, glm::scale(glm::rotate(placed, 0.6f, glm::vec3(0.0f, 1.0f, 0.0f)), glm::vec3(1.25f))};
    std::vector<glm::vec3> eyes;
    for (const float distance : {7.0f, 25.0f, 90.0f})
        for (int k = 0; k < 8; ++k)
            for (const float height : {1.7f, 12.0f}) {
                const float a = 0.785f * float(k) + 0.3f;
                eyes.push_back(base + glm::vec3(distance * std::cos(a), height, distance * std::sin(a)));
            }
    // The sway pushes a vertex by 0.06 × the sway × its height in the shape along a direction of
    // the wind's phase (x and z each within ±1).
    struct Motion {
        float sway = 0.0f;
        glm::vec2 wind{0.0f};
        float k = 0.0f;
    };
    const Motion motions[] = {
        {}, {1.0f, {1.0f, -1.0f}}, {1.0f, {-0.7f, 1.0f}}, {0.0f, {}, 2e-4f}, {0.5f, {1.0f, 1.0f}, 2e-4f}};
    size_t levels = 0;
    uint64_t left_out = 0, drawn = 0;
    for (size_t n = 1; n <= shapes.size(); ++n) {
        if (!world::tree_level_root(uint16_t(n))) continue;
        ++levels;
        SCOPED_TRACE("shape " + std::to_string(n));
        const ShapeFaces* faces = faces_of(*image, uint32_t(n));
        ASSERT_NE(faces, nullptr);
        ASSERT_TRUE(faces->sorted);
        // Every range has a bit in a draw's mask (the foot's pieces go 2 × 2 where 3 × 3 would
        // overflow it), and no slanted face turns more than 28 degrees from its range's direction.
        EXPECT_LE(faces->ranges.size(), kMostFaceRanges);
        for (const FaceRange& f : faces->ranges)
            if (f.direction == kSlanted) EXPECT_LT(f.tilt, 0.47f);
        const ShapeRange& range = image->ranges[n];
        for (const glm::mat4& model : models)
            for (const Motion& m : motions) {
                FaceMotion motion;
                motion.sway_slope = 0.06f * m.sway * std::sqrt(2.0f);
                for (const glm::vec3& eye : eyes) {
                    const uint64_t turned = ranges_turned_away(*faces, model, motion, eye, m.k);
                    for (size_t r = 0; r < faces->ranges.size(); ++r) {
                        const FaceRange& f = faces->ranges[r];
                        if (!((turned >> r) & 1u)) {
                            drawn += f.index_count;
                            continue;
                        }
                        left_out += f.index_count;
                        for (uint32_t t = 0; t < f.index_count; t += 3) {
                            glm::dvec3 p[3];
                            for (uint32_t c = 0; c < 3; ++c) {
                                const uint32_t k =
                                    index_at(uint64_t(range.first_index) + f.first_index + t + c);
                                const std::array<float, 3> own =
                                    model_vertex_place(vertices[size_t(range.vertex_offset) + k]);
                                glm::vec3 w = glm::vec3(model * glm::vec4(own[0], own[1], own[2], 1.0f));
                                const float push = 0.06f * m.sway * std::max(own[1], 0.0f);
                                w += glm::vec3(m.wind.x, 0.0f, m.wind.y) * push;
                                const glm::vec2 d(w.x - eye.x, w.z - eye.z);
                                w.y -= m.k * glm::dot(d, d);
                                p[c] = w;
                            }
                            const double toward =
                                glm::dot(glm::cross(p[1] - p[0], p[2] - p[0]), glm::dvec3(eye) - p[0]);
                            ASSERT_LE(toward, 0.0) << "range " << r << ", triangle " << t / 3 << ", eye "
                                                   << eye.x << " " << eye.y << " " << eye.z;
                        }
                    }
                }
            }
    }
    EXPECT_GT(levels, 0u);
    // Seen from around it a closed shape turns nearly half its faces away; through the margins for
    // motion, the tilt of the faces about their range's direction and the faces near the foot,
    // more than a fifth is left out.
    EXPECT_GT(left_out * 5, drawn + left_out) << left_out << " corners left out, " << drawn << " drawn";
}

// A part drops its back faces only on a closed shape, on the tree-page path or the animated-page
// one (the tree levels), at full tint alpha (a dissolve's share cuts it) and not mirrored.
TEST(ModelFaces, APartCullsBackFacesOnlyOnAClosedShapeOfATreePath) {
    ModelGeometry g;
    g.closed = {0, 1, 0};
    struct Case {
        uint32_t shape;
        ModelPages pages;
        float alpha;
        float mirror;  // the x scale of the part's matrix
        bool culls;
    };
    const Case cases[] = {
        {1, ModelPages::TreePage, 1.0f, 1.0f, true},   {1, ModelPages::Animated, 1.0f, 1.0f, true},
        {1, ModelPages::LevelMark, 1.0f, 1.0f, false}, {1, ModelPages::Figure, 1.0f, 1.0f, false},
        {1, ModelPages::Any, 1.0f, 1.0f, false},       {2, ModelPages::Animated, 1.0f, 1.0f, false},
        {3, ModelPages::Animated, 1.0f, 1.0f, false},  {1, ModelPages::Animated, 0.99f, 1.0f, false},
        {1, ModelPages::Animated, 1.0f, -1.0f, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        ActorPose pose{};
        pose.model = glm::scale(glm::mat4(1.0f), glm::vec3(c.mirror, 1.0f, 1.0f));
        pose.tint = {1.0f, 1.0f, 1.0f, c.alpha};
        pose.tags = {0, c.shape, 0, 0};
        EXPECT_EQ(culls_back_faces(pose, c.pages, g), c.culls) << "case " << i;
    }
}

// On the figure path a part drops its back faces only on a shape that closes, at full tint alpha,
// not mirrored, and while no step that moves its corners by weights of their own can fold a face
// over: the leaf push (a leafy code on a shape with leaf weights), the brush bend, the drape (a
// neighbour on a shape with drape weights). The sway shears the part whole and keeps it.
TEST(ModelFaces, AFigurePartCullsBackFacesOnlyOnAClosingShapeNoStepFolds) {
    ModelGeometry g;
    g.closed = {0, 1, 0, 0};
    g.closes = {0, 0, 1, 1};
    g.weights = {0, 0, 0, shape_weighs_leaves | shape_weighs_brush | shape_weighs_drape, 0, 0};
    // Shape 5 closes in some pieces alone.
    g.closed_runs = {{}, {}, {}, {}, {}, {{0, 36}}};
    struct Case {
        const char* name;
        uint32_t shape;
        uint32_t code;
        float alpha, mirror, sway;
        bool neighbour;
        bool culls;
    };
    const Case cases[] = {
        {"a closing shape", 2, 300, 1.0f, 1.0f, 0.0f, false, true},
        {"a closed tree shape", 1, 300, 1.0f, 1.0f, 0.0f, false, false},
        {"an open shape", 0, 300, 1.0f, 1.0f, 0.0f, false, false},
        {"past the table", 4, 300, 1.0f, 1.0f, 0.0f, false, false},
        {"some pieces closing", 5, 300, 1.0f, 1.0f, 0.0f, false, true},
        {"some pieces closing, mirrored", 5, 300, 1.0f, -1.0f, 0.0f, false, false},
        {"a dissolve's share", 2, 300, 0.99f, 1.0f, 0.0f, false, false},
        {"mirrored", 2, 300, 1.0f, -1.0f, 0.0f, false, false},
        {"flattened", 2, 300, 1.0f, 0.0f, 0.0f, false, false},
        {"swaying", 2, 300, 1.0f, 1.0f, 0.5f, false, true},
        {"brush weights, the foot may come down", 3, 300, 1.0f, 1.0f, 0.0f, false, false},
        {"draped", 3, 300, 1.0f, 1.0f, 0.0f, true, false},
        {"leafy", 3, 170, 1.0f, 1.0f, 0.0f, false, false},
        {"leafy without leaf weights", 2, 170, 1.0f, 1.0f, 0.0f, false, true},
        {"a neighbour without drape weights", 2, 300, 1.0f, 1.0f, 0.0f, true, true},
    };
    for (const Case& c : cases) {
        ActorPose pose{};
        pose.model = glm::scale(glm::mat4(1.0f), glm::vec3(c.mirror, 1.0f, 1.0f));
        pose.tint = {1.0f, 1.0f, 1.0f, c.alpha};
        pose.tags = {c.code, c.shape, std::bit_cast<uint32_t>(c.sway), 0};
        for (glm::mat4& n : pose.neighbours)
            n = glm::mat4(1.0f);
        if (c.neighbour) pose.neighbours[0][3] = glm::vec4(0.0f, 0.5f, 0.0f, 1.0f);
        EXPECT_EQ(culls_back_faces(pose, ModelPages::Figure, g), c.culls) << c.name;
    }
}

// A box lies beyond the near plane only when each of its corners does: one reaching the eye, or
// past the plane toward it, or behind the eye, may show a closed part from inside.
TEST(ModelFaces, ABoxIsOutsideTheNearPlaneOnlyWhenAllOfItIsBeyondIt) {
    const glm::mat4 vp =
        camera_projection(1.2f, 640, 360) * camera_view(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f));
    auto box = [](float near_z, float far_z) { return Box3{{-0.1f, -0.1f, -far_z}, {0.1f, 0.1f, -near_z}}; };
    struct Case {
        const char* name;
        Box3 box;
        bool outside;
    };
    const Case cases[] = {
        {"a metre off", box(1.0f, 2.0f), true},
        {"just beyond the plane", box(near_plane * 1.01f, 1.0f), true},
        {"just short of the plane", box(near_plane * 0.99f, 1.0f), false},
        {"round the eye", box(-1.0f, 1.0f), false},
        {"behind the eye", box(-2.0f, -1.0f), false},
        {"off to the side, reaching back past the plane", Box3{{3.0f, -0.1f, -2.0f}, {3.2f, 0.1f, 0.0f}},
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outside_near_plane(vp, c.box), c.outside) << c.name;
    // The same boxes turned round and seen looking the other way: their nearest corners are now
    // their least ones.
    const glm::mat4 back =
        camera_projection(1.2f, 640, 360) * camera_view(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    for (const Case& c : cases) {
        const Box3 turned{{c.box.min[0], c.box.min[1], -c.box.max[2]},
                          {c.box.max[0], c.box.max[1], -c.box.min[2]}};
        EXPECT_EQ(outside_near_plane(back, turned), c.outside) << c.name << ", looking the other way";
    }
}

// A part lies beyond the near plane when the box of its shape does under its matrix, widened by
// the sway and lowered by the bend of a round world; a part another step may move never does.
TEST(ModelFaces, APartIsOutsideTheNearPlaneWhereverItsVerticesCanGo) {
    const glm::vec3 ahead(0.0f, 0.0f, -1.0f);
    // Looking up at 45 degrees, a point lowered comes nearer the eye's plane.
    const glm::vec3 up = glm::normalize(glm::vec3(0.0f, 1.0f, -1.0f));
    // A rod 1 long on its own x, 0.2 across, standing on its origin; and one hanging below it.
    const Box3 rod{{-0.5f, 0.0f, -0.1f}, {0.5f, 0.2f, 0.1f}};
    const Box3 sunk{{-0.5f, -0.2f, -0.1f}, {0.5f, 0.0f, 0.1f}};
    // The rod off its origin, its middle at (0.3, 0.1, 0.4).
    const Box3 aside{{-0.2f, 0.0f, 0.3f}, {0.8f, 0.2f, 0.5f}};
    // Looking ahead, the rod's near face lies 0.1 short of its centre (0.5 turned end on); looking
    // up, 0.1 × √2.
    const float plane = near_plane + 0.1f, nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        glm::vec3 view;
        Box3 box;
        float centre;  // the box's centre, along the view from the eye
        float turn;    // degrees about y
        float sway, k;
        uint8_t weights;
        uint32_t code;
        bool outside;
    };
    const Case cases[] = {
        {"a metre off", ahead, rod, 1.1f, 0.0f, 0.0f, 0.0f, 0, 300, true},
        {"just beyond the plane", ahead, rod, plane + 0.002f, 0.0f, 0.0f, 0.0f, 0, 300, true},
        {"just short of the plane", ahead, rod, plane - 0.002f, 0.0f, 0.0f, 0.0f, 0, 300, false},
        {"off its origin, just beyond", ahead, aside, plane + 0.002f, 0.0f, 0.0f, 0.0f, 0, 300, true},
        {"off its origin, just short", ahead, aside, plane - 0.002f, 0.0f, 0.0f, 0.0f, 0, 300, false},
        {"off its origin, turned end on", ahead, aside, 0.5f + near_plane + 0.002f, 90.0f, 0.0f, 0.0f, 0, 300,
         true},
        {"off its origin, turned end on, nearer", ahead, aside, 0.5f + near_plane - 0.002f, 90.0f, 0.0f, 0.0f,
         0, 300, false},
        {"round the eye", ahead, rod, 0.0f, 0.0f, 0.0f, 0.0f, 0, 300, false},
        {"across the view", ahead, rod, 0.3f, 0.0f, 0.0f, 0.0f, 0, 300, true},
        {"turned end on", ahead, rod, 0.3f, 90.0f, 0.0f, 0.0f, 0, 300, false},
        {"turned end on, farther", ahead, rod, 0.5f + near_plane + 0.002f, 90.0f, 0.0f, 0.0f, 0, 300, true},
        // The sway moves the rod's top, 0.2 above its origin, by up to 0.06 × 0.5 × 0.2 = 0.006.
        {"swaying across the plane", ahead, rod, plane + 0.005f, 0.0f, 0.5f, 0.0f, 0, 300, false},
        {"swaying, clear of the plane", ahead, rod, plane + 0.007f, 0.0f, 0.5f, 0.0f, 0, 300, true},
        {"swaying, all below its origin", ahead, sunk, plane + 0.002f, 0.0f, 0.5f, 0.0f, 0, 300, true},
        {"a round world, looking ahead", ahead, rod, plane + 0.002f, 0.0f, 0.0f, 1.0f, 0, 300, true},
        {"looking up", up, rod, 0.25f, 0.0f, 0.0f, 0.0f, 0, 300, true},
        {"a round world, looking up", up, rod, 0.25f, 0.0f, 0.0f, 2.0f, 0, 300, false},
        {"brush weights", ahead, rod, 1.1f, 0.0f, 0.0f, 0.0f, shape_weighs_brush, 300, false},
        {"leaf weights on a leafy code", ahead, rod, 1.1f, 0.0f, 0.0f, 0.0f, shape_weighs_leaves, 170, false},
        {"leaf weights on another code", ahead, rod, 1.1f, 0.0f, 0.0f, 0.0f, shape_weighs_leaves, 300, true},
        {"not a number", ahead, rod, nan, 0.0f, 0.0f, 0.0f, 0, 300, false},
    };
    for (const Case& c : cases) {
        const glm::mat4 view_projection =
            camera_projection(1.2f, 640, 360) * camera_view(glm::vec3(0.0f), c.view);
        ActorPose pose{};
        // The box's middle on the view line, `centre` from the eye.
        const glm::mat4 turn =
            glm::rotate(glm::mat4(1.0f), glm::radians(c.turn), glm::vec3(0.0f, 1.0f, 0.0f));
        const glm::vec3 middle(turn * glm::vec4(0.5f * (c.box.min[0] + c.box.max[0]),
                                                0.5f * (c.box.min[1] + c.box.max[1]),
                                                0.5f * (c.box.min[2] + c.box.max[2]), 0.0f));
        pose.model = glm::translate(glm::mat4(1.0f), c.view * c.centre - middle) * turn;
        pose.tags = {c.code, 1, std::bit_cast<uint32_t>(c.sway), 0};
        for (glm::mat4& n : pose.neighbours)
            n = glm::mat4(1.0f);
        EXPECT_EQ(part_outside_near_plane(view_projection, pose, c.box, c.weights, glm::vec3(0.0f), c.k),
                  c.outside)
            << c.name;
    }
}

// A range's edge and corner ratios come from its triangle's widest corner, the one opposite the
// longest side, whatever the corner's place in the triangle and however short the sides.
TEST(ModelFaces, ATrianglesRatiosComeFromItsWidestCorner) {
    const std::array<std::array<float, 3>, 3> p{
        {{0.0f, 3.0f, 0.0f}, {0.75f, 3.0f, 0.0f}, {0.25f, 3.0f, 0.5f}}};
    // The rotations put the widest corner (opposite the 0.75 side) last, first and between.
    for (int turn = 0; turn < 3; ++turn) {
        SCOPED_TRACE(turn);
        models::OrganicShape s;
        for (int k = 0; k < 3; ++k)
            s.vertices.push_back(tree_vertex(p[size_t((k + turn) % 3)], {0.0f, -1.0f, 0.0f}));
        s.indices = {0, 1, 2};
        const Packed packed = sorted(s);
        ASSERT_EQ(packed.faces.ranges.size(), 1u);
        const FaceRange& f = packed.faces.ranges[0];
        EXPECT_EQ(f.direction, 3);  // −y
        const float area = 0.375f;  // twice the triangle's area: the length of its cross product
        const float e1 = std::sqrt(0.25f * 0.25f + 0.5f * 0.5f), e2 = std::sqrt(0.5f * 0.5f + 0.5f * 0.5f);
        EXPECT_NEAR(f.edge_ratio, (e1 + e2) / area, 1e-4f);
        EXPECT_NEAR(f.corner_ratio, e1 * e2 / area, 1e-4f);
        EXPECT_NEAR(f.area_ratio, 1.0f / area, 1e-4f);
    }
}

// One +x range, a unit cube, seen from 10 behind its faces' plane: its faces may turn by the angle
// of their own tilt plus what the motion's slope turns them. Below the cap it is turned away; past
// it, and above all past a right angle, where the lean's tangent turns negative, it never is.
TEST(ModelFaces, ARangeWhoseFacesMayTurnPastTheCapIsNeverTurnedAway) {
    ShapeFaces faces;
    faces.sorted = true;
    FaceRange& f = faces.ranges.emplace_back();
    f.index_count = 3;
    f.direction = 0;
    f.min = {0.0f, 0.0f, 0.0f};
    f.max = {1.0f, 1.0f, 1.0f};
    f.corner_ratio = 1.0f;
    struct Case {
        float tilt_angle, turn_angle;  // asin of the tilt, asin of the motion's turn
        bool turned;
    };
    const Case cases[] = {
        {0.0f, 0.0f, true},  {1.0f, 0.4f, true},   {1.0f, 0.52f, false},
        {1.0f, 0.6f, false}, {1.2f, 0.45f, false}, {1.5f, 1.0f, false},
    };
    for (const Case& c : cases) {
        f.tilt = std::sin(c.tilt_angle);
        // The slope s turns the faces by (2 s + s²) × the corner ratio.
        FaceMotion motion;
        motion.slope = std::sqrt(1.0f + std::sin(c.turn_angle)) - 1.0f;
        EXPECT_EQ(ranges_turned_away(faces, glm::mat4(1.0f), motion, {-10.0f, 0.5f, 0.5f}, 0.0f),
                  c.turned ? 1u : 0u)
            << c.tilt_angle << " + " << c.turn_angle;
    }
}

}  // namespace
}  // namespace mf::gpu
