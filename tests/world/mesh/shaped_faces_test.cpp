#include "world/mesh/shaped_faces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "mesh_fixtures.h"
#include "world/towns/block_shape.h"

namespace mf::world {
namespace {

using testing::ChunkFixture;
using testing::quads_of;

struct FaceInfo {
    int axis;
    int sign;
    float plane;  // offset of the face's plane within the cell
    float value;
    float span_u;
    float span_v;
};

std::vector<FaceInfo> shaped_faces(const ChunkFixture& f, const BlockPos& p) {
    MeshBuffers m;
    draw_shaped_cell(f.chunk, p, f.chunk.block_at(p), f.chunk.aux_at(p), m);
    EXPECT_TRUE(testing::triangles_face_their_normals(m));
    std::vector<FaceInfo> out;
    for (const auto& q : quads_of(m)) {
        const std::array<float, 3> n = {q[0].nx, q[0].ny, q[0].nz};
        const int axis = n[0] != 0.0f ? 0 : (n[1] != 0.0f ? 1 : 2);
        const std::array<float, 3> base = {static_cast<float>(p.x), static_cast<float>(p.y),
                                           static_cast<float>(p.z)};
        const float pos = (axis == 0 ? q[0].x : (axis == 1 ? q[0].y : q[0].z)) - base[axis];
        const float span_u =
            std::max({q[0].u, q[1].u, q[2].u, q[3].u}) - std::min({q[0].u, q[1].u, q[2].u, q[3].u});
        const float span_v =
            std::max({q[0].v, q[1].v, q[2].v, q[3].v}) - std::min({q[0].v, q[1].v, q[2].v, q[3].v});
        out.push_back({axis, n[axis] > 0 ? 1 : -1, pos, q[0].value, span_u, span_v});
    }
    return out;
}

int count_faces(const std::vector<FaceInfo>& faces, int axis, int sign) {
    return static_cast<int>(std::count_if(
        faces.begin(), faces.end(), [&](const FaceInfo& f) { return f.axis == axis && f.sign == sign; }));
}

TEST(ShapedFacesTest, BottomSlabOnStone) {
    ChunkFixture f;
    f.put(5, 9, 5, Block::Stone);
    f.put(5, 10, 5, Block::Planks, 1);  // box 0..16 x 0..8 x 0..16
    auto faces = shaped_faces(f, {5, 10, 5});
    EXPECT_EQ(count_faces(faces, 1, -1), 0);  // hidden by the stone below
    ASSERT_EQ(count_faces(faces, 1, 1), 1);
    for (const auto& face : faces) {
        if (face.axis == 1) {
            EXPECT_EQ(face.plane, 0.5f);
            EXPECT_EQ(face.value, kShapeShadeInner);
        } else {
            EXPECT_EQ(face.value, kShapeShadeBoundary);
        }
    }
    EXPECT_EQ(faces.size(), 5u);

    f.put(6, 10, 5, Block::Dirt);  // an opaque full block hides the +x side
    faces = shaped_faces(f, {5, 10, 5});
    EXPECT_EQ(count_faces(faces, 0, 1), 0);
    EXPECT_EQ(faces.size(), 4u);
}

TEST(ShapedFacesTest, DownwardFacesAreDarkest) {
    ChunkFixture f;
    f.put(5, 10, 5, Block::Planks, 2);  // top slab: its bottom face is inside the cell
    const auto faces = shaped_faces(f, {5, 10, 5});
    ASSERT_EQ(count_faces(faces, 1, -1), 1);
    for (const auto& face : faces) {
        if (face.axis == 1 && face.sign < 0) {
            EXPECT_EQ(face.value, kShapeShadeDown);
        }
    }
}

TEST(ShapedFacesTest, NeighboursThatKeepOrHideABoundaryFace) {
    // A beam along x (code 86 = through box 0..16 on x) at (5, 10, 5) and a neighbour at x = 6.
    struct Case {
        Block block;
        uint8_t code;
        bool hidden;
    };
    const Case cases[] = {
        {Block::Air, 0, false},    {Block::Stone, 0, true},
        {Block::Glass, 0, false},  {Block::Lantern, 0, false},
        {Block::Water, 0, false},  {Block::Branch, 86, true},  // same family 83..146
        {Block::Branch, 83, true},                             // any code of the family
        {Block::Root, 150, false},                             // the other family
        {Block::Stone, 1, false},                              // a slab hides nothing
    };
    for (const auto& c : cases) {
        ChunkFixture f;
        f.put(5, 10, 5, Block::Branch, 86);
        if (c.block != Block::Air) f.put(6, 10, 5, c.block, c.code);
        const auto faces = shaped_faces(f, {5, 10, 5});
        EXPECT_EQ(count_faces(faces, 0, 1), c.hidden ? 0 : 1) << block_name(c.block) << " " << int(c.code);
    }
}

TEST(ShapedFacesTest, StairHidesOnlyFullyCoveredInnerFaces) {
    ChunkFixture f;
    f.put(5, 10, 5, Block::Planks, 5);  // lower box 0..8 high; upper box 8..16 high over z 8..16
    const BlockShape shape = block_shape(5);
    ASSERT_EQ(shape.count, 2u);
    EXPECT_EQ(shape.boxes[1], (ShapeBox{0, 8, 8, 16, 16, 16}));
    const auto faces = shaped_faces(f, {5, 10, 5});
    // Upward faces: the lower box's whole top at 0.5 and the upper box's top at 1.
    std::map<float, FaceInfo> up;
    for (const auto& face : faces) {
        if (face.axis == 1 && face.sign > 0) up[face.plane] = face;
        if (face.axis == 1 && face.sign < 0) {
            EXPECT_EQ(face.plane, 0.0f);  // the upper box's bottom is hidden
        }
    }
    ASSERT_EQ(up.size(), 2u);
    EXPECT_EQ(up[0.5f].span_u, 1.0f);
    EXPECT_EQ(up[0.5f].span_v, 1.0f);  // drawn whole, never split
    EXPECT_EQ(up[0.5f].value, kShapeShadeInner);
    EXPECT_EQ(up[1.0f].span_v, 0.5f);
}

TEST(ShapedFacesTest, ShapedGlassGoesToTheGlassMesh) {
    ChunkFixture f;
    f.put(5, 10, 5, Block::Glass, 1);
    f.put(8, 10, 5, Block::Planks, 1);
    const auto r = testing::run_sweep(f.chunk, 9);
    EXPECT_FALSE(r.glass.vertices.empty());
    EXPECT_FALSE(r.solid.vertices.empty());
    for (const auto& v : r.glass.vertices)
        EXPECT_LT(v.x, 7.0f);
    for (const auto& v : r.solid.vertices)
        EXPECT_GE(v.x, 8.0f);
    EXPECT_TRUE(r.terrain.vertices.empty());
}

TEST(ShapedFacesTest, FullBlockFaceTowardsAShapeThatCoversIt) {
    // Stone at z = 4, shaped cell at z = 5: is the stone's +z face drawn?
    struct Case {
        uint8_t code;
        bool drawn;
    };
    const Case cases[] = {
        {13, false},  // panel flush against z = 0, spanning the face
        {11, true},   // panel at the far side of the cell
        {1, true},    // half-height slab
        {71, true},   // thin top layer
    };
    for (const auto& c : cases) {
        ChunkFixture f;
        f.put(5, 10, 4, Block::Stone);
        f.put(5, 10, 5, Block::Planks, c.code);
        const auto r = testing::run_sweep(f.chunk, 9);
        int drawn = 0;
        for (const auto& q : quads_of(r.terrain))
            drawn += (q[0].nz == 1.0f && q[0].z == 5.0f) ? 1 : 0;
        EXPECT_EQ(drawn, c.drawn ? 1 : 0) << int(c.code);
    }
    EXPECT_TRUE(shape_covers_face(13, 0, 2, 0, 1));
    EXPECT_FALSE(shape_covers_face(13, 16, 2, 0, 1));
    EXPECT_TRUE(shape_covers_face(1, 0, 1, 0, 2));
    EXPECT_FALSE(shape_covers_face(1, 16, 1, 0, 2));
}

TEST(BlockShapeTest, TellingRows) {
    auto boxes = [](uint8_t code) {
        const BlockShape s = block_shape(code);
        return std::vector<ShapeBox>(s.boxes.begin(), s.boxes.begin() + static_cast<std::ptrdiff_t>(s.count));
    };
    EXPECT_EQ(boxes(4), (std::vector<ShapeBox>{{0, 0, 0, 16, 8, 16}, {8, 8, 0, 16, 16, 16}}));
    EXPECT_EQ(boxes(30), (std::vector<ShapeBox>{{7, 0, 7, 9, 16, 9},
                                                {7, 0, 0, 9, 16, 7},
                                                {9, 0, 7, 16, 16, 9},
                                                {7, 0, 9, 9, 16, 16},
                                                {0, 0, 7, 7, 16, 9}}));
    EXPECT_EQ(boxes(46).size(), 9u);
    EXPECT_EQ(boxes(73),
              (std::vector<ShapeBox>{
                  {7, 0, 0, 9, 3, 4}, {7, 1, 4, 9, 5, 8}, {7, 3, 8, 9, 7, 12}, {7, 5, 12, 9, 9, 16}}));
    EXPECT_EQ(boxes(88), (std::vector<ShapeBox>{{4, 4, 4, 16, 12, 12}, {4, 12, 4, 12, 16, 12}}));
    EXPECT_EQ(boxes(96), (std::vector<ShapeBox>{{4, 0, 4, 12, 16, 12}, {12, 4, 4, 16, 12, 12}}));
    EXPECT_EQ(boxes(210).size(), 6u);
    EXPECT_EQ(boxes(213), (std::vector<ShapeBox>{{3, 3, 3, 13, 13, 13}, {7, 13, 7, 9, 16, 9}}));
    EXPECT_TRUE(boxes(0).empty());
    EXPECT_TRUE(boxes(230).empty());
}

}  // namespace
}  // namespace mf::world
