#include "gpu/models/model_cut.h"

#include <gtest/gtest.h>

#include <array>
#include <glm/vec3.hpp>
#include <initializer_list>
#include <utility>
#include <vector>

#include "gpu/frame/texture.h"

namespace mf::gpu {
namespace {

// Three layers of 2 × 2 texels with a 1 × 1 level each, every alpha full but where a case says.
PageArray three_layers() {
    PageArray pages;
    for (uint32_t layer = 0; layer < 3; ++layer)
        for (uint32_t level = 0; level < 2; ++level) {
            VkBufferImageCopy r{};
            r.bufferOffset = pages.bytes.size();
            r.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, layer, 1};
            r.imageExtent = {2u >> level, 2u >> level, 1};
            pages.regions.push_back(r);
            pages.bytes.resize(pages.bytes.size() + (level == 0 ? 16 : 4), 255);
        }
    return pages;
}

TEST(ModelCut, ALayerIsOpaqueOnlyWhenEveryTexelOfEveryLevelIs) {
    PageArray pages = three_layers();
    EXPECT_EQ(opaque_layers(pages), (std::vector<bool>{true, true, true}));
    // Layer 1: the last texel of its first level a step below full; layer 2: its 1 × 1 level clear.
    pages.bytes[pages.regions[2].bufferOffset + 15] = 254;
    pages.bytes[pages.regions[5].bufferOffset + 3] = 0;
    // A colour byte never counts.
    pages.bytes[pages.regions[0].bufferOffset + 2] = 0;
    EXPECT_EQ(opaque_layers(pages), (std::vector<bool>{true, false, false}));
    // A level whose bytes run past the end of the array is not known to be opaque.
    pages = three_layers();
    pages.bytes.resize(pages.bytes.size() - 1);
    EXPECT_EQ(opaque_layers(pages), (std::vector<bool>{true, true, false}));
}

ModelVertex marked(int8_t mark) {
    ModelVertex v;
    v.normal[3] = mark;
    return v;
}

TEST(ModelCut, AShapeIsUncutOnlyOnOpaqueTreePagesAlone) {
    // Tree page k is layer k − 1: pages 1, 3 and 66 opaque, page 2 not, pages past 70 unknown.
    std::vector<bool> opaque(70, true);
    opaque[1] = false;
    struct Case {
        ShapeMarks marks;
        std::vector<int8_t> pages;
        uint8_t uncut;
    };
    const std::vector<Case> cases = {
        {ShapeMarks::TreePage, {1}, 1},         {ShapeMarks::TreePage, {1, 3, 1}, 1},
        {ShapeMarks::TreePage, {1, 2}, 0},      {ShapeMarks::TreePage, {66}, 1},
        {ShapeMarks::TreePage, {3, 71}, 0},     {ShapeMarks::TreePage, {119}, 0},
        {ShapeMarks::Figure, {0}, 0},           {ShapeMarks::Mixed, {1, 127}, 0},
        {ShapeMarks::LevelMark, {127, 127}, 0},
    };
    std::vector<ShapeMarks> marks;
    std::vector<ShapeCut> cuts;
    for (const Case& c : cases) {
        marks.push_back(c.marks);
        ShapeCut cut;
        for (int8_t page : c.pages)
            cut.add(marked(page));
        cuts.push_back(cut);
    }
    const std::vector<uint8_t> uncut = uncut_shapes(marks, cuts, opaque);
    ASSERT_EQ(uncut.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(uncut[i], cases[i].uncut) << "case " << i;
}

TEST(ModelCut, OnlyTreePageVerticesNameAPage) {
    ShapeCut cut;
    for (int8_t mark : {int8_t{0}, int8_t{-3}, int8_t{120}, int8_t{127}})
        cut.add(marked(mark));
    EXPECT_EQ(cut.pages, (std::array<uint64_t, 2>{0, 0}));
    cut.add(marked(5));
    cut.add(marked(64));
    EXPECT_EQ(cut.pages, (std::array<uint64_t, 2>{uint64_t{1} << 5, 1}));
}

// One quad of a shape: corners p0..p3 turned counter-clockwise about `normal` when `front`, the
// other way round otherwise, each vertex with `normal` and on tree page `page`.
void add_quad(models::OrganicShape& shape, std::vector<ModelVertex>& packed, std::array<glm::vec3, 4> p,
              glm::vec3 normal, int8_t page, bool front = true) {
    const auto b = uint32_t(shape.vertices.size());
    for (const glm::vec3& c : p) {
        shape.vertices.push_back({{c.x, c.y, c.z}, {normal.x, normal.y, normal.z}, {}, {}});
        packed.push_back(marked(page));
    }
    const std::array<uint32_t, 6> turn =
        front ? std::array<uint32_t, 6>{0, 1, 2, 0, 2, 3} : std::array<uint32_t, 6>{0, 2, 1, 0, 3, 2};
    for (uint32_t k : turn)
        shape.indices.push_back(b + k);
}

// A card in the plane z = `z`, facing +z, and its other side (the same corners turned the other
// way, facing −z) when `two_sided`.
void add_card(models::OrganicShape& shape, std::vector<ModelVertex>& packed, int8_t page, bool two_sided,
              float z) {
    const std::array<glm::vec3, 4> p{glm::vec3{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}};
    add_quad(shape, packed, p, {0, 0, 1}, page);
    if (two_sided) add_quad(shape, packed, p, {0, 0, -1}, page, false);
}

// A shape's sides: a two-sided card has no lone triangle; a card with one side lies on its page
// alone; a triangle turned against its normals faces inward, and one without area faces nowhere.
TEST(ModelCut, SidesFindTheTwinOfEachTriangleAndItsTurn) {
    struct Case {
        const char* name;
        std::vector<std::pair<int8_t, bool>> cards;  // page, two-sided
        bool turned_in;
        bool outward;
        std::array<uint64_t, 2> lone;
    };
    const std::vector<Case> cases = {
        {"two-sided card", {{5, true}}, false, true, {0, 0}},
        {"one side only", {{5, false}}, false, true, {uint64_t{1} << 5, 0}},
        {"a two-sided card and a lone one", {{5, true}, {66, false}}, false, true, {0, uint64_t{1} << 2}},
        {"turned against its normals", {{5, true}}, true, false, {uint64_t{1} << 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        models::OrganicShape shape;
        std::vector<ModelVertex> packed;
        for (size_t k = 0; k < c.cards.size(); ++k)
            add_card(shape, packed, c.cards[k].first, c.cards[k].second, float(k));
        if (c.turned_in)
            add_quad(shape, packed, {glm::vec3{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}}, {0, 0, -1}, 5);
        // A triangle without area turns no way and has no twin: it changes nothing.
        const auto b = uint32_t(shape.vertices.size());
        for (int k = 0; k < 3; ++k) {
            shape.vertices.push_back({{3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {}, {}});
            packed.push_back(marked(9));
        }
        shape.indices.insert(shape.indices.end(), {b, b + 1, b + 2});
        const ShapeSides sides = shape_sides(shape, packed);
        EXPECT_EQ(sides.outward, c.outward);
        EXPECT_EQ(sides.lone.pages, c.lone);
    }
}

// A shape may drop its back faces only when built closed, on tree pages alone, facing outward,
// with its lone triangles on opaque pages.
TEST(ModelCut, AShapeIsClosedOnlyWhenNoBackFaceCanShow) {
    std::vector<bool> opaque(70, true);
    opaque[1] = false;  // tree page 2 is cut
    auto lone = [](std::initializer_list<int8_t> pages) {
        ShapeCut cut;
        for (int8_t p : pages)
            cut.add(marked(p));
        return cut;
    };
    struct Case {
        uint8_t built;
        ShapeMarks marks;
        ShapeSides sides;
        uint8_t closed;
    };
    const std::vector<Case> cases = {
        {1, ShapeMarks::TreePage, {true, {}}, 1},
        {1, ShapeMarks::TreePage, {true, lone({1, 3})}, 1},
        {1, ShapeMarks::TreePage, {true, lone({1, 2})}, 0},
        {1, ShapeMarks::TreePage, {false, {}}, 0},
        {0, ShapeMarks::TreePage, {true, {}}, 0},
        {1, ShapeMarks::Mixed, {true, {}}, 0},
        {1, ShapeMarks::Figure, {true, {}}, 0},
    };
    std::vector<uint8_t> built;
    std::vector<ShapeMarks> marks;
    std::vector<ShapeSides> sides;
    for (const Case& c : cases) {
        built.push_back(c.built);
        marks.push_back(c.marks);
        sides.push_back(c.sides);
    }
    const std::vector<uint8_t> closed = closed_shapes(built, marks, sides, opaque);
    ASSERT_EQ(closed.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(closed[i], cases[i].closed) << "case " << i;
}

}  // namespace
}  // namespace mf::gpu
