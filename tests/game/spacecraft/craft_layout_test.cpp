// The fittings the craft layout builder cuts and furnishes: the windscreen opening with its plate
// and bars, and the seven kinds of room furnishing against the wall farther from the centre line.
#include "game/spacecraft/layout/craft_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace mf::game {
namespace {
namespace craft_layout_cases {

int count_tagged(const LayoutBuilder& b, uint8_t t0, uint8_t t1) {
    return static_cast<int>(std::count_if(b.parts.begin(), b.parts.end(), [&](const LayoutPart& x) {
        return x.solid == t0 && x.finish == t1;
    }));
}

float volume(const LayoutPart& b) {
    const glm::vec3 s = b.max - b.min;
    return s.x * s.y * s.z;
}

// Bars split the opening into n equal parts no wider than 1.4: 1.4 wide gets none, 3.2 wide two at
// a third and two thirds. On an empty list the cut runs from z = -2 and the plate is still there.
TEST(CraftFit, PlateAndBarsCloseTheOpening) {
    struct Case {
        float width;
        int bars;
    };
    for (const Case c : {Case{1.4f, 0}, Case{1.41f, 1}, Case{3.2f, 2}, Case{-1.0f, 0}}) {
        LayoutBuilder b;
        craft_part_fit(b, {0.0f, 1.0f, 5.0f}, c.width, 2.0f);
        ASSERT_EQ(count_tagged(b, 1, 2), 1) << c.width;
        const LayoutPart& plate = b.parts.front();
        EXPECT_FLOAT_EQ(plate.min.z, 4.7f);
        EXPECT_FLOAT_EQ(plate.max.z, 4.76f);
        EXPECT_EQ(count_tagged(b, 1, 0), c.bars) << c.width;
        if (c.bars == 2) {
            EXPECT_NEAR(0.5f * (b.parts[1].min.x + b.parts[1].max.x), 3.2f / 3.0f, 1e-5f);
            EXPECT_NEAR(0.5f * (b.parts[2].min.x + b.parts[2].max.x), 6.4f / 3.0f, 1e-5f);
            EXPECT_FLOAT_EQ(b.parts[1].max.z, 5.0f);
        }
    }
}

// The opening is cut through the hull from 2 beyond the frontmost centre-line hull box to the
// plane, and through the fittings only just before the plane; a hull box off the centre line
// does not move the front, and boxes the cut misses stay whole.
TEST(CraftFit, TheChannelRunsOutThroughTheNose) {
    LayoutBuilder b;
    add_craft_box(b, PartKind::Hull, {-3, 0, -10}, {3, 4, 10}, glm::vec3(0.5f), 1, 0);
    add_craft_box(b, PartKind::Hull, {5, 0, -30}, {6, 4, -20}, glm::vec3(0.5f), 1, 0);  // off the line
    // Off the line too, but in the channel's way ahead of the front: the cut reaches it.
    add_craft_box(b, PartKind::Hull, {0.2f, 0, -11.5f}, {3, 4, -10.5f}, glm::vec3(0.5f), 1, 0);
    add_craft_box(b, PartKind::Fixture, {-3, 0, -6}, {3, 4, -5}, glm::vec3(0.5f), 1, 0);  // a wall
    add_craft_box(b, PartKind::Fixture, {-3, 0, -9}, {3, 4, -8}, glm::vec3(0.5f), 1, 0);  // ahead of it
    const float hull_before = volume(b.parts[0]) + volume(b.parts[2]);
    craft_part_fit(b, {-0.5f, 1.0f, -5.0f}, 0.5f, 2.0f);
    float hull = 0.0f, wall = 0.0f, ahead = 0.0f, off_line = 0.0f;
    for (const LayoutPart& x : b.parts) {
        if (x.kind == PartKind::Hull) (x.min.x >= 5.0f ? off_line : hull) += volume(x);
        if (x.kind == PartKind::Fixture && x.finish == 0 && x.max.z <= -8.0f) ahead += volume(x);
        if (x.kind == PartKind::Fixture && x.finish == 0 && x.min.z >= -6.0f && x.max.z <= -5.0f)
            wall += volume(x);
        // Nothing of the hull is left inside the channel.
        if (x.kind == PartKind::Hull && x.min.x < 0.5f && x.max.x > -0.5f && x.min.y < 2.0f && x.max.y > 1.0f)
            EXPECT_GE(x.min.z, -4.99f);
    }
    // The channel runs from z = -12 (the frontmost hull at -10, less 2): in the hull from -10 to -4.99.
    // ... and through the box ahead of the front where the two overlap.
    EXPECT_NEAR(hull, hull_before - 1.0f * 1.0f * 5.01f - 0.3f * 1.0f * 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(off_line, 10.0f * 4.0f);
    // In the wall only its last 0.31 before the plane.
    EXPECT_NEAR(wall, 24.0f - 1.0f * 1.0f * 0.31f, 1e-3f);
    EXPECT_FLOAT_EQ(ahead, 24.0f);
}

// Which rooms get fittings: a room 1.59 wide gets nothing, the kinds that need length get none
// until the room is long enough, and kind 6 always gets its desk.
TEST(CraftPack, RoomsGetFittingsOnlyWhenTheyFit) {
    struct Case {
        uint8_t kind;
        float width, length;
        size_t boxes;
    };
    const Case cases[] = {
        {1, 1.59f, 4.0f, 0}, {1, 4.0f, 1.59f, 0}, {1, 1.6f, 1.6f, 5},   // table, pedestal, benches, cabinet
        {0, 3.0f, 2.3f, 0},  {0, 3.0f, 2.31f, 4}, {0, 3.0f, 4.61f, 8},  // bays of four slabs
        {4, 3.0f, 2.6f, 0},  {4, 3.0f, 2.61f, 2},                       // one berth and its panel
        {5, 3.0f, 1.6f, 1},  {5, 3.0f, 1.81f, 2},                       // cabinets every 0.8
        {6, 3.0f, 1.6f, 1},  {6, 3.0f, 1.61f, 2},                       // the desk, then one screen
        {3, 3.0f, 3.0f, 4},
    };
    for (const Case& c : cases) {
        LayoutBuilder b;
        CraftLayout layout;
        craft_part_pack(b, c.kind, {0.0f, 0.0f, 0.0f}, {c.width, 2.5f, c.length}, layout);
        EXPECT_EQ(b.parts.size(), c.boxes) << int(c.kind) << " " << c.width << " × " << c.length;
    }
}

// Fittings stand against the wall farther from the centre line (hi.x when both are as far), and
// reach into the room by their depth.
TEST(CraftPack, FittingsStandAgainstTheOuterWall) {
    struct Case {
        float lo_x, hi_x, min_x, max_x;
    };
    for (const Case c :
         {Case{-4.0f, -1.0f, -4.0f, -3.45f}, Case{1.0f, 4.0f, 3.45f, 4.0f}, Case{-2.0f, 2.0f, 1.45f, 2.0f}}) {
        LayoutBuilder b;
        CraftLayout layout;
        craft_part_pack(b, 5, {c.lo_x, 0.0f, 0.0f}, {c.hi_x, 2.5f, 2.0f}, layout);
        ASSERT_EQ(b.parts.size(), 2u) << c.lo_x;
        const LayoutPart& cabinet = b.parts.front();
        EXPECT_NEAR(cabinet.min.x, c.min_x, 1e-5f) << c.lo_x;
        EXPECT_NEAR(cabinet.max.x, c.max_x, 1e-5f) << c.lo_x;
        EXPECT_FLOAT_EQ(cabinet.max.y, 2.0f);
        EXPECT_FLOAT_EQ(cabinet.min.z, 0.2f);
        EXPECT_FLOAT_EQ(cabinet.max.z, 0.9f);
    }
}

// Freight draws from the random state only in grid cells: the same state and room give the same
// stacks, a room too narrow for a cell leaves the state alone.
TEST(CraftPack, FreightFollowsTheRandomState) {
    CraftLayout layout;
    LayoutBuilder a, b, narrow;
    a.state = b.state = narrow.state = 0x1234567;
    craft_part_pack(a, 2, {0, 0, 0}, {8, 3, 8}, layout);
    craft_part_pack(b, 2, {0, 0, 0}, {8, 3, 8}, layout);
    ASSERT_EQ(a.parts.size(), b.parts.size());
    EXPECT_GT(a.parts.size(), 0u);
    EXPECT_LE(a.parts.size(), 2u * 16u);  // 4 × 4 cells, at most two high
    for (size_t i = 0; i < a.parts.size(); ++i) {
        EXPECT_EQ(a.parts[i].min, b.parts[i].min);
        EXPECT_EQ(a.parts[i].colour, b.parts[i].colour);
        const float y = a.parts[i].min.y;
        EXPECT_TRUE(y == 0.0f || std::abs(y - 1.1f) < 1e-6f);
        EXPECT_NEAR(a.parts[i].max.x - a.parts[i].min.x, 1.1f, 1e-5f);
    }
    EXPECT_NE(a.state, 0x1234567u);
    craft_part_pack(narrow, 2, {0, 0, 0}, {1.6f, 3, 8}, layout);
    EXPECT_TRUE(narrow.parts.empty());
    EXPECT_EQ(narrow.state, 0x1234567u);
}

// The glowing column lights a point 1.4 above the floor; in a room lower than 0.9 the column spans
// between its crossed heights.
TEST(CraftPack, TheColumnAddsItsGlowPoint) {
    LayoutBuilder b;
    b.glow = {0.1f, 0.9f, 1.0f};
    CraftLayout layout;
    craft_part_pack(b, 3, {0.0f, 1.0f, 0.0f}, {4.0f, 1.5f, 6.0f}, layout);
    ASSERT_EQ(layout.lights.size(), 1u);
    EXPECT_EQ(layout.lights[0], glm::vec3(2.0f, 2.4f, 3.0f));
    const auto column =
        std::find_if(b.parts.begin(), b.parts.end(), [](const LayoutPart& x) { return x.solid == 0; });
    ASSERT_NE(column, b.parts.end());
    EXPECT_FLOAT_EQ(column->min.y, 1.1f);
    EXPECT_FLOAT_EQ(column->max.y, 1.5f);
    EXPECT_EQ(column->colour, b.glow);
    EXPECT_FLOAT_EQ(column->max.x - column->min.x, 2.0f * 0.88f);
}

}  // namespace craft_layout_cases
}  // namespace
}  // namespace mf::game
