#include "probe/light/cave_light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace mf::probe {
namespace {

using world::Block;

// A world of stone with the listed cells of Air (and any other blocks).
struct Cells {
    std::map<std::tuple<int32_t, int32_t, int32_t>, Block> blocks;
    void set(int32_t x, int32_t y, int32_t z, Block b) { blocks[{x, y, z}] = b; }
    // A room: Air for y in [f, f + 2] over the columns of the box.
    void room(int32_t x0, int32_t x1, int32_t z0, int32_t z1, int32_t f) {
        for (int32_t x = x0; x <= x1; ++x)
            for (int32_t z = z0; z <= z1; ++z)
                for (int32_t y = f; y <= f + 2; ++y)
                    set(x, y, z, Block::Air);
    }
    BlockFn fn() const {
        return [this](int32_t x, int32_t y, int32_t z) {
            const auto it = blocks.find({x, y, z});
            return it == blocks.end() ? Block::Stone : it->second;
        };
    }
};

// The run counts Air from one step out up to 11; water ends it like stone.
TEST(CaveLight, AirRunStopsAtTheFirstOtherBlock) {
    Cells c;
    c.room(0, 20, 0, 0, 5);
    EXPECT_EQ(air_run_length(c.fn(), {0, 5, 0}, {1, 0, 0}), 11u);
    c.set(4, 6, 0, Block::Water);
    EXPECT_EQ(air_run_length(c.fn(), {0, 5, 0}, {1, 0, 0}), 3u);
    EXPECT_EQ(air_run_length(c.fn(), {0, 5, 0}, {-1, 0, 0}), 0u);
}

// The best direction wins, the later one on a tie (+x and -z alike: -z); clearance 3 is not roomy;
// the floor must be solid and the three cells above it Air.
TEST(CaveLight, RoomyCellNeedsClearanceFourAndASolidFloor) {
    Cells c;
    c.room(0, 5, 0, 0, 5);
    c.room(0, 0, -5, 0, 5);
    const auto cell = roomy_cell_at(c.fn(), {0, 5, 0});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->direction, (std::array<int32_t, 3>{0, 0, -1}));
    Cells narrow;
    narrow.room(-3, 3, -3, 3, 5);
    EXPECT_FALSE(roomy_cell_at(narrow.fn(), {0, 5, 0}));
    Cells wide;
    wide.room(-4, 4, 0, 0, 5);
    EXPECT_EQ(roomy_cell_at(wide.fn(), {0, 5, 0})->direction, (std::array<int32_t, 3>{-1, 0, 0}));
    wide.set(0, 4, 0, Block::Water);
    EXPECT_FALSE(roomy_cell_at(wide.fn(), {0, 5, 0}));
    wide.set(0, 4, 0, Block::Stone);
    wide.set(0, 7, 0, Block::Stone);
    EXPECT_FALSE(roomy_cell_at(wide.fn(), {0, 5, 0}));
}

// The search walks each column down from 10 below its ground, passing over a cramped cell to a
// roomy one lower in the same column, and moves out ring by ring in the fixed offset order.
TEST(CaveLight, SearchGoesDownColumnsThenOutOnRings) {
    Cells c;
    c.room(-3, 3, -3, 3, 20);  // clearance 3
    c.room(-6, 6, 0, 0, 4);
    const HeightFn ground = [](int32_t, int32_t) { return 40; };
    const auto found = find_roomy_cave_cell(c.fn(), ground, 0, 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->cell, (std::array<int32_t, 3>{0, 4, 0}));
    // Too high for the search (above ground - 10), then rings: (-3, 0) comes after (3, 0).
    Cells rings;
    rings.room(-10, 0, 0, 0, 31);
    rings.room(-3, -3, -8, 0, 12);
    rings.room(3, 3, 0, 8, 2);
    const auto ring = find_roomy_cave_cell(rings.fn(), ground, 0, 0);
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->cell, (std::array<int32_t, 3>{3, 2, 0}));
    EXPECT_EQ(ring->direction, (std::array<int32_t, 3>{0, 0, 1}));
    Cells none;
    EXPECT_FALSE(find_roomy_cave_cell(none.fn(), ground, 0, 0));
}

TEST(CaveLight, MeanLumaOfWholePixels) {
    const std::vector<uint8_t> rgba{255, 0, 0, 9, 0, 255, 0, 9, 7};
    EXPECT_DOUBLE_EQ(mean_frame_luma(rgba), (0.2126 * 255 + 0.7152 * 255) / 2.0);
    EXPECT_TRUE(std::isnan(mean_frame_luma({})));
}

// Only glowing floor props count; the tallest wins, the later on a tie.
TEST(CaveLight, TallestGlowingFloorProp) {
    auto entry = [](std::string id, float height, bool glow, bool ceiling) {
        world::CavePropEntry e;
        e.id = std::move(id);
        e.height = height;
        e.glow = glow;
        e.ceiling = ceiling;
        return e;
    };
    const std::vector<world::CavePropEntry> list{entry("a", 2.0f, true, false), entry("b", 9.0f, true, true),
                                                 entry("c", 5.0f, false, false),
                                                 entry("d", 2.0f, true, false)};
    EXPECT_EQ(tallest_glowing_floor_prop(list)->id, "d");
    EXPECT_FALSE(tallest_glowing_floor_prop(std::span(list).subspan(1, 2)));
}

// The gains must be strictly above 3 and 1; NaN fails; numbers print in their shortest form.
TEST(CaveLight, LanternAndGlowChecks) {
    EXPECT_TRUE(check_lantern_light(true, 10.0, 13.5));
    EXPECT_EQ(check_lantern_light(true, 10.0, 13.0).error().message(),
              "The lantern must brighten the cave (10 -> 13)");
    EXPECT_FALSE(check_lantern_light(true, NAN, 50.0));
    EXPECT_EQ(check_lantern_light(false, 0.0, 99.0).error().message(),
              "The held lantern must light the cave");
    EXPECT_TRUE(check_prop_glow("p", 4.0, 5.25));
    EXPECT_EQ(check_prop_glow("glowcap", 4.5, 5.5).error().message(),
              "Glowing cave prop glowcap does not emit (4.5 -> 5.5)");
}

}  // namespace
}  // namespace mf::probe
