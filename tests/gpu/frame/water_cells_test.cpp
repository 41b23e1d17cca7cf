// The opaque water pass draws only the cells of a chunk's water head that its view can show.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "gpu/frame/frame.h"
#include "gpu/frame/passes.h"
#include "gpu/terrain/land_depth.h"

namespace mf::gpu {
namespace {

// A camera at (0, 10, 0) looking along -z, 90° both ways: at z = -20 it sees y from -10 to 30.
const glm::vec3 kEye{0.0f, 10.0f, 0.0f};
Frustum view() {
    return frustum_planes(glm::perspective(glm::radians(90.0f), 1.0f, 0.1f, 500.0f) *
                          glm::lookAt(kEye, kEye + glm::vec3(0.0f, 0.0f, -1.0f), {0.0f, 1.0f, 0.0f}));
}

// A head of 90 indices before a tail of 12, in cells 0..8 of 6 indices each from index 6 on.
PackedChunkMesh water_chunk() {
    PackedChunkMesh p{};
    p.ranges[1].index_count = 102;
    p.ranges[1].split_count = 12;
    for (uint32_t c = 0; c < 9; ++c)  // behind the eye unless placed
        p.water_cells[c] = {{-1.0f, 2.0f, 30.0f}, {1.0f, 3.0f, 31.0f}, 6 + 6 * c, 6};
    return p;
}

void place(PackedChunkMesh& p, uint32_t cell, float y0, float y1, float z0 = -20.0f) {
    p.water_cells[cell].min = {-1.0f, y0, z0};
    p.water_cells[cell].max = {1.0f, y1, z0 + 1.0f};
}

using Spans = std::vector<std::pair<uint32_t, uint32_t>>;
Spans spans_of(const PackedChunkMesh& p, float k = 0.0f) {
    Spans out;
    for (const IndexSpan& s : water_head_spans(p, view(), kEye, k).spans)
        out.emplace_back(s.first, s.count);
    return out;
}

TEST(WaterCells, OnlyTheCellsInViewAreDrawnNeighboursJoined) {
    PackedChunkMesh p = water_chunk();
    place(p, 1, 2.0f, 3.0f);
    place(p, 2, 2.0f, 3.0f);
    place(p, 3, 2.0f, 3.0f);
    place(p, 6, 2.0f, 3.0f);
    EXPECT_EQ(spans_of(p), (Spans{{12, 18}, {42, 6}}));
    // Nothing in view: nothing drawn.
    EXPECT_EQ(spans_of(water_chunk()), Spans{});
}

TEST(WaterCells, TheWavesReachABlockAboveAndBelowTheCellBox) {
    // At z = -20 the view's floor stands at y = -10 (-9 at z = -19).
    struct Case {
        float y0, y1;
        bool shown;
    };
    // A crest and a trough reach one block and no more: a top 1.3 under the floor and a floor 1.3
    // over the ceiling stay out (the frustum test keeps a quarter block at its edges).
    const Case cases[] = {{-11.5f, -10.9f, true}, {-13.5f, -11.8f, false}, {40.5f, 41.0f, false},
                          {-12.5f, -10.0f, true}, {-12.0f, -11.3f, false}, {31.3f, 31.5f, false}};
    for (const Case& c : cases) {
        PackedChunkMesh p = water_chunk();
        place(p, 4, c.y0, c.y1);
        EXPECT_EQ(spans_of(p), c.shown ? (Spans{{30, 6}}) : Spans{}) << c.y0 << " " << c.y1;
    }
    // A floor half a block over the view's ceiling (y 30 at z = -20) dips into it in a trough.
    PackedChunkMesh p = water_chunk();
    place(p, 4, 30.8f, 31.0f);
    EXPECT_EQ(spans_of(p), (Spans{{30, 6}}));
}

TEST(WaterCells, AFarCellDropsWithTheCurvature) {
    // 400 blocks off, under the view's floor there (y -390): the curvature lowers the box's floor
    // only, so it stays unseen.
    PackedChunkMesh p = water_chunk();
    place(p, 5, -392.0f, -391.5f, -400.0f);
    EXPECT_EQ(spans_of(p), Spans{});
    EXPECT_EQ(spans_of(p, 0.001f), Spans{});
    // Over the view's ceiling there (y 410): the curvature bends it down into view.
    place(p, 5, 412.0f, 413.0f, -400.0f);
    EXPECT_EQ(spans_of(p), Spans{});
    EXPECT_EQ(spans_of(p, 0.001f), (Spans{{36, 6}}));
}

// A wall 10 ahead (x -2..2, up to y 12) hides what lies behind it, waves included.
TEST(WaterCells, CellsWhollyBehindTheLandAreLeftOut) {
    const glm::mat4 vp = glm::perspective(glm::radians(90.0f), 1.0f, 0.1f, 500.0f) *
                         glm::lookAt(kEye, kEye + glm::vec3(0.0f, 0.0f, -1.0f), {0.0f, 1.0f, 0.0f});
    LandDepth land = empty_land_depth(vp, kEye, 64, 64);
    draw_land_box(land, {{-2.0f, -30.0f, -11.0f}, {2.0f, 12.0f, -10.0f}});
    struct Case {
        const char* what;
        float x0, y0, y1, z0;
        bool shown;
    };
    const Case cases[] = {
        {"behind the wall", -1.0f, 2.0f, 3.0f, -20.0f, false},
        {"beside it", 6.0f, 2.0f, 3.0f, -20.0f, true},
        // Its top at 13.5 lies under the wall's edge seen from the eye (12.5 at z -20), the wave over it
        // does not.
        {"a crest over it", -1.0f, 12.0f, 13.5f, -20.0f, true},
        {"before it", -1.0f, 2.0f, 3.0f, -8.0f, true},
    };
    for (const Case& c : cases) {
        PackedChunkMesh p = water_chunk();
        place(p, 4, c.y0, c.y1, c.z0);
        p.water_cells[4].min[0] = c.x0;
        p.water_cells[4].max[0] = c.x0 + 2.0f;
        const auto drawn = water_head_spans(p, view(), kEye, 0.0f, false, &land).spans;
        EXPECT_EQ(drawn.size(), c.shown ? 1u : 0u) << c.what;
        // Without the land every one is drawn.
        EXPECT_EQ(water_head_spans(p, view(), kEye, 0.0f).spans.size(), 1u) << c.what;
    }
    // The calm spans are left out alike.
    PackedChunkMesh p = water_chunk();
    place(p, 4, 2.0f, 3.0f);
    place(p, 5, 2.0f, 3.0f);
    p.water_cells[5].min[0] = 6.0f;
    p.water_cells[5].max[0] = 8.0f;
    p.calm_water.index_count = 40;
    p.calm_spans[4] = {0, 6};
    p.calm_spans[5] = {6, 12};
    const WaterHeadDraw calm = water_head_spans(p, view(), kEye, 0.0f, true, &land);
    ASSERT_EQ(calm.spans.size(), 1u);
    EXPECT_EQ(calm.spans[0], (IndexSpan{6, 12}));
}

TEST(WaterCells, AHeadWithoutCellsDrawsWholeAndAllTailDrawsNothing) {
    PackedChunkMesh p{};
    p.ranges[1].index_count = 102;
    p.ranges[1].split_count = 12;
    EXPECT_EQ(spans_of(p), (Spans{{0, 90}}));
    p.ranges[1].split_count = 102;
    EXPECT_EQ(spans_of(p), Spans{});
    PackedChunkMesh none{};
    EXPECT_EQ(spans_of(none), Spans{});
}

// With the sea flat the cells draw their calm spans out of the calm list, where the chunk has one.
TEST(WaterCells, AFlatSeaDrawsTheCalmSpans) {
    PackedChunkMesh p = water_chunk();
    place(p, 1, 2.0f, 3.0f);
    place(p, 2, 2.0f, 3.0f);
    place(p, 6, 2.0f, 3.0f);
    p.calm_water.index_count = 40;
    p.calm_spans[1] = {0, 6};
    p.calm_spans[2] = {6, 12};
    p.calm_spans[6] = {30, 6};
    const WaterHeadDraw calm = water_head_spans(p, view(), kEye, 0.0f, true);
    EXPECT_EQ(calm.range, &p.calm_water);
    ASSERT_EQ(calm.spans.size(), 2u);
    EXPECT_EQ(calm.spans[0], (IndexSpan{0, 18}));
    EXPECT_EQ(calm.spans[1], (IndexSpan{30, 6}));
    EXPECT_EQ(water_head_spans(p, view(), kEye, 0.0f, false).range, &p.ranges[1]);
    // Without a calm list the head's own spans are drawn.
    p.calm_water.index_count = 0;
    const WaterHeadDraw fine = water_head_spans(p, view(), kEye, 0.0f, true);
    EXPECT_EQ(fine.range, &p.ranges[1]);
    EXPECT_EQ(fine.spans.size(), 2u);
}

// The triangles at the end of a cell that cannot ride the waves are drawn apart, neighbours'
// joined alike; a flat sea draws its calm spans alone.
TEST(WaterCells, EachCellsStillTrianglesAreDrawnApart) {
    PackedChunkMesh p = water_chunk();
    for (uint32_t c : {0, 1, 2, 3, 6})
        place(p, c, 2.0f, 3.0f);
    // Cells 0 and 1 ride the waves whole, 2 and 3 not at all, 6 half.
    p.water_still_counts = {0, 0, 6, 6, 0, 0, 3, 0, 0};
    const WaterHeadDraw draw = water_head_spans(p, view(), kEye, 0.0f);
    EXPECT_EQ(draw.range, &p.ranges[1]);
    EXPECT_EQ(draw.spans, (std::vector<IndexSpan>{{6, 12}, {42, 3}}));
    EXPECT_EQ(draw.still, (std::vector<IndexSpan>{{18, 12}, {45, 3}}));
    // A cell out of view draws neither part.
    p.water_cells[6].min[2] = p.water_cells[6].max[2] = 30.0f;
    const WaterHeadDraw fewer = water_head_spans(p, view(), kEye, 0.0f);
    EXPECT_EQ(fewer.spans, (std::vector<IndexSpan>{{6, 12}}));
    EXPECT_EQ(fewer.still, (std::vector<IndexSpan>{{18, 12}}));
    p.calm_water.index_count = 40;
    for (uint32_t c = 0; c < 4; ++c)
        p.calm_spans[c] = {6 * c, 6};
    const WaterHeadDraw calm = water_head_spans(p, view(), kEye, 0.0f, true);
    EXPECT_EQ(calm.spans, (std::vector<IndexSpan>{{0, 24}}));
    EXPECT_TRUE(calm.still.empty());
}

// A wall 10 ahead (x -2..2, up to y 12) seen from the eye.
LandDepth wall_ahead() {
    const glm::mat4 vp = glm::perspective(glm::radians(90.0f), 1.0f, 0.1f, 500.0f) *
                         glm::lookAt(kEye, kEye + glm::vec3(0.0f, 0.0f, -1.0f), {0.0f, 1.0f, 0.0f});
    LandDepth land = empty_land_depth(vp, kEye, 64, 64);
    draw_land_box(land, {{-2.0f, -30.0f, -11.0f}, {2.0f, 12.0f, -10.0f}});
    return land;
}

// Of a cell the view shows, each piece is tested on its own: one out of view or wholly behind the
// land is left out, neighbours kept are joined, in the still list too. A list that does not cut
// the cell's span where it begins draws the span whole.
TEST(WaterCells, APieceOfAShownCellOutOfViewOrBehindTheLandIsLeftOut) {
    const LandDepth land = wall_ahead();
    // Cell 4 ([30, 36) of the head) spans the wall's shadow and the open beside it.
    PackedChunkMesh p = water_chunk();
    place(p, 4, 2.0f, 3.0f);
    p.water_cells[4].min[0] = -1.0f;
    p.water_cells[4].max[0] = 8.0f;
    const Box3 behind{{-1.0f, 2.0f, -20.0f}, {1.0f, 3.0f, -19.0f}};
    const Box3 beside{{6.0f, 2.0f, -20.0f}, {8.0f, 3.0f, -19.0f}};
    const Box3 behind_eye{{-1.0f, 2.0f, 30.0f}, {1.0f, 3.0f, 31.0f}};
    struct Case {
        const char* what;
        std::vector<WaterPiece> pieces;
        uint32_t still;  // the cell's still indices
        std::vector<IndexSpan> spans, still_spans;
    };
    const std::vector<Case> cases{
        {"both shown: joined", {{beside, {30, 3}}, {beside, {33, 3}}}, 0, {{30, 6}}, {}},
        {"the first behind the wall", {{behind, {30, 3}}, {beside, {33, 3}}}, 0, {{33, 3}}, {}},
        {"the second behind the eye", {{beside, {30, 3}}, {behind_eye, {33, 3}}}, 0, {{30, 3}}, {}},
        {"none shown", {{behind, {30, 3}}, {behind_eye, {33, 3}}}, 0, {}, {}},
        {"the still part behind the wall", {{beside, {30, 3}}, {behind, {33, 3}}}, 3, {{30, 3}}, {}},
        {"the riding part behind the wall", {{behind, {30, 3}}, {beside, {33, 3}}}, 3, {}, {{33, 3}}},
        {"pieces of another cell only", {{behind, {24, 3}}, {behind, {27, 3}}}, 0, {{30, 6}}, {}},
        {"a list cut elsewhere", {{behind, {31, 3}}}, 0, {{30, 6}}, {}},
        {"no pieces", {}, 0, {{30, 6}}, {}},
    };
    for (const Case& c : cases) {
        p.water_still_counts[4] = c.still;
        const WaterPieces pieces{c.pieces, {}};
        const WaterHeadDraw draw = water_head_spans(p, view(), kEye, 0.0f, false, &land, &pieces);
        EXPECT_EQ(draw.spans, c.spans) << c.what;
        EXPECT_EQ(draw.still, c.still_spans) << c.what;
    }
    // A calm sea tests the calm list's pieces.
    p.water_still_counts[4] = 0;
    p.calm_water.index_count = 20;
    p.calm_spans[4] = {4, 9};
    const WaterPieces calm{{}, {{behind, {4, 3}}, {beside, {7, 6}}}};
    const WaterHeadDraw flat = water_head_spans(p, view(), kEye, 0.0f, true, &land, &calm);
    EXPECT_EQ(flat.range, &p.calm_water);
    EXPECT_EQ(flat.spans, (std::vector<IndexSpan>{{7, 6}}));
    // Without the land every piece in view is drawn.
    EXPECT_EQ(water_head_spans(p, view(), kEye, 0.0f, true, nullptr, &calm).spans,
              (std::vector<IndexSpan>{{4, 9}}));
}

// A calm sea lies where it was built: a surface just under the wall's edge is left out, while
// waves could lift it a block into sight; a surface just under the view's floor likewise.
TEST(WaterCells, OnlyStandingWavesLiftTheWaterIntoSight) {
    const LandDepth land = wall_ahead();
    struct Case {
        const char* what;
        float x0, y0, y1, z0;
        bool land;
    };
    const Case cases[] = {
        {"under the wall's edge", -1.0f, 11.4f, 11.6f, -13.0f, true},
        {"under the view's floor", -1.0f, -11.0f, -10.6f, -20.0f, false},
    };
    for (const Case& c : cases) {
        PackedChunkMesh p = water_chunk();
        place(p, 4, c.y0, c.y1, c.z0);
        p.water_cells[4].min[0] = c.x0;
        p.water_cells[4].max[0] = c.x0 + 2.0f;
        p.calm_water.index_count = 20;
        p.calm_spans[4] = {0, 6};
        const LandDepth* depth = c.land ? &land : nullptr;
        EXPECT_TRUE(water_head_spans(p, view(), kEye, 0.0f, true, depth).spans.empty()) << c.what;
        EXPECT_EQ(water_head_spans(p, view(), kEye, 0.0f, false, depth).spans,
                  (std::vector<IndexSpan>{{30, 6}}))
            << c.what;
    }
}

// The waves stand with a wind and the wave mode under 1.5, whatever the bend.
TEST(WaterCells, TheWavesStandInAWindBelowTheFlatMode) {
    struct Case {
        float wind, mode;
        bool stand;
    };
    const Case cases[] = {{0.5f, 0.0f, true},  {0.05f, 0.0f, true}, {0.5f, 1.4f, true},
                          {0.5f, 1.5f, false}, {0.0f, 0.0f, false}, {std::nanf(""), 0.0f, false},
                          {-1.0f, 0.0f, false}};
    for (const Case& c : cases)
        EXPECT_EQ(water_waves_stand({c.wind, 0.0f, 0.0f, 0.0f}, {0.0f, c.mode, 0.0f, 0.0f}), c.stand)
            << c.wind << " " << c.mode;
}

TEST(WaterCells, TheSeaLiesFlatWithoutWavesOrCurvature) {
    struct Case {
        float wind, mode, k;
        bool flat;
    };
    const Case cases[] = {{0.0f, 0.0f, 0.0f, true},          {0.5f, 0.0f, 0.0f, false},
                          {0.5f, 1.4f, 0.0f, false},         {0.5f, 1.5f, 0.0f, true},
                          {-1.0f, 0.0f, 0.0f, true},         {0.0f, 0.0f, 1e-6f, false},
                          {std::nanf(""), 0.0f, 0.0f, true}, {0.0f, 0.0f, -1e-6f, true}};
    for (const Case& c : cases)
        EXPECT_EQ(water_lies_flat({c.wind, 0.0f, 0.0f, 0.0f}, {0.0f, c.mode, 0.0f, 0.0f}, c.k), c.flat)
            << c.wind << " " << c.mode << " " << c.k;
}

}  // namespace
}  // namespace mf::gpu
