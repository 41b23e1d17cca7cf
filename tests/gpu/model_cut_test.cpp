#include "gpu/model_cut.h"

#include <gtest/gtest.h>

#include <vector>

#include "gpu/texture.h"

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

}  // namespace
}  // namespace mf::gpu
