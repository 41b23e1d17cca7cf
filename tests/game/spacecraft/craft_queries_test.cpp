// The collision questions of crafts: which layout parts block a box, how a person's feet stop
// inside a craft, and when a world point is blocked for a craft and how far it must rise.
#include <gtest/gtest.h>

#include <vector>

#include "game/spacecraft/flight/craft.h"
#include "game/spacecraft/flight/craft_solid_cells.h"
#include "game/spacecraft/layout/craft_layout.h"
#include "test_world.h"

namespace mf::game {
namespace {
namespace craft_query_cases {

using testing::kAreaX;
using testing::kAreaY;
using testing::kAreaZ;

LayoutPart part(PartKind kind, glm::vec3 min, glm::vec3 max, uint16_t index = 0, uint8_t solid = 1) {
    LayoutPart p;
    p.kind = kind;
    p.min = min;
    p.max = max;
    p.index = index;
    p.solid = solid;
    return p;
}

TEST(CraftQueries, EachKindOfPartBlocksByItsRule) {
    struct Case {
        LayoutPart part;
        std::vector<float> doors;
        float ramp;
        bool blocked;
    } cases[] = {
        {part(PartKind::Hull, {0, 0, 0}, {1, 1, 1}), {}, 0.0f, true},
        {part(PartKind::Fixture, {0, 0, 0}, {1, 1, 1}, 0, 0), {}, 0.0f, false},  // not solid
        {part(PartKind::Door, {0, 0, 0}, {1, 1, 1}, 0), {0.59f}, 0.0f, true},
        {part(PartKind::Door, {0, 0, 0}, {1, 1, 1}, 0), {0.6f}, 0.0f, false},
        {part(PartKind::Door, {0, 0, 0}, {1, 1, 1}, 1), {1.0f}, 0.0f, true},  // no such door yet
        {part(PartKind::RampStep, {0, 0, 0}, {1, 1, 1}), {}, 0.95f, false},
        {part(PartKind::RampStep, {0, 0, 0}, {1, 1, 1}), {}, 0.96f, true},
        {part(PartKind::RampDoor, {0, 0, 0}, {1, 1, 1}), {}, 0.49f, true},
        {part(PartKind::RampDoor, {0, 0, 0}, {1, 1, 1}), {}, 0.5f, false},
        {part(PartKind::Gear, {0, 0, 0}, {1, 1, 1}), {}, 0.0f, false},
        {part(PartKind::Hull, {0.5f, 0, 0}, {1, 1, 1}), {}, 0.0f, false},    // only touches the box
        {part(PartKind::Hull, {-100, 0, 0}, {-50, 1, 1}), {}, 0.0f, false},  // a large part elsewhere
        {part(PartKind::Hull, {-100, 0, 0}, {100, 1, 1}), {}, 0.0f, true},   // a large part across it
    };
    for (const Case& k : cases) {
        CraftLayout layout;
        // A gear leg overlapping the box first: not in the way, and the search goes on.
        layout.parts = {part(PartKind::Gear, {0, 0, 0}, {1, 1, 1}), k.part};
        index_layout_parts(layout);
        const PartState s{k.doors, k.ramp};
        EXPECT_EQ(layout_box_blocked(layout, {0.2f, 0.2f, 0.2f}, {0.5f, 0.5f, 0.5f}, s), k.blocked)
            << static_cast<int>(k.part.kind) << " " << k.part.min.x;
    }
}

TEST(CraftQueries, FeetStopShortOfAWall) {
    const Craft c = new_craft(85, {0, 0, 0}, {1, 0, 0, 0});  // a cruiser: decks to walk on
    const CraftLayout& layout = craft_layout(c);
    // A free standing place: the middle of the first room where a person fits.
    std::optional<glm::vec3> start;
    for (const LayoutBox& b : layout.rooms) {
        const glm::vec3 p{(b.min.x + b.max.x) / 2, b.min.y + 0.01f, (b.min.z + b.max.z) / 2};
        const PartState s{c.door_open, c.ramp_deploy};
        if (!layout_box_blocked(layout, p + glm::vec3(-0.278f, 0.002f, -0.278f),
                                p + glm::vec3(0.278f, 1.798f, 0.278f), s)) {
            start = p;
            break;
        }
    }
    ASSERT_TRUE(start);
    glm::vec3 feet = *start;
    EXPECT_FALSE(move_in_craft(c, 1.8f, feet, 0, 0.0f));
    EXPECT_EQ(feet, *start);
    EXPECT_FALSE(move_in_craft(c, 1.8f, feet, 2, 0.01f));
    EXPECT_EQ(feet.z, start->z + 0.01f);
    // Walking across in short steps: the room's wall stops the feet just short of it.
    feet = *start;
    const auto free_at = [&](glm::vec3 p) {
        return !layout_box_blocked(layout, p + glm::vec3(-0.278f, 0.002f, -0.278f),
                                   p + glm::vec3(0.278f, 1.798f, 0.278f),
                                   PartState{c.door_open, c.ramp_deploy});
    };
    int steps = 0;
    while (!move_in_craft(c, 1.8f, feet, 0, 0.25f) && steps < 400)
        ++steps;
    ASSERT_LT(steps, 400);
    EXPECT_TRUE(free_at(feet));
    EXPECT_FALSE(free_at(feet + glm::vec3(0.01f, 0, 0)));  // within the 0.004 margin and a bisection step
    const float stopped = feet.x;
    EXPECT_TRUE(move_in_craft(c, 1.8f, feet, 0, 0.25f));
    EXPECT_EQ(feet.x, stopped);  // no room left to gain
}

TEST(CraftQueries, PointsBlockedByBlocksAndByOtherCrafts) {
    world::World w = testing::make_test_world();
    CraftSolidCells cells;
    testing::fill(w, kAreaX, kAreaX, kAreaY, kAreaY, kAreaZ, kAreaZ, world::Block::Stone);
    const glm::vec3 cell{kAreaX + 0.5f, kAreaY + 0.25f, kAreaZ + 0.5f};
    const std::vector<Craft> none;
    EXPECT_TRUE(craft_blocked_at(w, cells, none, 0, cell));
    EXPECT_FALSE(craft_blocked_at(w, cells, none, 0, cell + glm::vec3(0, 1, 0)));
    struct Case {
        glm::vec3 point;
        float limit;
        std::optional<float> rise;
    } cases[] = {
        {cell, 2.0f, 0.75f},                      // 0.75 up to the block's top
        {cell, 0.5f, std::nullopt},               // not within the limit
        {cell, -1.0f, std::nullopt},              // a negative limit
        {cell + glm::vec3(0, 1, 0), 0.0f, 0.0f},  // already free
    };
    for (const Case& k : cases) {
        const auto rise = craft_push_out(w, cells, none, 0, k.point, k.limit);
        ASSERT_EQ(rise.has_value(), k.rise.has_value()) << k.limit;
        if (rise) EXPECT_NEAR(*rise, *k.rise, 1.0f / 16.0f) << k.limit;
        if (rise) EXPECT_FALSE(craft_blocked_at(w, cells, none, 0, k.point + glm::vec3(0, *rise, 0)));
    }
    // Another craft's hull blocks a point; a craft's own does not.
    const glm::vec3 at{kAreaX + 20.5f, kAreaY + 30.0f, kAreaZ + 0.5f};
    std::vector<Craft> crafts{new_craft(0, at, glm::angleAxis(0.7f, glm::vec3(0, 1, 0))),
                              new_craft(0, at + glm::vec3(0, 50, 0), {1, 0, 0, 0})};
    const CraftLayout& layout = craft_layout(crafts[0]);
    const LayoutPart* hull = nullptr;
    for (const LayoutPart& p : layout.parts)
        if (p.kind == PartKind::Hull && p.solid && glm::all(glm::greaterThan(p.max - p.min, glm::vec3(0.3f))))
            hull = &p;
    ASSERT_NE(hull, nullptr);
    const glm::vec3 inside = at + crafts[0].rotation * ((hull->min + hull->max) * 0.5f);
    EXPECT_TRUE(craft_blocked_at(w, cells, crafts, 1, inside));
    EXPECT_FALSE(craft_blocked_at(w, cells, crafts, 0, inside));
    EXPECT_FALSE(craft_blocked_at(w, cells, crafts, 1, at + glm::vec3(0, layout.radius + 2.0f, 0)));
}

}  // namespace craft_query_cases
}  // namespace
}  // namespace mf::game
