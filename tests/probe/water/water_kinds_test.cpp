#include "probe/water/water_kinds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace mf::probe {
namespace {

using base::json::Value;
using world::WaterKind;

world::Column column(int32_t height, int16_t water_level) {
    world::Column c;
    c.height = height;
    c.water_level = water_level;
    c.has_water = water_level > -60;
    return c;
}

// Open sea 5 deep everywhere, with: land for x in [−100, −50], z in [50, 100] holding a one-column
// pond; a raised lake (level 20 over ground at 10) for x and z in [96, 144]; sea ice south of
// z −100; a column only 1 deep at (12, 60).
world::Column test_column(int32_t x, int32_t z) {
    if (x == -72 && z == 72) return column(-2, 3);
    if (x >= -100 && x <= -50 && z >= 50 && z <= 100) return column(10, -60);
    if (x >= 96 && x <= 144 && z >= 96 && z <= 144) return column(10, 20);
    if (x == 12 && z == 60) return column(2, 3);
    return column(-5, 3);
}

WaterKind test_kind(int32_t x, int32_t z, const world::Column&) {
    if (x == -72 && z == 72) return WaterKind::Rose;
    if (x == 12 && z == 60) return WaterKind::Peat;
    if (z < -100) return WaterKind::Cold;
    if (std::abs(x) == 24 && std::abs(z) == 24) return WaterKind::Glacial;
    return x < 0 ? WaterKind::Temperate : WaterKind::Tropical;
}

TEST(WaterKinds, TheNearestOpenWaterOfEachKindAtSeaLevelAndRaised) {
    WaterSiteWorld w;
    w.column = test_column;
    w.iced = [](int32_t, int32_t z) { return z < -100; };
    w.kind = test_kind;
    const std::vector<WaterViewSite> sites = find_water_views(w, {0.9f, 7.0f, -0.9f}, 204);
    struct Want {
        const char* label;
        bool elevated;
        std::array<float, 3> centre;
    };
    // In key order: label, then sea before lake. The four glacial columns lie equally far: the
    // first in scan order (smallest z, then x) is kept. No cold (iced), rose (a pond in land) or
    // peat (one block deep) site.
    const Want want[] = {
        {"glacial", false, {-23.5f, 3.0f, -23.5f}},
        {"temperate", false, {-11.5f, 3.0f, 0.5f}},
        {"tropical", false, {0.5f, 3.0f, 0.5f}},
        {"tropical", true, {108.5f, 20.0f, 108.5f}},
    };
    ASSERT_EQ(sites.size(), std::size(want));
    for (size_t i = 0; i < sites.size(); ++i) {
        EXPECT_EQ(sites[i].label, want[i].label) << i;
        EXPECT_EQ(sites[i].elevated, want[i].elevated) << i;
        EXPECT_EQ(sites[i].centre, want[i].centre) << i;
        EXPECT_EQ(sites[i].zone, "classic") << i;
    }
    EXPECT_EQ(clamped_water_level(-60), 3);
    EXPECT_EQ(clamped_water_level(3), 3);
    EXPECT_EQ(clamped_water_level(4), 4);
    EXPECT_EQ(water_kind_label(WaterKind::Glacial), "glacial");
    EXPECT_EQ(water_kind_label(WaterKind::Rose), "rose");
}

TEST(WaterKinds, WaterPixelsAreTheCodedOnesMeasuredInTheNormalPicture) {
    // Coded: blue 255 and alpha 0 only.
    const std::vector<uint8_t> coded = {0, 0, 255, 0, 9, 9, 255, 1, 0, 0, 254, 0, 7, 3, 255, 0, 1, 2};
    const std::vector<bool> mask = water_class_mask(coded);
    EXPECT_EQ(mask, (std::vector<bool>{true, false, false, true}));
    const std::vector<uint8_t> shown = {200, 210, 255, 255, 1, 1, 1, 255, 2, 2, 2, 255, 100, 150, 199, 255};
    const WaterPixels p = water_pixels(mask, shown);
    EXPECT_EQ(p.count, 2u);
    EXPECT_DOUBLE_EQ(p.mean_rgb[0], 150.0);
    EXPECT_DOUBLE_EQ(p.mean_rgb[1], 180.0);
    EXPECT_DOUBLE_EQ(p.mean_rgb[2], 227.0);
    EXPECT_DOUBLE_EQ(p.white_share, 0.5);  // the second is not white: its blue is 199
    const WaterPixels none = water_pixels(std::vector<bool>(4, false), shown);
    EXPECT_EQ(none.count, 0u);
    EXPECT_EQ(none.white_share, 0.0);
}

TEST(WaterKinds, TheChecksAndTheirMessages) {
    const auto views_of = [](uint64_t pixels) {
        return Value(
            Value::Object{{"water-rose-sea", Value(Value::Object{{"water_pixels", Value(pixels)}})}});
    };
    EXPECT_EQ(water_kinds_failure(Value(Value::Object{}), 0.0, ""), "No open water found around the spawn");
    const auto few = water_kinds_failure(views_of(2000), 0.0, "");
    ASSERT_TRUE(few);
    EXPECT_EQ(few->rfind("No water view sees enough water: {\"water-rose-sea\"", 0), 0u) << *few;
    EXPECT_FALSE(water_kinds_failure(views_of(2001), 0.2499, "water-rose-sea"));
    for (const auto& [share, printed] : {std::pair{0.25, "25"}, std::pair{0.314, "31"}}) {
        const auto white = water_kinds_failure(views_of(2001), share, "water-rose-sea");
        ASSERT_TRUE(white);
        EXPECT_EQ(white->rfind(std::string("Water reads white in water-rose-sea (") + printed +
                                   " % near-white pixels): {",
                               0),
                  0u)
            << *white;
    }
}

}  // namespace
}  // namespace mf::probe
