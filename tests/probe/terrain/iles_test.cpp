// The islands scene's checks of a town: the spawn cell, the ring of sea and the bridges.
#include "probe/terrain/iles.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace mf::probe {
namespace {

using Cells = std::set<std::tuple<int32_t, int32_t, int32_t>>;

SolidAt solid_in(const Cells& cells) {
    return [&cells](int32_t x, int32_t y, int32_t z) { return cells.contains({x, y, z}); };
}

TEST(IlesProbe, SpawnCellRoofAndWalls) {
    struct Case {
        const char* what;
        Cells cells;
        SpawnCell want;
    };
    const Case cases[] = {
        {"open ground", {{0, -1, 0}}, {true, 30, 0}},
        // A solid block exactly 30 above the feet and none lower is no roof; 29 is.
        {"roof at 30", {{0, 30, 0}}, {true, 30, 0}},
        {"roof at 29", {{0, 29, 0}}, {true, 29, 0}},
        {"low ceiling", {{0, 1, 0}, {0, 2, 0}}, {false, 2, 0}},
        // A wall 8 cells away at head height counts; 9 away does not.
        {"walls", {{8, 1, 0}, {-9, 1, 0}, {0, 1, 3}, {0, 1, -1}}, {true, 30, 3}},
    };
    for (const Case& c : cases) {
        const SpawnCell got = spawn_cell(solid_in(c.cells), 0, 0, 0);
        EXPECT_EQ(got.roof, c.want.roof) << c.what;
        EXPECT_EQ(got.walls, c.want.walls) << c.what;
        EXPECT_EQ(got.headroom, c.want.headroom) << c.what;
    }
}

TEST(IlesProbe, NineTenthsOfTheRingMustBeSea) {
    EXPECT_TRUE(sea_around_enough(90, 100));
    EXPECT_FALSE(sea_around_enough(89, 100));
    EXPECT_TRUE(sea_around_enough(0, 0));
}

// A bridge along +x from (0, 0): a deck of three cells across at h − 1 under each step.
Cells deck(const std::vector<int32_t>& heights) {
    Cells c;
    for (size_t i = 0; i < heights.size(); ++i)
        for (int32_t t = -1; t <= 1; ++t)
            c.insert({static_cast<int32_t>(i), heights[i] - 1, t});
    return c;
}

TEST(IlesProbe, BridgesAreWholeWalkableAndLand) {
    const std::vector<int32_t> level{10, 10, 11, 11, 12};
    Cells cells = deck(level);
    BridgeCheck b = check_bridge(solid_in(cells), 0, 0, 1, 0, level);
    EXPECT_EQ(b.length, 5u);
    EXPECT_EQ(b.rise, 2);
    EXPECT_EQ(b.holes + b.blocked + b.steep, 0u);
    EXPECT_TRUE(b.lands);
    // A missing deck cell is a hole, a block over the deck (at h or h + 1) a blockage.
    cells.erase({2, 10, -1});
    cells.insert({3, 12, 1});
    cells.insert({1, 10, 0});
    b = check_bridge(solid_in(cells), 0, 0, 1, 0, level);
    EXPECT_EQ(b.holes, 1u);
    EXPECT_EQ(b.blocked, 2u);
    // A difference of exactly 2 between steps i and i − 2 is steep; two steps are never steep.
    const std::vector<int32_t> steep{10, 11, 12};
    EXPECT_EQ(check_bridge(solid_in(deck(steep)), 0, 0, 1, 0, steep).steep, 1u);
    const std::vector<int32_t> short_one{10, 13};
    EXPECT_EQ(check_bridge(solid_in(deck(short_one)), 0, 0, 1, 0, short_one).steep, 0u);
    // The last step must stand on solid ground.
    Cells open = deck(level);
    open.erase({4, 11, 0});
    EXPECT_FALSE(check_bridge(solid_in(open), 0, 0, 1, 0, level).lands);
    // Across the deck follows the step: along +z the three cells lie along x.
    const std::vector<int32_t> two{5, 5};
    Cells along_z;
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t t = -1; t <= 1; ++t)
            along_z.insert({-t, 4, i});
    EXPECT_EQ(check_bridge(solid_in(along_z), 0, 0, 0, 1, two).holes, 0u);
}

// The whole scene over its five island towns: every check passes, and each spawn stands on a
// house floor under its roof.
TEST(IlesProbe, TheFiveTownsPass) {
    const auto result = run_iles_probe();
    ASSERT_TRUE(result) << result.error().chain();
    const base::json::Value::Array* seeds = result->find("seeds")->as_array();
    ASSERT_NE(seeds, nullptr);
    ASSERT_EQ(seeds->size(), kIlesSeeds.size());
    for (size_t i = 0; i < seeds->size(); ++i) {
        const base::json::Value& s = (*seeds)[i];
        EXPECT_EQ(*s.find("seed"), base::json::Value(kIlesSeeds[i]));
        EXPECT_EQ(*s.find("floor"), base::json::Value("Planks")) << kIlesSeeds[i];
        EXPECT_EQ(*s.find("old_blocks_found"), base::json::Value(0)) << kIlesSeeds[i];
        EXPECT_FALSE(s.find("bridges")->as_array()->empty()) << kIlesSeeds[i];
    }
}

}  // namespace
}  // namespace mf::probe
